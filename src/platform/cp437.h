// Code page 437: the character set of the PC text screen, and how its codes look on a terminal.
#pragma once

#include <cstdint>
#include <optional>

namespace manual::platform {

// The Unicode character that shows code page 437 code `code` as the PC draws it. Codes 0-31 and
// 127 are their screen glyphs (smileys, card suits, arrows, the house), not control characters;
// code 0 is a blank.
char32_t Cp437ToUnicode(uint8_t code);

// The code page 437 code that shows Unicode character `ch`, when the code page has it. A space is
// code 32 (not the blank of code 0); a few look-alike characters (Greek small beta and mu, the
// ohm sign) map to the codes that show them.
std::optional<uint8_t> UnicodeToCp437(char32_t ch);
// The same as a number: the code, or -1 where the code page lacks the character.
int Cp437CodeOf(char32_t ch);

// How a code is drawn where the terminal cannot show Unicode: a plain ASCII character, or the key
// of a line-drawing character of the terminal's alternate character set ('q' horizontal line,
// 'x' vertical line, 'l' 'k' 'm' 'j' corners, 't' 'u' 'v' 'w' tees, 'n' cross, 'a' shade,
// '0' block, 'f' degree, 'g' plus-minus, 'y' 'z' less / greater-or-equal, '{' pi, '}' pound,
// '~' bullet, '`' diamond, '+' ',' '-' '.' arrows right, left, up, down).
struct AsciiGlyph {
  char ch;
  bool lineDrawing;
  friend bool operator==(const AsciiGlyph&, const AsciiGlyph&) = default;
};
AsciiGlyph Cp437ToAscii(uint8_t code);

// A plain ASCII character that stands for the code where nothing better can be printed: the code
// itself below 127, letters without their accents, lines as - | and +, shades and blocks as #,
// arrows as < > ^ v.
char Cp437ToPlainAscii(uint8_t code);

}  // namespace manual::platform
