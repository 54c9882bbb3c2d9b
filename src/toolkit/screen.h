// Screen access under every toolkit routine: display detection, the retrace rule, the cell-access
// primitives, colour attributes and the mouse-pointer hooks.
//
// Cells are addressed by cell number: the cell at row r, column c (both from 1) is number
// (r - 1) * columns + (c - 1), with the column count of the current video mode, so a run that
// passes the last column goes on at column 1 of the next row. A cell (platform::Cell) holds the
// character in the low byte, its attribute in the next byte and the extension of a glyph beyond
// the code page above them: writing a character (with or without its attribute) leaves a plain
// cell, changing the attribute alone keeps the glyph.
#pragma once

#include <cstdint>

#include "toolkit/toolkit.h"

namespace manual::toolkit {

constexpr uint16_t kMonoScreenBase = 0xB000;
constexpr uint16_t kColorScreenBase = 0xB800;
constexpr uint16_t kColorStatusPort = 0x3DA;  // bit 0: 1 during retrace
constexpr uint16_t kMonoStatusPort = 0x3BA;   // bit 7: vertical sync of a monochrome card

// --- display detection
// Classifies the display adapter and sets the screen base, the retrace port and the class.
void DetectDisplay(Toolkit& tk);
// Runs DetectDisplay unless the screen has been detected already.
void EnsureDisplayDetected(Toolkit& tk);
// The class of a display whose character cell is 14 scan lines high (1 and 2); the others use 8.
inline bool HasTallCharacterCell(const Toolkit& tk) {
  return tk.screen.displayClass == 1 || tk.screen.displayClass == 2;
}

// --- colour attributes
// (foreground AND 15) + 128 when foreground AND 16 is set, + 16 * (background AND 7).
int MakeColorAttr(int foreground, int background);
// Foreground (attr AND 15) + 16 when the blink bit is set; background (attr AND 112) / 16.
void SplitColorAttr(int attr, int& foreground, int& background);

// --- mouse pointer hooks (inert unless DetectMouse found a driver)
// Resets the mouse driver when one is installed; result -1 when it answered, else 0.
void DetectMouse(Toolkit& tk, int& result);
void HideMouse(Toolkit& tk);
void ShowMouse(Toolkit& tk);

// --- cell access primitives; each obeys the retrace rule when the retrace port is set.
// Cells outside the cell memory are not there: a store to one is lost and a load gives 0.
// The attribute value that tells PutText, PutLineWindow, DrawBox and ClearArea to write
// characters only.
constexpr int kKeepAttr = 255;

inline platform::Cell CellValue(uint8_t ch, uint8_t attr) {
  return platform::MakeCell(ch, attr);
}
// The cell number of row, column (from 1) with the current mode's column count.
int CellNumber(Toolkit& tk, int row, int column);
void StoreCellChar(Toolkit& tk, int cell, uint8_t ch);
void StoreCellAttr(Toolkit& tk, int cell, uint8_t attr);
void StoreCell(Toolkit& tk, int cell, platform::Cell value);
// Writes a character with attr, or the character alone when attr is KeepAttr.
void PutCell(Toolkit& tk, int cell, uint8_t ch, uint8_t attr);
// PutCell for a cell with a glyph beyond the code page (extension 0: a plain cell); with
// KeepAttr the attribute stays.
void PutGlyphCell(Toolkit& tk, int cell, uint8_t ch, uint16_t extension, uint8_t attr);
uint8_t LoadCellChar(Toolkit& tk, int cell);
platform::Cell LoadCell(Toolkit& tk, int cell);
// Copies n cells from `from` to `to`, front to back, or back to front when backToFront is set
// (which a copy to higher cell numbers over an overlapping run needs). n <= 0 does nothing.
void MoveCells(Toolkit& tk, int from, int to, int n, bool backToFront);
// Writes value into n cells from cell on. n <= 0 does nothing.
void FillCells(Toolkit& tk, int cell, int n, platform::Cell value);

}  // namespace manual::toolkit
