/*
 * Turns emulated screen cells into bytes or text that tests can compare. CharAt and AttrAt split a
 * cell, RowText and ScreenDump build on CharAt, and RowAsShown also uses the cell's extension to
 * find glyphs outside the code page.
 */
#include "support/screen.h"

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace manual::testing {

uint8_t CharAt(const Cells& cells, int row, int column) {
  return static_cast<uint8_t>(cells[(row - 1) * 80 + (column - 1)] & 0xFF);
}

uint8_t AttrAt(const Cells& cells, int row, int column) {
  return static_cast<uint8_t>(cells[(row - 1) * 80 + (column - 1)] >> 8);
}

std::string RowText(const Cells& cells, int row, int first, int last) {
  std::string s;
  for (int c = first; c <= last; ++c) s.push_back(static_cast<char>(CharAt(cells, row, c)));
  return s;
}

std::string ScreenDump(const Cells& cells) {
  std::string s;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      uint8_t ch = CharAt(cells, r, c);
      s.push_back(ch >= 32 && ch < 127 ? static_cast<char>(ch) : '.');
    }
    s.push_back('\n');
  }
  return s;
}

}  // namespace manual::testing

namespace manual::testing {

std::string RowAsShown(const Cells& cells, const platform::ExtraGlyphs& glyphs, int row, int first,
                       int last) {
  std::string s;
  for (int c = first; c <= last; ++c) {
    const platform::Cell cell = cells[(row - 1) * 80 + (c - 1)];
    const uint16_t extension = platform::CellExtension(cell);
    // The left cell gives the whole text of a wide glyph, so a row holding one yields 79 pieces of
    // text for 80 cells. A range that starts on a right half leaves that glyph out.
    if (extension & platform::kRightHalf) continue;
    if (const platform::ExtraGlyph* glyph = glyphs.Find(extension))
      s += glyph->text;
    else
      platform::AppendUtf8(platform::Cp437ToUnicode(platform::CellChar(cell)), s);
  }
  return s;
}

}  // namespace manual::testing
