// The reader on a real terminal: the emulated PC on the terminal backend, the system's print
// spooler as its printer, and the program run from its entry to its end.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>

#include "app/program.h"
#include "host/spooler_printer.h"
#include "host/terminal.h"

namespace {

constexpr const char* kUsage =
    "Usage: manual [--help | --version]\n"
    "\n"
    "Shows MANUAL.TXT from the current directory full-screen in the terminal, and\n"
    "prints it or the order form ORDERFRM.TXT through the system's print spooler.\n"
    "Standard input and output must be a terminal of at least 80 x 23; at 80 x 25\n"
    "it shows the whole screen.\n"
    "\n"
    "Keys: Up, Down, PgUp, PgDn, Home, End, Left, Right and Ctrl+Left move;\n"
    "F3 searches; P prints; Escape ends.\n"
    "\n"
    "  --help     show this help and end\n"
    "  --version  show the version and end\n"
    "\n"
    "Every other argument is ignored. More in manual(1).\n";

constexpr const char* kVersionLine = "manual " MANUAL_VERSION "\n";

// Answers --help and --version on standard output without touching the terminal; the first of
// them counts. The reader takes no arguments, so every other one is ignored. Gives the exit
// status when one of them was answered.
std::optional<int> AnswerCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") break;
    const char* text = arg == "--help" ? kUsage : arg == "--version" ? kVersionLine : nullptr;
    if (text == nullptr) continue;
    bool written = std::fputs(text, stdout) >= 0;
    if (std::fflush(stdout) != 0 || !written) {
      std::fprintf(stderr, "manual: cannot write to standard output: %s\n", std::strerror(errno));
      return 1;
    }
    return 0;
  }
  return std::nullopt;
}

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
  using manual::host::Interrupted;
  manual::host::SpoolerPrinter printer;
  manual::host::TerminalBackend backend;
  try {
    manual::platform::Pc pc(backend, printer);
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

int main(int argc, char** argv) {
  if (std::optional<int> status = AnswerCommandLine(argc, argv)) return *status;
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
