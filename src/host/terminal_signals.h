// Signals while the terminal is taken over. The handlers are in place before the first change to
// the terminal and stay until it is given back.
//
// - Every signal whose default ends the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE,
//   SIGUSR1, SIGALRM, the real-time signals ...) is noted; Check throws Interrupted, and whoever
//   catches it gives the terminal back and ends the process with that signal.
// - The faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) cannot wait for that:
//   their handler gives the terminal back itself (GiveBackFromSignalHandler), then the signal
//   takes its default course.
// - SIGTSTP, SIGTTIN and SIGTTOU are noted as a stop: the backend gives the terminal back, stops
//   the process with that signal (StopProcess) and takes the terminal again when it goes on.
// - SIGCONT is noted (also after SIGSTOP, which cannot be caught), and so is SIGWINCH.
//
// A signal that was ignored when the program started stays ignored (nohup, a shell without job
// control). The handlers only note the signal and write a byte to a pipe; the backend waits on
// that pipe beside the terminal and acts on the notes (Check), outside the handler.
#pragma once

#include <signal.h>

namespace manual::host {

// Thrown out of the terminal backend's Pump when a signal asks the program to end, or the
// terminal went away (reported as SIGHUP). Whoever catches it restores the terminal and ends the
// process with that signal.
struct Interrupted {
  int signal;
};

class TerminalSignals {
 public:
  // What the notes ask of the backend.
  struct Events {
    int stop = 0;          // a stop signal came (SIGTSTP, SIGTTIN or SIGTTOU)
    bool resumed = false;  // the process went on after a stop (SIGCONT)
    bool resized = false;  // the terminal's size changed (SIGWINCH)
  };

  TerminalSignals() = default;
  ~TerminalSignals() { Remove(); }
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // Installs the handlers. Throws std::runtime_error when the pipe cannot be made.
  void Install();
  // Puts the previous handlers back. Safe to call more than once.
  void Remove();
  // Readable when a signal came since the last Check.
  int WakeFd() const;
  // Acts on what the handlers noted: throws Interrupted for a signal that ends the process;
  // otherwise gives the other notes and forgets them. The pipe is emptied when `drain` says the
  // wait saw a byte in it or when there is a note, so a look with nothing to do costs no read.
  Events Check(bool drain = false);
  // Stops the process with stop signal `sig` as its default would, and returns once it goes on
  // (the SIGCONT that resumed it is not noted again).
  void StopProcess(int sig);

  // The signals whose default ends the process and that are noted (for tests and the backend).
  static const int kEndingSignals[];
  static const int kEndingSignalCount;

 private:
  struct Installed {
    int signal;
    struct sigaction previous;
  };
  Installed installed_[96];
  int installedCount_ = 0;
};

}  // namespace manual::host
