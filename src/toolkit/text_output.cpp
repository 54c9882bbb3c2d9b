#include "toolkit/text_output.h"

#include <cstdint>

#include "toolkit/screen.h"

namespace manual::toolkit {

void PutTextAt(Toolkit& tk, int row, int column, const console::Str& text, int attr) {
  EnsureDisplayDetected(tk);
  uint8_t a = static_cast<uint8_t>(attr & 0xFF);
  int cell = CellNumber(tk, row, column);
  HideMouse(tk);
  for (int i = 0; i < text.size(); ++i) PutCell(tk, cell + i, text.at(i), a);
  ShowMouse(tk);
}

void PutText(Toolkit& tk, const console::Str& text, int attr) {
  PutTextAt(tk, tk.pc.cursorRow + 1, tk.pc.cursorColumn + 1, text, attr);
}

void PutLineWindowAt(Toolkit& tk, int row, int column, const console::Str* firstLine, int rowCount,
                     int firstChar, int width, int attr) {
  EnsureDisplayDetected(tk);
  uint8_t a = static_cast<uint8_t>(attr & 0xFF);
  int columns = tk.pc.Columns();
  int topLeft = CellNumber(tk, row, column);
  for (int k = 0; k < rowCount; ++k) {
    const console::Str& line = firstLine[k];
    int cell = topLeft + k * columns;
    // Characters firstChar onward (counted from 1) while they last, then spaces. A position
    // before the first character has no character either and shows as a space.
    if (line.glyphs().empty()) {
      for (int j = 0; j < width; ++j) {
        int64_t position = static_cast<int64_t>(firstChar) + j;
        uint8_t ch = position >= 1 && position <= line.size() ? line.at(position - 1) : ' ';
        PutCell(tk, cell + j, ch, a);
      }
      continue;
    }
    // A text with glyphs beyond the code page. Half of a wide character cut off by either edge
    // of the block shows as a space.
    for (int j = 0; j < width; ++j) {
      int64_t position = static_cast<int64_t>(firstChar) + j;
      uint8_t ch = ' ';
      uint16_t extension = 0;
      if (position >= 1 && position <= line.size()) {
        const int i = static_cast<int>(position - 1);
        ch = line.at(i);
        extension = line.glyphAt(i);
        const bool rightHalf = (extension & platform::kRightHalf) != 0;
        const bool leftHalf = !rightHalf && extension != 0 && i + 1 < line.size() &&
                              line.glyphAt(i + 1) == (extension | platform::kRightHalf);
        if ((rightHalf && j == 0) || (leftHalf && j == width - 1)) {
          ch = ' ';
          extension = 0;
        }
      }
      PutGlyphCell(tk, cell + j, ch, extension, a);
    }
  }
}

void PutLineWindow(Toolkit& tk, const console::Str* firstLine, int rowCount, int firstChar,
                   int width, int attr) {
  PutLineWindowAt(tk, tk.pc.cursorRow + 1, tk.pc.cursorColumn + 1, firstLine, rowCount, firstChar,
                  width, attr);
}

void RotateLinesUp(console::Str* firstLine, int count) {
  for (int i = 0; i < count; ++i) firstLine[i].swap(firstLine[i + 1]);
}

}  // namespace manual::toolkit
