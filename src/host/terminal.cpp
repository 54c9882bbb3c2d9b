#include "host/terminal.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "host/terminal_keys.h"
#include "host/terminal_screen.h"
#include "host/terminfo_terminal.h"

namespace manual::host {

namespace {

TerminalBackend* activeBackend = nullptr;
std::terminate_handler previousTerminate = nullptr;

// The terminal's bell, or its visible bell where it has no other.
std::string Bell() {
  std::string bell = WithoutPadding(Capability("bel"));
  return bell.empty() ? WithoutPadding(Capability("flash")) : bell;
}

void RestoreThenTerminate() {
  if (activeBackend != nullptr) activeBackend->Restore();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

// Holds SIGTTIN and SIGTTOU back while the terminal is given back or taken from the background,
// where a write or a change of modes would otherwise stop the process halfway.
class StopsHeld {
 public:
  StopsHeld() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTTIN);
    sigaddset(&set, SIGTTOU);
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~StopsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;

 private:
  sigset_t previous_;
};

// The process is in the terminal's foreground (or the terminal cannot say).
bool InForeground() {
  pid_t group = tcgetpgrp(STDIN_FILENO);
  return group < 0 || group == getpgrp();
}

}  // namespace

// The parts are made in the order the terminal is taken over: the signal handlers first, then the
// terminal, then what works through it.
struct TerminalBackend::Impl {
  TerminalSignals signals;
  TerminfoTerminal terminal;
  std::optional<TerminalKeys> keys;
  std::optional<TerminalScreen> screen;

  // Acts on the signals noted since the last look: a signal that ends the program throws
  // Interrupted, a stop gives the terminal back until the process goes on, a resize redraws.
  void CheckSignals(bool drain = false) {
    TerminalSignals::Events events = signals.Check(drain);
    if (events.stop != 0)
      Stop(events.stop);
    else if (events.resumed)
      Resumed();
    if (events.resized) screen->Resize();
  }

  // Gives the terminal back (modes, normal screen, cursor), stops, and takes it again once the
  // process goes on in the foreground.
  void Stop(int sig) {
    {
      StopsHeld held;
      terminal.NoteChange(TerminfoTerminal::Change::kCursorStyle, screen->CursorStyleAtEnd());
      terminal.GiveBack(screen->Leave(nullptr));
    }
    signals.StopProcess(sig);
    // Sent on in the background: stopped again until brought to the foreground.
    while (!InForeground()) signals.StopProcess(SIGTTOU);
    TakeAgain();
  }

  // The process went on after a stop it could not see (SIGSTOP): the shell has set its own
  // modes meanwhile, so the terminal is taken again, or, in the background, given back.
  void Resumed() {
    if (!InForeground()) {
      Stop(SIGTTOU);
      return;
    }
    TakeAgain();
  }

  void TakeAgain() {
    StopsHeld held;
    terminal.Take();
    screen->Redraw();
  }
};

TerminalBackend::TerminalBackend() : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  try {
    m.signals.Install();
    m.terminal.Start();
    m.keys.emplace(KeyInput{m.terminal.utf8, m.terminal.sevenBitInput, m.terminal.eightBitMeta});
    m.screen.emplace(m.terminal, m.keys->decoder());
  } catch (...) {
    Restore();
    throw;
  }
  activeBackend = this;
  previousTerminate = std::set_terminate(RestoreThenTerminate);
}

TerminalBackend::~TerminalBackend() {
  Restore();
  if (activeBackend == this) {
    std::set_terminate(previousTerminate);
    activeBackend = nullptr;
  }
}

void TerminalBackend::Restore(const platform::Pc* lastScreen) {
  Impl& m = *impl_;
  if (m.terminal.active()) {
    std::string before;
    try {
      // The terminal's answers are read here, or the shell would read them after the end.
      if (m.keys) m.keys->CollectReplies();
      if (m.screen) before = m.screen->Leave(lastScreen);
      if (m.screen)
        m.terminal.NoteChange(TerminfoTerminal::Change::kCursorStyle, m.screen->CursorStyleAtEnd());
    } catch (...) {
      // Whatever failed, the terminal is still given back.
    }
    m.terminal.GiveBack(before);
  }
  m.signals.Remove();
}

void TerminalBackend::Pump(platform::Pc& pc, int waitMs) {
  Impl& m = *impl_;
  m.CheckSignals();
  m.screen->Present(pc);
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {m.signals.WakeFd(), POLLIN, 0}};
  int ready = poll(fds, 2, waitMs < 0 ? -1 : waitMs);
  if (ready < 0 && errno != EINTR) throw Interrupted{SIGHUP};
  if (ready == 0) return;  // nothing arrived: the screen is as presented
  if (ready < 0 || fds[1].revents != 0) {
    // A signal: stop, or show the screen at the terminal's new size.
    m.CheckSignals(true);
    m.screen->Present(pc);
    if (ready < 0) return;
  }
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) throw Interrupted{SIGHUP};
  if ((fds[0].revents & POLLIN) != 0) m.keys->Read(pc);
}

void TerminalBackend::Tone(platform::Pc& pc, int hz, double ticks) {
  constexpr double kTicksPerSecond = 18.2;
  // Two plain bells closer together than this are heard as one.
  constexpr double kBellGapSeconds = 0.2;
  int ms = static_cast<int>(std::clamp(ticks, 0.0, 182.0) * 1000.0 / kTicksPerSecond + 0.5);
  Impl& m = *impl_;
  if (!m.terminal.active()) return;
  // What the tone goes with is on the screen when it sounds.
  m.screen->Present(pc);
  bool pitched = m.terminal.linuxConsole && hz >= 21 && hz <= 32767;
  if (pitched) {
    // The Linux console sets its bell's pitch and length by escape sequences; without parameters
    // they go back to the defaults. Successive tones follow one another rather than sounding as
    // one.
    WriteAll(STDOUT_FILENO,
             "\033[10;" + std::to_string(hz) + "]\033[11;" + std::to_string(std::max(ms, 1)) + "]");
    WriteAll(STDOUT_FILENO, Bell() + "\033[10]\033[11]");
    timespec rest{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&rest, nullptr);
    return;
  }
  // Elsewhere a bell has one sound, whatever its pitch and length; successive tones are bells
  // with a gap a listener can hear.
  double wait = lastBell_ + kBellGapSeconds - Seconds();
  if (wait > 0) {
    long ns = static_cast<long>(wait * 1e9);
    timespec rest{ns / 1000000000L, ns % 1000000000L};
    nanosleep(&rest, nullptr);
  }
  WriteAll(STDOUT_FILENO, Bell());
  lastBell_ = Seconds();
}

double TerminalBackend::Seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace manual::host
