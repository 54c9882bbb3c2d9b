#include "host/terminal_keys.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "host/terminal_signals.h"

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
  // Readable-but-empty wake-ups in a row after which standard input counts as gone.
  constexpr int kEmptyWakeLimit = 100;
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
