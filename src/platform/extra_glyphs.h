// The glyphs a cell can show beyond the 256 of code page 437: the text of a document written in
// UTF-8, one character (with any combining marks on it) per entry, kept for the whole session.
//
// A cell refers to an entry by a 16-bit extension: bits 0-14 the entry's number (1 to
// kMaxExtraGlyphs, 0 for none), bit 15 set in the second cell of a character two cells wide.
// The cell's own code page 437 character is the entry's stand-in, shown wherever the terminal
// cannot show the entry.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace manual::platform {

constexpr uint16_t kRightHalf = 0x8000;
constexpr uint16_t kExtraGlyphMask = 0x7FFF;
constexpr int kMaxExtraGlyphs = 0x7FFF;

struct ExtraGlyph {
  std::string text;    // UTF-8: the character and its combining marks
  uint8_t width = 1;   // cells it takes: 1 or 2
  uint8_t standIn;     // the code page 437 character shown in its place
  char32_t character;  // the character when it is one alone; 0 for a base with marks
};

class ExtraGlyphs {
 public:
  ExtraGlyphs();
  // The entry number for the text, made when new; 0 when the table is full (the cell then shows
  // its stand-in only).
  uint16_t Intern(std::string_view text, int width, uint8_t standIn, char32_t character);
  // The entry of a cell's extension (with or without kRightHalf); nullptr for 0 or a number never
  // handed out.
  const ExtraGlyph* Find(uint16_t extension) const {
    const size_t n = extension & kExtraGlyphMask;
    return n != 0 && n < glyphs_.size() ? &glyphs_[n] : nullptr;
  }
  int Count() const { return static_cast<int>(glyphs_.size()) - 1; }

 private:
  std::vector<ExtraGlyph> glyphs_;  // entry 0 is unused
  // By character below 10000h: a block of 256 entries for each block of characters, made when
  // the first of them comes.
  std::array<std::unique_ptr<std::array<uint16_t, 256>>, 256> byBmpCharacter_;
  std::unordered_map<char32_t, uint16_t> byCharacter_;  // the characters above
  std::unordered_map<std::string, uint16_t> byText_;
};

}  // namespace manual::platform
