#include "host/terminal.h"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "host/curses_terminal.h"
#include "host/terminal_keys.h"
#include "host/terminal_screen.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace manual::host {

namespace {

TerminalBackend* activeBackend = nullptr;
std::terminate_handler previousTerminate = nullptr;

void RestoreThenTerminate() {
  if (activeBackend != nullptr) activeBackend->Restore();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

}  // namespace

// The parts are made in the order the terminal is taken over: curses first, then what works
// through it.
struct TerminalBackend::Impl {
  CursesTerminal curses;
  std::optional<TerminalKeys> keys;
  std::optional<TerminalScreen> screen;
  TerminalSignals signals;

  // Acts on the signals noted since the last look: a stop throws Interrupted, a resize redraws.
  void CheckSignals(bool drain = false) {
    if (signals.Check(drain)) screen->Resize();
  }
};

TerminalBackend::TerminalBackend() : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  try {
    m.curses.Start();
    m.keys.emplace(KeyInput{m.curses.utf8, m.curses.sevenBitInput, m.curses.eightBitMeta});
    m.screen.emplace(m.curses, m.keys->decoder());
    m.signals.Install();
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
  if (m.curses.active()) {
    std::string after;
    try {
      // The terminal's answers are read here, or the shell would read them after the end.
      if (m.keys) m.keys->CollectReplies();
      if (m.screen && !m.curses.alternateScreen) after = m.screen->Leave(lastScreen);
    } catch (...) {
      // Whatever failed, the terminal is still given back.
    }
    m.curses.End();
    // After endwin, which shows the cursor the terminal's normal way (on xterm that also stops it
    // blinking), so that the user's style is what remains.
    try {
      WriteAll(STDOUT_FILENO,
               (m.screen ? m.screen->CursorStyleAtEnd() : "") + m.curses.ModesAtEnd() + after);
    } catch (...) {
    }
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
  if (!m.curses.active()) return;
  // What the tone goes with is on the screen when it sounds.
  m.screen->Present(pc);
  bool pitched = m.curses.linuxConsole && hz >= 21 && hz <= 32767;
  if (pitched) {
    // The Linux console sets its bell's pitch and length by escape sequences; without parameters
    // they go back to the defaults. Successive tones follow one another rather than sounding as
    // one.
    WriteAll(STDOUT_FILENO,
             "\033[10;" + std::to_string(hz) + "]\033[11;" + std::to_string(std::max(ms, 1)) + "]");
    beep();
    WriteAll(STDOUT_FILENO, "\033[10]\033[11]");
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
  beep();
  lastBell_ = Seconds();
}

double TerminalBackend::Seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace manual::host
