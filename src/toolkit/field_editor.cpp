#include "toolkit/field_editor.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/pc_keyboard.h"
#include "toolkit/screen.h"

namespace manual::toolkit {

namespace {

namespace scan = platform::scan;

constexpr uint8_t kBackspace = 8;

bool NumericChar(uint8_t ch) {
  return (ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.' || ch == 'E' || ch == 'e';
}

uint8_t Capital(uint8_t ch, bool capitals) {
  return capitals && ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 'a' + 'A') : ch;
}

// One call of the editor: the field of the editor state, the text the call was given, and the
// cursor column on the field's row. Each step of the call is one method.
class Edit {
 public:
  Edit(Toolkit& tk, const console::Str& text, int numericOnly)
      : tk_(tk), st_(tk.editor), text_(text), numericOnly_(numericOnly) {}

  // A new edit of the field at (row, column) as wide as the text: remembers the cursor shape and
  // the options for later calls, shows the text and puts the cursor on the first cell. Returns
  // false, with the cursor shape as it was, when the text is empty: then there is no field.
  bool Start(int upperCase, int attrEdit, int row, int column) {
    platform::Pc& pc = tk_.pc;
    st_.savedCursorStart = pc.cursorStart;
    st_.savedCursorEnd = pc.cursorEnd;
    // How far the shape's end line lies below its start line, as an 8-bit signed difference.
    auto spread = static_cast<int8_t>(static_cast<uint8_t>(pc.cursorEnd - pc.cursorStart));
    st_.insertMode = spread >= 4;
    st_.fieldRow = row;
    st_.firstColumn = column;
    st_.editAttr = static_cast<uint8_t>(attrEdit & 0xFF);
    st_.capitals = upperCase == 1;
    if (text_.empty()) {
      // No field: a later resume starts a new edit.
      st_.width = 0;
      st_.lastColumn = column - 1;
      RestoreCursorShape();
      return false;
    }
    st_.width = text_.size();
    st_.lastColumn = column + st_.width - 1;
    Show(st_.editAttr);
    cursor_ = first();
    return true;
  }

  // Resumes the field of the most recent new edit with the cursor on `column`, moved into the
  // field, and the field's cells in attrEdit.
  void Resume(int column, int attrEdit) {
    cursor_ = std::clamp(column, first(), last());
    SetAttr(static_cast<uint8_t>(attrEdit & 0xFF));
  }

  // Reads keys, waiting for each with the cursor on the field, until one ends the edit; returns
  // that key's exit code.
  int ReadKeys() {
    SetCursorShape();
    for (;;) {
      tk_.pc.cursorRow = st_.fieldRow - 1;
      tk_.pc.cursorColumn = cursor_ - 1;
      platform::KeyEvent pressed = tk_.pc.ReadKey();
      // The keyboard's wait-for-key service reports the separate cursor keys of an extended
      // keyboard (prefix 224 or 240) as extended keys, like the keypad ones.
      std::optional<int> code = platform::IsExtended(pressed) ? ExtendedKey(pressed.scan)
                                : pressed.ch == kBackspace    ? Backspace()
                                : pressed.ch < 32             ? std::optional<int>(pressed.ch)
                                                              : Character(pressed);
      if (code) return *code;
    }
  }

  // Leaves the field: its characters into text, the length up to the last non-space into
  // outLength, attrAfter onto its cells, and the cursor shape the most recent new edit found.
  void Finish(console::Str& text, int& outLength, int attrAfter) {
    st_.lastCursorColumn = cursor_;
    int lastNonSpace = LastNonSpace();
    outLength = lastNonSpace >= first() ? lastNonSpace - first() + 1 : 0;
    int n = std::min(st_.width, text.size());
    // The characters with their glyphs: a character typed beyond the code page stays itself.
    std::vector<uint16_t> glyphs(static_cast<size_t>(text.size()), 0);
    bool anyGlyph = false;
    for (int i = 0; i < text.size(); ++i) {
      platform::Cell cell = i < n ? LoadCell(tk_, Cell(first() + i)) : 0;
      glyphs[static_cast<size_t>(i)] = i < n ? platform::CellExtension(cell) : text.glyphAt(i);
      anyGlyph = anyGlyph || glyphs[static_cast<size_t>(i)] != 0;
      if (i < n) text.set(i, platform::CellChar(cell));
    }
    text.SetGlyphs(anyGlyph ? glyphs : std::vector<uint16_t>());
    SetAttr(static_cast<uint8_t>(attrAfter & 0xFF));
    RestoreCursorShape();
  }

 private:
  int first() const { return st_.firstColumn; }
  int last() const { return st_.lastColumn; }
  int Cell(int column) { return CellNumber(tk_, st_.fieldRow, column); }

  // --- the keys; each returns the exit code when the key ends the edit

  // Backspace deletes the character before the cursor; on the first cell it ends the edit.
  std::optional<int> Backspace() {
    if (cursor_ == first()) return kBackspace;
    --cursor_;
    DeleteAt(cursor_);
    return std::nullopt;
  }

