// The PC keyboard as the program sees it: a key press is a (character code, scan code) pair, and
// the keys the program reacts to are named here once, for every layer and every test.
#pragma once

#include <cstdint>

namespace manual::platform {

// One key press as the BIOS keyboard reports it.
struct KeyEvent {
  uint8_t ch = 0;    // character code; 0 (or 224/240) for an extended key
  uint8_t scan = 0;  // scan code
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
constexpr uint8_t kEscape = 1;
constexpr uint8_t kBackspace = 14;
constexpr uint8_t kTab = 15;  // Tab, and Shift+Tab as an extended key
constexpr uint8_t kAltR = 19;
constexpr uint8_t kEnter = 28;
constexpr uint8_t kAltC = 46;
constexpr uint8_t kF1 = 59;
constexpr uint8_t kF2 = 60;
constexpr uint8_t kF3 = 61;
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kPageUp = 73;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kCenter = 76;  // keypad 5 without NumLock
constexpr uint8_t kRight = 77;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kDown = 80;
constexpr uint8_t kPageDown = 81;
constexpr uint8_t kInsert = 82;
constexpr uint8_t kDelete = 83;
constexpr uint8_t kCtrlLeft = 115;
constexpr uint8_t kCtrlRight = 116;
}  // namespace scan

// The key presses of the named keys, as the keyboard reports them.
namespace key {
constexpr KeyEvent kEscape{27, scan::kEscape};
constexpr KeyEvent kEnter{13, scan::kEnter};
constexpr KeyEvent kBackspace{8, scan::kBackspace};
constexpr KeyEvent kTab{9, scan::kTab};
constexpr KeyEvent kShiftTab{0, scan::kTab};
constexpr KeyEvent kAltC{0, scan::kAltC};
constexpr KeyEvent kAltR{0, scan::kAltR};
constexpr KeyEvent kF1{0, scan::kF1};
constexpr KeyEvent kF3{0, scan::kF3};
constexpr KeyEvent kHome{0, scan::kHome};
constexpr KeyEvent kUp{0, scan::kUp};
constexpr KeyEvent kPageUp{0, scan::kPageUp};
constexpr KeyEvent kLeft{0, scan::kLeft};
constexpr KeyEvent kRight{0, scan::kRight};
constexpr KeyEvent kEnd{0, scan::kEnd};
constexpr KeyEvent kDown{0, scan::kDown};
constexpr KeyEvent kPageDown{0, scan::kPageDown};
constexpr KeyEvent kInsert{0, scan::kInsert};
constexpr KeyEvent kDelete{0, scan::kDelete};
constexpr KeyEvent kCtrlLeft{0, scan::kCtrlLeft};
constexpr KeyEvent kCtrlRight{0, scan::kCtrlRight};
}  // namespace key

}  // namespace manual::platform
