/*
 * Turns rectangles into cell numbers and then writes, recolours or copies those cells. ExtentOf
 * supplies the size everywhere, so drawing, copying and counting agree even when a count wraps at
 * 256. SaveArea and RestoreArea both walk through ForEachCell, so an index in the buffer means the
 * same cell in both as long as the caller passes the same rectangle.
 */
#include "toolkit/boxes.h"

#include "toolkit/screen.h"
#include "toolkit/text_output.h"

namespace manual::toolkit {

namespace {

// StyleFor fills these by position, so the order of the fields must match its lists.
struct FrameStyle {
  uint8_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
};

FrameStyle StyleFor(uint8_t style) {
  switch (style) {
    case 1:
      return {196, 179, 218, 191, 192, 217};
    case 2:
      return {205, 186, 201, 187, 200, 188};
    case 3:
      return {205, 179, 213, 184, 212, 190};
    case 4:
      return {196, 186, 214, 183, 211, 189};
    default:
      return {style, style, style, style, style, style};
  }
}

// The rows and columns of a rectangle, each counted in 8 bits.
struct Extent {
  int rows;
  int columns;
};

// Rows 5 to 4 give 0, but rows 5 to 3 give -1 & 0xFF = 255, not an empty rectangle.
Extent ExtentOf(int top, int left, int bottom, int right) {
  return {(bottom - top + 1) & 0xFF, (right - left + 1) & 0xFF};
}

// Visits the cells of a rectangle row by row from the top, each row from the left, handing each
// cell number and its index in that order to visit.
template <typename Visit>
void ForEachCell(Toolkit& tk, int top, int left, int bottom, int right, Visit visit) {
  Extent e = ExtentOf(top, left, bottom, right);
  int index = 0;
  for (int i = 0; i < e.rows; ++i) {
    // Looked up once per row; the cells to the right are reached by adding the column offset.
    int rowStart = CellNumber(tk, top + i, left);
    for (int j = 0; j < e.columns; ++j) visit(rowStart + j, index++);
  }
}

}  // namespace

void DrawBox(Toolkit& tk, int top, int left, int bottom, int right, int style, int attr) {
  EnsureDisplayDetected(tk);
  Extent e = ExtentOf(top, left, bottom, right);
  // Without this return the edges would still be drawn, since edge puts its two corners whatever
  // the count.
  if (e.rows == 0 || e.columns == 0) return;
  FrameStyle s = StyleFor(static_cast<uint8_t>(style & 0xFF));
  uint8_t a = static_cast<uint8_t>(attr & 0xFF);
  auto put = [&](int row, int column, uint8_t ch) {
    PutCell(tk, CellNumber(tk, row, column), ch, a);
  };
  // Derived from the wrapped count rather than from bottom: rows 1 to 300 count as 44, so the last
  // row is 44.
  int lastRow = top + e.rows - 1;
  int lastColumn = left + e.columns - 1;
  auto edge = [&](int row, uint8_t leftCorner, uint8_t rightCorner) {
    put(row, left, leftCorner);
    for (int c = left + 1; c < lastColumn; ++c) put(row, c, s.horizontal);
    put(row, lastColumn, rightCorner);
  };
  edge(top, s.topLeft, s.topRight);
  for (int r = top + 1; r < lastRow; ++r) {
    put(r, left, s.vertical);
    put(r, lastColumn, s.vertical);
  }
  edge(lastRow, s.bottomLeft, s.bottomRight);
}

void ClearArea(Toolkit& tk, int top, int left, int bottom, int right, int attr) {
  EnsureDisplayDetected(tk);
  uint8_t a = static_cast<uint8_t>(attr & 0xFF);
  // Characters are stored one by one here because FillCells writes whole cells, which would
  // replace the attributes.
  if (a == kKeepAttr) {
    ForEachCell(tk, top, left, bottom, right, [&](int cell, int) { StoreCellChar(tk, cell, ' '); });
    return;
  }
  Extent e = ExtentOf(top, left, bottom, right);
  for (int i = 0; i < e.rows; ++i)
    FillCells(tk, CellNumber(tk, top + i, left), e.columns, CellValue(' ', a));
}

void PaintArea(Toolkit& tk, int top, int left, int bottom, int right, int attr) {
  EnsureDisplayDetected(tk);
  uint8_t a = static_cast<uint8_t>(attr & 0xFF);
  // Nothing may return between this and ShowMouse, or the mouse would stay hidden.
  HideMouse(tk);
  ForEachCell(tk, top, left, bottom, right, [&](int cell, int) { StoreCellAttr(tk, cell, a); });
  ShowMouse(tk);
}

void SaveArea(Toolkit& tk, int top, int left, int bottom, int right, platform::Cell* buffer) {
  EnsureDisplayDetected(tk);
  HideMouse(tk);
  ForEachCell(tk, top, left, bottom, right,
              [&](int cell, int index) { buffer[index] = LoadCell(tk, cell); });
  ShowMouse(tk);
}

void RestoreArea(Toolkit& tk, int top, int left, int bottom, int right,
                 const platform::Cell* buffer) {
  EnsureDisplayDetected(tk);
  HideMouse(tk);
  ForEachCell(tk, top, left, bottom, right,
              [&](int cell, int index) { StoreCell(tk, cell, buffer[index]); });
  ShowMouse(tk);
}

// Needs no display, so a buffer can be sized before detection; the largest result is 255 * 255 =
// 65025.
int AreaCellCount(int top, int left, int bottom, int right) {
  Extent e = ExtentOf(top, left, bottom, right);
  return e.rows * e.columns;
}

}  // namespace manual::toolkit