  // A typed character goes into the cursor cell (opening a gap first in insert mode); typed into
  // the last cell it ends the edit. A numeric field takes only the characters of a number.
  // A character beyond the code page goes in with its glyph, its stand-in as the cell's character.
  std::optional<int> Character(const platform::KeyEvent& pressed) {
    uint8_t ch = pressed.ch;
    const bool beyond = pressed.character != 0;
    if (numericOnly_ == 1 && (beyond || !NumericChar(ch))) return std::nullopt;
    const uint16_t glyph = beyond ? platform::TypedGlyph(pressed, tk_.pc.glyphs) : 0;
    if (st_.insertMode) OpenAt(cursor_);
    if (glyph != 0) {
      const int cell = Cell(cursor_);
      StoreCell(tk_, cell, platform::MakeCell(ch, platform::CellAttr(LoadCell(tk_, cell)), glyph));
    } else {
      ch = Capital(ch, st_.capitals);
      StoreCellChar(tk_, Cell(cursor_), ch);
    }
    if (cursor_ == last()) return ch;
    ++cursor_;
    return std::nullopt;
  }

  // The editing keys; every other extended key ends the edit with minus its scan code, and so do
  // Left on the first cell and Right on the last.
  std::optional<int> ExtendedKey(uint8_t code) {
    switch (code) {
      case scan::kLeft:
        if (cursor_ == first()) return -scan::kLeft;
        --cursor_;
        break;
      case scan::kRight:
        if (cursor_ == last()) return -scan::kRight;
        ++cursor_;
        break;
      case scan::kDelete:
        DeleteAt(cursor_);
        break;
      case scan::kHome:
        cursor_ = first();
        break;
      case scan::kEnd:
        cursor_ = std::min(LastNonSpace() + 1, last());
        break;
      case scan::kAltC:
        FillCells(tk_, Cell(first()), st_.width, CellValue(' ', st_.editAttr));
        cursor_ = first();
        break;
      case scan::kAltR:
        Show(st_.editAttr);
        break;
      case scan::kInsert:
        st_.insertMode = !st_.insertMode;
        SetCursorShape();
        break;
      default:
        return -code;
    }
    return std::nullopt;
  }

  // --- the cell work on the field

  // Writes the characters of the call's text, in capitals when the flag says so, with attr.
  void Show(uint8_t attr) {
    int n = std::min(st_.width, text_.size());
    for (int i = 0; i < n; ++i) {
      const uint16_t glyph = text_.glyphAt(i);
      StoreCell(tk_, Cell(first() + i),
                glyph != 0 ? platform::MakeCell(text_.at(i), attr, glyph)
                           : CellValue(Capital(text_.at(i), st_.capitals), attr));
    }
  }

  void SetAttr(uint8_t attr) {
    for (int c = first(); c <= last(); ++c) StoreCellAttr(tk_, Cell(c), attr);
  }

  // The cells after column move one place left over it; the last cell gets a space character.
  void DeleteAt(int column) {
    MoveCells(tk_, Cell(column + 1), Cell(column), last() - column, false);
    StoreCellChar(tk_, Cell(last()), ' ');
  }

  // The cells from column to the one before the last move one place right.
  void OpenAt(int column) { MoveCells(tk_, Cell(column), Cell(column + 1), last() - column, true); }

  // The column of the last cell that holds something other than a space; first() - 1 when none.
  int LastNonSpace() {
    for (int c = last(); c >= first(); --c)
      if (LoadCellChar(tk_, Cell(c)) != ' ') return c;
    return first() - 1;
  }

  // --- the cursor shape: a block in insert mode, a line in overwrite mode

  void SetCursorShape() {
    bool tall = HasTallCharacterCell(tk_);
    if (st_.insertMode) {
      tk_.pc.cursorStart = tall ? 6 : 3;
      tk_.pc.cursorEnd = tall ? 13 : 7;
    } else {
      tk_.pc.cursorStart = tall ? 12 : 6;
      tk_.pc.cursorEnd = tall ? 13 : 7;
    }
  }

  void RestoreCursorShape() {
    tk_.pc.cursorStart = st_.savedCursorStart;
    tk_.pc.cursorEnd = st_.savedCursorEnd;
  }

  Toolkit& tk_;
  EditFieldState& st_;
  const console::Str& text_;
  const int numericOnly_;
  int cursor_ = 0;
};

}  // namespace

void EditField(Toolkit& tk, console::Str& text, int& outLength, int& actionOrKey, int numericOnly,
               int upperCase, int attrAfter, int attrEdit, int row, int column) {
  EnsureDisplayDetected(tk);
  Edit edit(tk, text, numericOnly);
  bool resume = (actionOrKey == kResumeAtLastPosition || actionOrKey == kResumeAtColumn) &&
                tk.editor.width > 0;
  if (resume)
    edit.Resume(actionOrKey == kResumeAtLastPosition ? tk.editor.lastCursorColumn : column,
                attrEdit);
  else if (!edit.Start(upperCase, attrEdit, row, column))
    return;
  actionOrKey = edit.ReadKeys();
  edit.Finish(text, outLength, attrAfter);
}

}  // namespace manual::toolkit
