#include "host/terminal_keys.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "host/terminal_signals.h"

// Only the key code numbers of curses.h are used (no curses function).
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace manual::host {

using platform::KeyDecoder;
using platform::NamedKey;
using platform::TermInput;

namespace {

// Milliseconds on a monotonic clock.
class Stopwatch {
 public:
  Stopwatch() { clock_gettime(CLOCK_MONOTONIC, &start_); }
  // Whole milliseconds since it was made.
  int Milliseconds() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int>((now.tv_sec - start_.tv_sec) * 1000 +
                            (now.tv_nsec - start_.tv_nsec) / 1000000);
  }

 private:
  timespec start_{};
};

// Waits at most ms for input on the terminal; false when none came, or none will come: a terminal
// that hung up is readable for ever with nothing to read.
bool WaitForInput(int ms) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  return poll(&fd, 1, ms) > 0 && (fd.revents & POLLIN) != 0 &&
         (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

platform::KeyParser::Waits WaitsFor() {
  platform::KeyParser::Waits waits;
  // ESCDELAY is the wait curses would give an Escape and each piece of a key's sequence; the key
  // parser gives it now (a sequence never waits less than it does without ESCDELAY).
  if (auto ms = platform::EscapeDelayFrom(std::getenv("ESCDELAY"))) {
    waits.escape = *ms;
    waits.sequence = std::max(waits.sequence, *ms);
  }
  return waits;
}

}  // namespace

void LearnCursesKeyCodes(KeyDecoder& decoder) {
  using platform::kAlt;
  using platform::kCtrl;
  using platform::kShift;
  // The keys curses names plain and with Shift.
  const struct {
    int plain, shifted;
    NamedKey key;
  } pairs[] = {{KEY_UP, KEY_SR, NamedKey::kUp},
               {KEY_DOWN, KEY_SF, NamedKey::kDown},
               {KEY_LEFT, KEY_SLEFT, NamedKey::kLeft},
               {KEY_RIGHT, KEY_SRIGHT, NamedKey::kRight},
               {KEY_HOME, KEY_SHOME, NamedKey::kHome},
               {KEY_END, KEY_SEND, NamedKey::kEnd},
               {KEY_IC, KEY_SIC, NamedKey::kInsert},
               {KEY_DC, KEY_SDC, NamedKey::kDelete},
               {KEY_PPAGE, KEY_SPREVIOUS, NamedKey::kPageUp},
               {KEY_NPAGE, KEY_SNEXT, NamedKey::kPageDown}};
  for (const auto& p : pairs) {
    decoder.LearnKeyCode(p.plain, p.key, 0);
    decoder.LearnKeyCode(p.shifted, p.key, kShift);
  }
  // The keypad's corners and centre.
  const std::pair<int, NamedKey> keypad[] = {
      {KEY_A1, NamedKey::kHome},    {KEY_A3, NamedKey::kPageUp}, {KEY_B2, NamedKey::kCenter},
      {KEY_BEG, NamedKey::kCenter}, {KEY_C1, NamedKey::kEnd},    {KEY_C3, NamedKey::kPageDown}};
  for (const auto& [code, key] : keypad) decoder.LearnKeyCode(code, key, 0);
  // Function keys: terminfo numbers F13-F24 as Shift+F1-F12, F25-F36 Ctrl, F37-F48 Ctrl+Shift,
  // F49-F60 Alt, F61-F63 Alt+Shift.
  const int groupModifiers[] = {0, kShift, kCtrl, kCtrl | kShift, kAlt, kAlt | kShift};
  for (int group = 0; group < 6; ++group) {
    for (int n = 1; n <= 12; ++n) {
      int terminfoNumber = group * 12 + n;
      if (terminfoNumber > 63) break;
      decoder.LearnKeyCode(KEY_F(terminfoNumber), platform::FunctionKey(n), groupModifiers[group]);
    }
  }
  decoder.LearnKeyCode(KEY_BTAB, platform::FixedKey::kShiftTab);
  decoder.LearnKeyCode(KEY_ENTER, platform::FixedKey::kEnter);
  decoder.LearnKeyCode(KEY_BACKSPACE, platform::FixedKey::kBackspace);
}

TerminalKeys::TerminalKeys(const TerminfoTerminal& terminal)
    : parser_(WaitsFor()), sevenBitInput_(terminal.sevenBitInput) {
  KeyDecoder& keys = parser_.decoder();
  LearnCursesKeyCodes(keys);
  keys.SetEightBitMeta(terminal.eightBitMeta);
}

bool TerminalKeys::Fill() {
  if (taken_ > 0) {
    pending_.erase(0, taken_);
    taken_ = 0;
  }
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, 0) <= 0 || (fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return false;
  char buffer[4096];
  ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  // End of input, or the terminal failed: it is gone.
  if (n <= 0) throw Interrupted{SIGHUP};
  pending_.append(buffer, static_cast<size_t>(n));
  sawInput_ = true;
  return true;
}

bool TerminalKeys::ReadItem(TermInput& item) {
  for (;;) {
    if (taken_ >= pending_.size() && !Fill()) return false;
    const auto first = static_cast<unsigned char>(pending_[taken_]);
    if (sevenBitInput_ || first < 0x80) {
      // Byte by byte where the locale has nothing above 127 (a byte above it may be Alt).
      ++taken_;
      item = TermInput::Char(first);
      return true;
    }
    wchar_t ch = 0;
    mbstate_t state = shift_;  // kept as it was until a whole character is there
    size_t used = mbrtowc(&ch, pending_.data() + taken_, pending_.size() - taken_, &state);
    if (used == static_cast<size_t>(-2)) {
      // A character cut short: the rest may be on its way.
      if (Fill()) continue;
      return false;
    }
    if (used == static_cast<size_t>(-1) || used == 0) {
      // Not a character of the locale: dropped, never a key.
      shift_ = {};
      ++taken_;
      continue;
    }
    shift_ = state;
    taken_ += used;
    item = TermInput::Char(static_cast<char32_t>(ch));
    return true;
  }
}

TerminalKeys::Burst TerminalKeys::ReadBurst() {
  Burst burst;
  Stopwatch sinceLast;  // since the last input was read
  bool waited = false;  // ... and the reader waited for more since
  for (;;) {
    TermInput item;
    while (!parser_.Full() && ReadItem(item)) {
      // Input that is there at once came with what was read before it.
      parser_.Add(item, waited ? sinceLast.Milliseconds() : 0);
      sinceLast = Stopwatch();
      waited = false;
      ++burst.items;
    }
    const int quiet = sinceLast.Milliseconds();
    const int left = parser_.WaitLeft(quiet);
    if (left > 0 && !WaitForInput(left)) {
      // Nothing more came within the wait.
      burst.keys = parser_.Take(quiet + left);
      return burst;
    }
    if (left == 0) {
      burst.keys = parser_.Take(quiet);
      return burst;
    }
    waited = true;
  }
}

void TerminalKeys::Read(platform::Pc& pc) {
  // Readable-but-empty wake-ups in a row after which standard input counts as gone.
  constexpr int kEmptyWakeLimit = 100;
  sawInput_ = false;
  Burst burst = ReadBurst();
  if (burst.items == 0 && !sawInput_) {
    // Readable again and again with nothing to read: the terminal is gone.
    if (++emptyWakes_ >= kEmptyWakeLimit) throw Interrupted{SIGHUP};
    return;
  }
  emptyWakes_ = 0;
  for (const platform::KeyEvent& key : burst.keys) pc.keys.push_back(key);
}

void TerminalKeys::CollectReplies() {
  // How long the end waits for the answers, so that they do not reach the shell.
  constexpr int kRepliesAtEndMs = 500;
  Stopwatch start;
  while (decoder().AwaitingReplies()) {
    int left = kRepliesAtEndMs - start.Milliseconds();
    if (left <= 0 || !WaitForInput(left)) return;
    // Readable with nothing to read: the terminal is gone.
    if (ReadBurst().items == 0) return;
  }
}

}  // namespace manual::host
