#include "host/terminal_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <iterator>
#include <stdexcept>

#include "host/terminfo_terminal.h"

namespace manual::host {

namespace {

int signalPipe[2] = {-1, -1};
volatile sig_atomic_t pendingSignal = 0;
volatile sig_atomic_t resizePending = 0;
volatile sig_atomic_t stopPending = 0;
volatile sig_atomic_t continuePending = 0;

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

bool IsStopSignal(int sig) {
  return sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU;
}

extern "C" void NoteSignal(int sig) {
  int savedErrno = errno;
  if (sig == SIGWINCH)
    resizePending = 1;
  else if (sig == SIGCONT)
    continuePending = 1;
  else if (IsStopSignal(sig))
    stopPending = sig;
  else if (pendingSignal == 0)
    pendingSignal = sig;
  if (signalPipe[1] >= 0) {
    char byte = 0;
    ssize_t ignored = write(signalPipe[1], &byte, 1);
    (void)ignored;
  }
  errno = savedErrno;
}

// A fault: nothing more of the program can run, so the terminal is given back here, and the
// signal (its handler reset to the default by SA_RESETHAND) ends the process as it would have.
extern "C" void GiveBackOnFault(int sig) {
  GiveBackFromSignalHandler();
  raise(sig);
}

}  // namespace

const int TerminalSignals::kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2,   SIGALRM,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT,
};
const int TerminalSignals::kEndingSignalCount = static_cast<int>(std::size(kEndingSignals));

void TerminalSignals::Install() {
  if (signalPipe[0] >= 0) return;
  if (pipe(signalPipe) != 0) throw std::runtime_error("cannot create the signal pipe");
  for (int fd : signalPipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  pendingSignal = 0;
  resizePending = 0;
  stopPending = 0;
  continuePending = 0;
  installedCount_ = 0;
  // Each handler goes in with one call that also gives the one it replaces. A signal the
  // program was started with ignored (nohup, a shell's background job) gets that back at once;
  // the signals stay blocked meanwhile, so none of them can reach a handler in between (putting
  // back SIG_IGN drops one that came).
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  auto install = [this](int sig, void (*handler)(int), int flags, bool keepIgnored) {
    if (installedCount_ >= static_cast<int>(std::size(installed_))) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    struct sigaction previous {};
    if (sigaction(sig, &action, &previous) != 0) return;
    if (keepIgnored && previous.sa_handler == SIG_IGN) {
      sigaction(sig, &previous, nullptr);
      return;
    }
    installed_[installedCount_++] = {sig, previous};
  };
  for (int sig : kEndingSignals) install(sig, NoteSignal, 0, true);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, NoteSignal, 0, true);
  for (int sig : kStopSignals) install(sig, NoteSignal, 0, true);
  install(SIGCONT, NoteSignal, 0, false);
  install(SIGWINCH, NoteSignal, 0, false);
  for (int sig : kFaultSignals) install(sig, GiveBackOnFault, SA_RESETHAND | SA_NODEFER, false);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void TerminalSignals::Remove() {
  if (signalPipe[0] < 0) return;
  while (installedCount_ > 0) {
    const Installed& i = installed_[--installedCount_];
    sigaction(i.signal, &i.previous, nullptr);
  }
  close(signalPipe[0]);
  close(signalPipe[1]);
  signalPipe[0] = signalPipe[1] = -1;
}

int TerminalSignals::WakeFd() const {
  return signalPipe[0];
}

TerminalSignals::Events TerminalSignals::Check(bool drain) {
  // The pipe only wakes the wait; the notes say what happened.
  if (drain || pendingSignal != 0 || resizePending != 0 || stopPending != 0 ||
      continuePending != 0) {
    char buffer[64];
    while (signalPipe[0] >= 0 && read(signalPipe[0], buffer, sizeof buffer) > 0) {
    }
  }
  if (pendingSignal != 0) throw Interrupted{pendingSignal};
  Events events;
  if (stopPending != 0) {
    events.stop = stopPending;
    stopPending = 0;
  }
  if (continuePending != 0) {
    events.resumed = true;
    continuePending = 0;
  }
  if (resizePending != 0) {
    events.resized = true;
    resizePending = 0;
  }
  return events;
}

void TerminalSignals::StopProcess(int sig) {
  struct sigaction stopByDefault {
  }, previous{};
  stopByDefault.sa_handler = SIG_DFL;
  sigemptyset(&stopByDefault.sa_mask);
  sigaction(sig, &stopByDefault, &previous);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);  // the process stops here until SIGCONT
  sigaction(sig, &previous, nullptr);
  continuePending = 0;
}

}  // namespace manual::host
