// The PC keyboard's side of key reading: which (character code, scan code) pair a key press is,
// for the keys that terminals name (cursor keys, function keys, with Shift, Ctrl and Alt) and for
// typed characters. The terminal's side, which bytes stand for which key, is the key decoder's.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/extra_glyphs.h"
#include "platform/keys.h"

namespace manual::platform {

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

// Function key F`n` (1-12).
NamedKey FunctionKey(int n);

// The PC key press of a named key with modifier bits (Ctrl before Alt before Shift).
KeyEvent PcKeyFor(NamedKey key, int modifiers);

// The scan code of the US-layout key that types printable ASCII character c (0 if none).
uint8_t ScanCodeOfChar(char c);

// The key press of a typed character (a Unicode code point): control characters are their Ctrl
// keys (Enter, Tab, Backspace, Escape among them), ASCII comes with the scan code of its key, and
// other characters are their code page 437 code without a scan code, as if typed on the keypad
// with Alt. A character of one cell that code page 437 lacks comes as its stand-in (StandInFor)
// with the character itself beside it (KeyEvent::character); nothing for a combining mark, a wide
// character or one the screen hides. Every typed character becomes a key here and nowhere else.
std::optional<KeyEvent> TypedKey(char32_t c);

// The cell extension for the character a key carries beyond the code page (KeyEvent::character),
// made in `table` as the glyph of that character; 0 for every other key (or a full table).
uint16_t TypedGlyph(const KeyEvent& key, ExtraGlyphs& table);

// The key press of a character typed with Alt. Nothing where the PC has no such key (Alt with a
// character beyond ASCII).
std::optional<KeyEvent> AltKey(char32_t c);

}  // namespace manual::platform
