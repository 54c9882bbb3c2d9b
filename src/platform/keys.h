// The PC keyboard as the program sees it: a key press is a (character code, scan code) pair, and
// the keys the program reacts to are named here once, for every layer and every test.
#pragma once

#include <cstdint>

namespace manual::platform {

// One key press as the BIOS keyboard reports it.
struct KeyEvent {
  uint8_t ch = 0;    // character code; 0 (or 224/240) for an extended key
  uint8_t scan = 0;  // scan code
  // A typed character beyond code page 437 (0 for every other key): ch is then its code page
  // stand-in, and whoever takes the key as text keeps the character beside it as a glyph.
  char32_t character = 0;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// The prefixes an extended keyboard puts in the character code of its separate cursor keys.
constexpr uint8_t kExtendedPrefix = 224;
constexpr uint8_t kExtendedPrefixAlt = 240;

// An extended key: character 0, or the prefix 224 or 240 of the separate cursor keys of an
// extended keyboard (with a scan code: a typed character 224 or 240 has none). An extended key
// is told by its scan code alone.
constexpr bool IsExtended(const KeyEvent& k) {
  return k.ch == 0 || ((k.ch == kExtendedPrefix || k.ch == kExtendedPrefixAlt) && k.scan != 0);
}

// Scan codes of the keys the program names.
namespace scan {
// Keys with a character of their own; Tab is also Shift+Tab, as an extended key.
constexpr uint8_t kEscape = 1, kBackspace = 14, kTab = 15, kEnter = 28;
// The cursor and editing keys (of the keypad, or the separate ones of an extended keyboard).
constexpr uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                  kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83;
constexpr uint8_t kCtrlLeft = 115, kCtrlRight = 116;
constexpr uint8_t kF1 = 59, kF3 = 61;
constexpr uint8_t kAltR = 19, kAltC = 46;
}  // namespace scan

// The key presses of the named keys, as the keyboard reports them.
namespace key {
constexpr KeyEvent kEscape{27, scan::kEscape}, kBackspace{8, scan::kBackspace}, kTab{9, scan::kTab},
    kShiftTab{0, scan::kTab}, kEnter{13, scan::kEnter};
constexpr KeyEvent kHome{0, scan::kHome}, kUp{0, scan::kUp}, kPageUp{0, scan::kPageUp},
    kLeft{0, scan::kLeft}, kRight{0, scan::kRight}, kEnd{0, scan::kEnd}, kDown{0, scan::kDown},
    kPageDown{0, scan::kPageDown}, kInsert{0, scan::kInsert}, kDelete{0, scan::kDelete};
constexpr KeyEvent kCtrlLeft{0, scan::kCtrlLeft}, kCtrlRight{0, scan::kCtrlRight};
constexpr KeyEvent kF1{0, scan::kF1}, kF3{0, scan::kF3};
constexpr KeyEvent kAltR{0, scan::kAltR}, kAltC{0, scan::kAltC};
}  // namespace key

}  // namespace manual::platform
