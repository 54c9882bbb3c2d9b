// The one-line field editor: edits a field of fixed width straight in the screen cells.
#pragma once

#include "console/str.h"
#include "toolkit/toolkit.h"

namespace manual::toolkit {

// Values of actionOrKey on entry that resume the field of the most recent new edit.
constexpr int kResumeAtLastPosition = 1;
constexpr int kResumeAtColumn = 2;

// Edits the field of text.size() cells at (row, column), or resumes the field of the most recent
// new edit when actionOrKey is 1 (cursor where the last call left it) or 2 (cursor on the given
// column, moved into the field). Reads keys, waiting for each, until one ends the edit; then
// writes the exit code into actionOrKey, the field's characters into text (same length), the
// length up to the last non-space into outLength, attrAfter into the field's cells, and restores
// the cursor shape the most recent new edit found. numericOnly 1 admits only - + . E e and 0-9;
// upperCase 1 turns a-z into capitals. An empty text at a new edit returns at once with the
// arguments unchanged.
//
// Exit codes: a key with character code 1-31 gives its code (Backspace only on the first cell);
// a character typed into the last cell gives its code; an extended key the editor does not
// handle gives minus its scan code (-75 Left arrow on the first cell, -77 Right arrow on the
// last).
void EditField(Toolkit& tk, console::Str& text, int& outLength, int& actionOrKey, int numericOnly,
               int upperCase, int attrAfter, int attrEdit, int row, int column);

}  // namespace manual::toolkit
