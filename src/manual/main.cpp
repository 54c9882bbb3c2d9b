// The reader on a real terminal: the emulated PC on the terminal backend, the system's print
// spooler as its printer, and the program run from its entry to its end.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "manual/program.h"
#include "platform/spooler_printer.h"
#include "platform/terminal.h"

namespace {

// Ends the process the way the signal would have ended it, so that the exit status tells it.
[[noreturn]] void DieOfSignal(int sig) {
  std::fflush(nullptr);
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

int Run() {
  using manual::platform::Interrupted;
  manual::platform::SpoolerPrinter printer;
  manual::platform::TerminalBackend backend(printer);
  try {
    manual::platform::Pc pc(backend);
    manual::app::Program program(pc);
    manual::app::RunResult result = manual::app::RunProgram(program);
    // Where the terminal keeps what it shows, the program's last screen is what stays.
    backend.Restore(&pc);
    if (result.unhandledError)
      std::fprintf(stderr, "manual: unhandled error %d\n",
                   static_cast<int>(*result.unhandledError));
    return result.status;
  } catch (const Interrupted& interrupted) {
    backend.Restore();
    DieOfSignal(interrupted.signal);
  } catch (...) {
    // The terminal first, so that the report lands on the normal screen.
    backend.Restore();
    throw;
  }
}

}  // namespace

int main() {
  if (!isatty(STDIN_FILENO)) {
    std::fprintf(stderr, "manual: standard input is not a terminal\n");
    return 1;
  }
  try {
    return Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "manual: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "manual: stopped by an unexpected failure\n");
  }
  return 1;
}
