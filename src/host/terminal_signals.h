// Signals while the terminal is taken over: the stop signals end the program with the terminal
// given back, a resize redraws the screen at the new size.
//
// The handlers only note the signal and write a byte to a pipe; the backend waits on that pipe
// beside the terminal and acts on the note (Check), outside the handler.
#pragma once

#include <signal.h>

namespace manual::host {

// Thrown out of the terminal backend's Pump when a signal asks the program to stop (SIGTERM,
// SIGHUP, SIGINT or SIGQUIT sent from outside) or the terminal went away (reported as SIGHUP).
// Whoever catches it restores the terminal and ends the process with that signal.
struct Interrupted {
  int signal;
};

class TerminalSignals {
 public:
  TerminalSignals() = default;
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // Installs the handlers for SIGTERM, SIGHUP, SIGINT, SIGQUIT and SIGWINCH. Throws
  // std::runtime_error when the pipe cannot be made.
  void Install();
  // Puts the previous handlers back. Safe to call more than once.
  void Remove();
  // Readable when a signal came since the last Check.
  int WakeFd() const;
  // Acts on what the handlers noted: throws Interrupted for a stop signal; otherwise tells
  // whether the terminal was resized since the last time. The pipe is emptied when `drain` says
  // the wait saw a byte in it or when there is a note, so a look with nothing to do costs no
  // read.
  bool Check(bool drain = false);
  // The input layer saw the terminal's size change.
  static void NoteResize();

 private:
  struct sigaction previous_[5];
};

}  // namespace manual::host
