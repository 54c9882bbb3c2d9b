// Text output straight into the cell memory: PutText, PutLineWindow and RotateLinesUp.
#pragma once

#include "console/str.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace manual::toolkit {

// Writes text into consecutive cells from the cell at row, column (from 1); attr 255 writes
// characters only. The cursor does not move.
void PutTextAt(Toolkit& tk, int row, int column, const console::Str& text, int attr);
// PutTextAt from the cursor cell.
void PutText(Toolkit& tk, const console::Str& text, int attr);
// Shows rowCount consecutive strings, starting at firstLine, from character firstChar, width
// cells each, in a block whose top-left cell is at row, column (from 1). The cursor does not move.
void PutLineWindowAt(Toolkit& tk, int row, int column, const console::Str* firstLine, int rowCount,
                     int firstChar, int width, int attr);
// PutLineWindowAt with the block's top-left cell at the cursor cell.
void PutLineWindow(Toolkit& tk, const console::Str* firstLine, int rowCount, int firstChar,
                   int width, int attr);
// Moves the string at firstLine count places on; the count strings after it move up one place.
// Strings are exchanged, never copied. A count below 1 does nothing.
void RotateLinesUp(console::Str* firstLine, int count);

}  // namespace manual::toolkit
