#include "host/terminal_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace manual::host {

namespace {

int signalPipe[2] = {-1, -1};
volatile sig_atomic_t pendingSignal = 0;
volatile sig_atomic_t resizePending = 0;

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

extern "C" void NoteSignal(int sig) {
  int savedErrno = errno;
  if (sig == SIGWINCH)
    resizePending = 1;
  else if (pendingSignal == 0)
    pendingSignal = sig;
  if (signalPipe[1] >= 0) {
    char byte = 0;
    ssize_t ignored = write(signalPipe[1], &byte, 1);
    (void)ignored;
  }
  errno = savedErrno;
}

}  // namespace

void TerminalSignals::Install() {
  if (pipe(signalPipe) != 0) throw std::runtime_error("cannot create the signal pipe");
  for (int fd : signalPipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  pendingSignal = 0;
  resizePending = 0;
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int i = 0; i < 4; ++i) sigaction(kStopSignals[i], &action, &previous_[i]);
  sigaction(SIGWINCH, &action, &previous_[4]);
}

void TerminalSignals::Remove() {
  if (signalPipe[0] < 0) return;
  for (int i = 0; i < 4; ++i) sigaction(kStopSignals[i], &previous_[i], nullptr);
  sigaction(SIGWINCH, &previous_[4], nullptr);
  close(signalPipe[0]);
  close(signalPipe[1]);
  signalPipe[0] = signalPipe[1] = -1;
}

int TerminalSignals::WakeFd() const {
  return signalPipe[0];
}

bool TerminalSignals::Check(bool drain) {
  // The pipe only wakes the wait; the notes say what happened.
  if (drain || pendingSignal != 0 || resizePending != 0) {
    char buffer[64];
    while (read(signalPipe[0], buffer, sizeof buffer) > 0) {
    }
  }
  if (pendingSignal != 0) throw Interrupted{pendingSignal};
  if (resizePending == 0) return false;
  resizePending = 0;
  return true;
}

void TerminalSignals::NoteResize() {
  resizePending = 1;
}

}  // namespace manual::host
