// Rectangles of the screen: frames, blanking, recolouring, and saving and restoring their cells.
//
// A rectangle is given as top row, left column, bottom row, right column (from 1, inclusive).
// Its numbers of rows and columns are counted in 8 bits, and styles and attributes are used
// through their low 8 bits. No routine checks its rectangle or moves the cursor.
#pragma once

#include <cstdint>

#include "toolkit/toolkit.h"

namespace manual::toolkit {

// Draws a frame on the border cells: style 1 single lines, 2 double, 3 double horizontal and
// single vertical, 4 single horizontal and double vertical; any other style is the character of
// all six pieces. attr 255 (KeepAttr) writes characters only. The interior is not touched. On a
// rectangle one row high the bottom edge is drawn over the top edge, on one a column wide the
// right pieces over the left ones.
void DrawBox(Toolkit& tk, int top, int left, int bottom, int right, int style, int attr);
// Every cell becomes a space with attr; attr 255 (KeepAttr) writes the spaces as characters only.
void ClearArea(Toolkit& tk, int top, int left, int bottom, int right, int attr);
// Every cell's attribute becomes attr (255 included); the characters stay.
void PaintArea(Toolkit& tk, int top, int left, int bottom, int right, int attr);
// Copies the cells, row by row from the top and each row from the left, into buffer, which must
// hold AreaCellCount elements.
void SaveArea(Toolkit& tk, int top, int left, int bottom, int right, platform::Cell* buffer);
// Puts the elements of buffer back onto the cells in the order SaveArea wrote them.
void RestoreArea(Toolkit& tk, int top, int left, int bottom, int right,
                 const platform::Cell* buffer);
// (bottom - top + 1) * (right - left + 1), each factor modulo 256: the elements SaveArea writes.
int AreaCellCount(int top, int left, int bottom, int right);

}  // namespace manual::toolkit
