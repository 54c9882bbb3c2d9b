// Reading the emulated PC's cells back in tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/pc.h"

namespace manual::testing {

using Cells = platform::CellArray;

// Rows and columns count from 1.
uint8_t CharAt(const Cells& cells, int row, int column);
uint8_t AttrAt(const Cells& cells, int row, int column);
// The characters of a row, columns first to last, as code page 437 bytes.
std::string RowText(const Cells& cells, int row, int first = 1, int last = 80);
// The characters of a row as a terminal showing UTF-8 shows them: a cell's glyph beyond the code
// page as its text (a wide glyph once, for its two cells), any other cell as its code page 437
// character.
std::string RowAsShown(const Cells& cells, const platform::ExtraGlyphs& glyphs, int row,
                       int first = 1, int last = 80);
// The whole screen as 25 lines, printable ASCII kept and everything else shown as '.'.
std::string ScreenDump(const Cells& cells);

}  // namespace manual::testing
