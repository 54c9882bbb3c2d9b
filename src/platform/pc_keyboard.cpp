#include "platform/pc_keyboard.h"

#include <string>

#include "platform/cp437.h"
#include "platform/document_text.h"
#include "platform/utf8.h"

namespace manual::platform {

namespace {

// Scan codes of a named key: plain (and with Shift), with Ctrl, with Alt.
struct NamedScans {
  uint8_t plain, shift, ctrl, alt;
};

constexpr NamedScans kNamedScans[] = {
    {scan::kUp, scan::kUp, 141, 152},
    {scan::kDown, scan::kDown, 145, 160},
    {scan::kLeft, scan::kLeft, scan::kCtrlLeft, 155},
    {scan::kRight, scan::kRight, scan::kCtrlRight, 157},
    {scan::kHome, scan::kHome, 119, 151},
    {scan::kEnd, scan::kEnd, 117, 159},
    {scan::kPageUp, scan::kPageUp, 132, 153},
    {scan::kPageDown, scan::kPageDown, 118, 161},
    {scan::kInsert, scan::kInsert, 146, 162},
    {scan::kDelete, scan::kDelete, 147, 163},
    {76, 76, 143, 76},  // keypad centre (5 without NumLock)
    {scan::kF1, 84, 94, 104},
    {60, 85, 95, 105},  // F2
    {scan::kF3, 86, 96, 106},
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
};

}  // namespace

NamedKey FunctionKey(int n) {
  return static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + n - 1);
}

KeyEvent PcKeyFor(NamedKey key, int modifiers) {
  const NamedScans& s = kNamedScans[static_cast<int>(key)];
  uint8_t scan = s.plain;
  if (modifiers & kCtrl)
    scan = s.ctrl;
  else if (modifiers & kAlt)
    scan = s.alt;
  else if (modifiers & kShift)
    scan = s.shift;
  return KeyEvent{0, scan};
}

uint8_t ScanCodeOfChar(char c) {
  static constexpr const char* kRows[] = {
      "1234567890-=",  // scan 2-13
      "qwertyuiop[]",  // 16-27
      "asdfghjkl;'`",  // 30-41
      "\\zxcvbnm,./",  // 43-53
  };
  static constexpr const char* kShiftedRows[] = {
      "!@#$%^&*()_+",
      "QWERTYUIOP{}",
      "ASDFGHJKL:\"~",
      "|ZXCVBNM<>?",
  };
  static constexpr uint8_t kFirstScan[] = {2, 16, 30, 43};
  if (c == ' ') return 57;
  for (int row = 0; row < 4; ++row) {
    for (int i = 0; kRows[row][i] != '\0'; ++i) {
      if (kRows[row][i] == c || kShiftedRows[row][i] == c)
        return static_cast<uint8_t>(kFirstScan[row] + i);
    }
  }
  return 0;
}

std::optional<KeyEvent> TypedKey(char32_t c) {
  switch (c) {
    case 0:
      return KeyEvent{0, 3};  // Ctrl+2 / Ctrl+Space
    case 8:
    case 127:
      return key::kBackspace;
    case 9:
      return key::kTab;
    case 10:
      return KeyEvent{10, 36};  // Ctrl+J
    case 13:
      return key::kEnter;
    case 27:
      return key::kEscape;
    case 28:
      return KeyEvent{28, 43};  // Ctrl+Backslash
    case 29:
      return KeyEvent{29, 27};  // Ctrl+]
    case 30:
      return KeyEvent{30, 7};  // Ctrl+6
    case 31:
      return KeyEvent{31, 12};  // Ctrl+-
    default:
      break;
  }
  if (c < 27)
    return KeyEvent{static_cast<uint8_t>(c), ScanCodeOfChar(static_cast<char>('a' + c - 1))};
  if (c < 127) return KeyEvent{static_cast<uint8_t>(c), ScanCodeOfChar(static_cast<char>(c))};
  // Characters beyond ASCII arrive as if typed on the numeric keypad with Alt: no scan code.
  if (c < 0xA0) return std::nullopt;  // C1 control characters
  if (auto code = UnicodeToCp437(c)) return KeyEvent{*code, 0};
  // Beyond the code page: a character of one cell, carried beside its stand-in. Characters the
  // screen hides, combining marks and wide characters have no key.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || IsHiddenCharacter(c) ||
      CharacterWidth(c) != 1)
    return std::nullopt;
  return KeyEvent{StandInFor(c), 0, c};
}

uint16_t TypedGlyph(const KeyEvent& key, ExtraGlyphs& table) {
  if (key.character == 0) return 0;
  std::string text;
  AppendUtf8(key.character, text);
  return table.Intern(text, 1, key.ch, key.character);
}

std::optional<KeyEvent> AltKey(char32_t c) {
  if (c >= '1' && c <= '9') return KeyEvent{0, static_cast<uint8_t>(120 + (c - '1'))};
  if (c == '0') return KeyEvent{0, 129};
  if (c == '-') return KeyEvent{0, 130};
  if (c == '=') return KeyEvent{0, 131};
  if (c == ' ') return KeyEvent{32, 57};
  if (c > ' ' && c < 127) {
    uint8_t scan = ScanCodeOfChar(static_cast<char>(c));
    if (scan != 0) return KeyEvent{0, scan};
    return std::nullopt;
  }
  if (c == 127 || c == 8) return KeyEvent{0, scan::kBackspace};
  if (c == 13) return KeyEvent{0, scan::kEnter};
  if (c == 9) return KeyEvent{0, 165};
  return std::nullopt;
}

}  // namespace manual::platform
