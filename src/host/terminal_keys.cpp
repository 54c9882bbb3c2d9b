#include "host/terminal_keys.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "host/terminal_signals.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace manual::host {

using platform::FixedKey;
using platform::KeyDecoder;
using platform::KeyParser;
using platform::NamedKey;
using platform::TermInput;

namespace {

// How long the end waits for the answers to the queries, so that they do not reach the shell.
constexpr int kRepliesAtEndMs = 500;
// Readable-but-empty wake-ups in a row after which standard input counts as gone.
constexpr int kEmptyWakeLimit = 100;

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

KeyParser::Waits WaitsFor() {
  KeyParser::Waits waits;
  // ESCDELAY is the wait curses would have given an Escape; the key parser gives it now.
  if (auto ms = platform::EscapeDelayFrom(std::getenv("ESCDELAY"))) waits.escape = *ms;
  return waits;
}

}  // namespace

void LearnCursesKeyCodes(KeyDecoder& decoder) {
  using platform::kShift;
  const struct {
    int code;
    NamedKey key;
    int modifiers;
  } named[] = {
      {KEY_UP, NamedKey::kUp, 0},
      {KEY_DOWN, NamedKey::kDown, 0},
      {KEY_LEFT, NamedKey::kLeft, 0},
      {KEY_RIGHT, NamedKey::kRight, 0},
      {KEY_HOME, NamedKey::kHome, 0},
      {KEY_END, NamedKey::kEnd, 0},
      {KEY_PPAGE, NamedKey::kPageUp, 0},
      {KEY_NPAGE, NamedKey::kPageDown, 0},
      {KEY_IC, NamedKey::kInsert, 0},
      {KEY_DC, NamedKey::kDelete, 0},
      {KEY_SR, NamedKey::kUp, kShift},
      {KEY_SF, NamedKey::kDown, kShift},
      {KEY_SLEFT, NamedKey::kLeft, kShift},
      {KEY_SRIGHT, NamedKey::kRight, kShift},
      {KEY_SHOME, NamedKey::kHome, kShift},
      {KEY_SEND, NamedKey::kEnd, kShift},
      {KEY_SPREVIOUS, NamedKey::kPageUp, kShift},
      {KEY_SNEXT, NamedKey::kPageDown, kShift},
      {KEY_SIC, NamedKey::kInsert, kShift},
      {KEY_SDC, NamedKey::kDelete, kShift},
      {KEY_A1, NamedKey::kHome, 0},
      {KEY_A3, NamedKey::kPageUp, 0},
      {KEY_B2, NamedKey::kCenter, 0},
      {KEY_BEG, NamedKey::kCenter, 0},
      {KEY_C1, NamedKey::kEnd, 0},
      {KEY_C3, NamedKey::kPageDown, 0},
  };
  for (const auto& n : named) decoder.LearnKeyCode(n.code, n.key, n.modifiers);
  // Function keys: terminfo numbers F13-F24 as Shift+F1-F12, F25-F36 Ctrl, F37-F48 Ctrl+Shift,
  // F49-F60 Alt, F61-F63 Alt+Shift.
  using platform::kAlt;
  using platform::kCtrl;
  const int groupModifiers[] = {0, kShift, kCtrl, kCtrl | kShift, kAlt, kAlt | kShift};
  for (int group = 0; group < 6; ++group) {
    for (int n = 1; n <= 12; ++n) {
      int terminfoNumber = group * 12 + n;
      if (terminfoNumber > 63) break;
      decoder.LearnKeyCode(KEY_F(terminfoNumber), platform::FunctionKey(n), groupModifiers[group]);
    }
  }
  decoder.LearnKeyCode(KEY_BTAB, FixedKey::kShiftTab);
  decoder.LearnKeyCode(KEY_ENTER, FixedKey::kEnter);
  decoder.LearnKeyCode(KEY_BACKSPACE, FixedKey::kBackspace);
}

TerminalKeys::TerminalKeys(const CursesTerminal& terminal)
    : parser_(WaitsFor()), sevenBitInput_(terminal.sevenBitInput) {
  KeyDecoder& keys = parser_.decoder();
  LearnCursesKeyCodes(keys);
  keys.SetEightBitMeta(terminal.eightBitMeta);
  // The modified cursor keys get their key codes from curses at run time.
  for (const std::string& name : KeyDecoder::ExtendedKeyNames()) {
    const char* sequence = Capability(name.c_str());
    if (sequence == nullptr) continue;
    int code = key_defined(sequence);
    if (code > 0) keys.LearnExtendedKey(name, code);
  }
}

bool TerminalKeys::ReadItem(TermInput& item) {
  for (;;) {
    wint_t ch = 0;
    int result = ERR;
    if (sevenBitInput_) {
      // Byte by byte: the wide-character reader takes a byte above 127 for a broken character.
      int c = wgetch(stdscr);
      if (c != ERR) {
        result = c >= KEY_MIN ? KEY_CODE_YES : OK;
        ch = static_cast<wint_t>(c);
      }
    } else {
      result = wget_wch(stdscr, &ch);
    }
    if (result == ERR) return false;
    if (result != KEY_CODE_YES) {
      item = TermInput::Char(static_cast<char32_t>(ch));
      return true;
    }
    if (ch != KEY_RESIZE) {
      item = TermInput::Key(static_cast<int>(ch));
      return true;
    }
    TerminalSignals::NoteResize();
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
  Burst burst = ReadBurst();
  if (burst.items == 0) {
    // Readable again and again with nothing to read: the terminal is gone.
    if (++emptyWakes_ >= kEmptyWakeLimit) throw Interrupted{SIGHUP};
    return;
  }
  emptyWakes_ = 0;
  for (const platform::KeyEvent& key : burst.keys) pc.keys.push_back(key);
}

void TerminalKeys::CollectReplies() {
  Stopwatch start;
  while (decoder().AwaitingReplies()) {
    int left = kRepliesAtEndMs - start.Milliseconds();
    if (left <= 0 || !WaitForInput(left)) return;
    // Readable with nothing to read: the terminal is gone.
    if (ReadBurst().items == 0) return;
  }
}

}  // namespace manual::host
