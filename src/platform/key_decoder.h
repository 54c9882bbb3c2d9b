// Turns terminal input into the key presses of a PC keyboard: (character code, scan code) pairs.
//
// The input is what the curses input layer hands over: characters (Unicode) and the key codes
// it recognised from the terminal's key descriptions. Escape sequences it did not recognise
// arrive as their characters and are decoded here; Escape followed by a character in the same
// burst of input is that character with Alt.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace manual::platform {

// One item of terminal input.
struct TermInput {
  bool isKeyCode = false;  // a curses key code (KEY_UP ...), else a Unicode character
  int32_t value = 0;
  static TermInput Char(char32_t c) { return {false, static_cast<int32_t>(c)}; }
  static TermInput Key(int code) { return {true, code}; }
  friend bool operator==(const TermInput&, const TermInput&) = default;
};

// Modifier bits, as the terminal's modified-key sequences number them (their parameter minus 1).
enum KeyModifier : int { kShift = 1, kAlt = 2, kCtrl = 4 };

// The keys of the PC keyboard that terminals report by name or sequence.
enum class NamedKey {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kCenter,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

// The PC key press of a named key with modifier bits (Ctrl before Alt before Shift).
KeyEvent PcKeyFor(NamedKey key, int modifiers);

// The scan code of the US-layout key that types printable ASCII character c (0 if none).
uint8_t ScanCodeOfChar(char c);

class KeyDecoder {
 public:
  KeyDecoder();

  // The terminfo names of the modified cursor keys (kLFT5, kHOM3, ...), whose key codes the
  // curses layer assigns at run time.
  static std::vector<std::string> ExtendedKeyNames();
  // Tells the decoder the key code that the curses layer gave extended key `name`. Returns
  // false when the name is not one of ExtendedKeyNames().
  bool LearnExtendedKey(std::string_view name, int code);

  // Decodes one burst of input: everything that arrived together. An Escape that ends the burst
  // is the Escape key. Unknown escape sequences and characters that code page 437 lacks are
  // dropped.
  std::vector<KeyEvent> Decode(std::span<const TermInput> burst) const;

  // True when the burst ends inside an escape sequence that more input may complete (ESC [ 1 ;),
  // so it is worth waiting a moment for the rest before decoding.
  static bool EndsInsideSequence(std::span<const TermInput> burst);

 private:
  struct Named {
    NamedKey key;
    int modifiers;
  };
  std::map<int, Named> keyCodes_;
  std::map<int, KeyEvent> directCodes_;
};

}  // namespace manual::platform
