// The first frame on a bare pseudo-terminal: programs started on an 80 x 25 pty with nothing
// behind it (no terminal emulator, no multiplexer), their output read as it comes. The first
// frame ends with the last byte before the program falls silent (for --quiet milliseconds); its
// time is counted from just before the fork. The programs' runs alternate, so a change in the
// machine's load touches all of them.
//
//   pty_probe [--runs N] [--quiet MS] [--signal N] DIR NAME=COMMAND... [NAME=COMMAND...]
//
// Once a program has fallen silent it is sent signal N (default 9, SIGKILL) and waited for.
// Each COMMAND is split at spaces and run in DIR with an empty environment apart from what
// the command itself sets (use env). Prints one line per program:
//   NAME first_ms=M,M,... bytes=B reads=R
// (the times of every run; the bytes and the pty reads of the last run).
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Program {
  std::string name;
  std::vector<std::string> argv;
  std::vector<double> firstMs;
  size_t bytes = 0;
  size_t reads = 0;
};

bool RunOnce(Program& p, const std::string& dir, int quietMs, int stopSignal) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  double start = Now();
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return false;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::vector<char*> args;
    for (std::string& a : p.argv) args.push_back(a.data());
    args.push_back(nullptr);
    char* empty[] = {nullptr};
    execve(args[0], args.data(), empty);
    _exit(127);
  }
  double last = start;
  size_t bytes = 0, reads = 0;
  char buffer[65536];
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    int ready = poll(&fd, 1, bytes == 0 ? 10000 : quietMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    last = Now();
    bytes += static_cast<size_t>(n);
    ++reads;
  }
  kill(pid, stopSignal);
  // Whatever the program writes while it ends is read away, so that it cannot block on a full pty.
  for (int status = 0; waitpid(pid, &status, WNOHANG) == 0;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 10) > 0 && read(master, buffer, sizeof buffer) <= 0) {
      waitpid(pid, &status, 0);
      break;
    }
  }
  close(master);
  if (bytes == 0) return false;
  p.firstMs.push_back((last - start) * 1000.0);
  p.bytes = bytes;
  p.reads = reads;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20, quietMs = 300, stopSignal = SIGKILL;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (a == "--quiet" && i + 1 < argc) {
      quietMs = std::atoi(argv[++i]);
    } else if (a == "--signal" && i + 1 < argc) {
      stopSignal = std::atoi(argv[++i]);
    } else {
      break;
    }
  }
  if (argc - i < 2) {
    std::fprintf(stderr, "usage: %s [--runs N] [--quiet MS] [--signal N] DIR NAME=COMMAND...\n",
                 argv[0]);
    return 2;
  }
  std::string dir = argv[i++];
  std::vector<Program> programs;
  for (; i < argc; ++i) {
    std::string argument = argv[i];
    size_t eq = argument.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "not NAME=COMMAND: %s\n", argument.c_str());
      return 2;
    }
    Program p;
    p.name = argument.substr(0, eq);
    std::istringstream words(argument.substr(eq + 1));
    for (std::string w; words >> w;) p.argv.push_back(w);
    programs.push_back(p);
  }
  for (int run = 0; run < runs; ++run) {
    for (Program& p : programs) {
      if (!RunOnce(p, dir, quietMs, stopSignal)) {
        std::fprintf(stderr, "%s wrote nothing\n", p.name.c_str());
        return 1;
      }
    }
  }
  for (const Program& p : programs) {
    std::printf("%s first_ms=", p.name.c_str());
    for (size_t k = 0; k < p.firstMs.size(); ++k) std::printf("%s%.3f", k ? "," : "", p.firstMs[k]);
    std::printf(" bytes=%zu reads=%zu\n", p.bytes, p.reads);
  }
  return 0;
}
