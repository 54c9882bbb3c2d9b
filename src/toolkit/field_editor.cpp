#include "toolkit/field_editor.h"

#include <algorithm>
#include <cstdint>

#include "toolkit/screen.h"

namespace manual::toolkit {

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kScanHome = 71;
constexpr uint8_t kScanLeft = 75;
constexpr uint8_t kScanRight = 77;
constexpr uint8_t kScanEnd = 79;
constexpr uint8_t kScanInsert = 82;
constexpr uint8_t kScanDelete = 83;
constexpr uint8_t kScanAltC = 46;
constexpr uint8_t kScanAltR = 19;

bool NumericChar(uint8_t ch) {
  return (ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.' || ch == 'E' || ch == 'e';
}

uint8_t Capital(uint8_t ch, bool capitals) {
  return capitals && ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 'a' + 'A') : ch;
}

// The field of the editor state and the cell work on it.
class Field {
 public:
  Field(Toolkit& tk) : tk_(tk), st_(tk.editor) {}

  int first() const { return st_.firstColumn; }
  int last() const { return st_.lastColumn; }
  int Cell(int column) { return CellNumber(tk_, st_.fieldRow, column); }

  // Writes the characters of text, in capitals when the flag says so, with attr.
  void Show(const console::Str& text, uint8_t attr) {
    int n = std::min(st_.width, text.size());
    for (int i = 0; i < n; ++i)
      StoreCell(tk_, Cell(first() + i), CellValue(Capital(text.at(i), st_.capitals), attr));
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

 private:
  Toolkit& tk_;
  EditFieldState& st_;
};

}  // namespace

void EditField(Toolkit& tk, console::Str& text, int& outLength, int& actionOrKey, int numericOnly,
               int upperCase, int attrAfter, int attrEdit, int row, int column) {
  EnsureDisplayDetected(tk);
  platform::Pc& pc = tk.pc;
  EditFieldState& st = tk.editor;
  Field field(tk);
  int cursor;  // column of the cursor on the field's row

  bool resume =
      (actionOrKey == kResumeAtLastPosition || actionOrKey == kResumeAtColumn) && st.width > 0;
  if (resume) {
    int wanted = actionOrKey == kResumeAtLastPosition ? st.lastCursorColumn : column;
    cursor = std::clamp(wanted, field.first(), field.last());
    field.SetAttr(static_cast<uint8_t>(attrEdit & 0xFF));
  } else {
    st.savedCursorStart = pc.cursorStart;
    st.savedCursorEnd = pc.cursorEnd;
    // How far the shape's end line lies below its start line, as an 8-bit signed difference.
    auto spread = static_cast<int8_t>(static_cast<uint8_t>(pc.cursorEnd - pc.cursorStart));
    st.insertMode = spread >= 4 ? 1 : 0;
    st.fieldRow = row;
    st.firstColumn = column;
    st.editAttr = static_cast<uint8_t>(attrEdit & 0xFF);
    st.capitals = upperCase == 1;
    if (text.empty()) {
      // No field: a later resume starts a new edit.
      st.width = 0;
      st.lastColumn = column - 1;
      pc.cursorStart = st.savedCursorStart;
      pc.cursorEnd = st.savedCursorEnd;
      return;
    }
    st.width = text.size();
    st.lastColumn = column + st.width - 1;
    field.Show(text, st.editAttr);
    cursor = field.first();
  }

  int code = 0;
  field.SetCursorShape();
  for (bool editing = true; editing;) {
    pc.cursorRow = st.fieldRow - 1;
    pc.cursorColumn = cursor - 1;
    platform::KeyEvent key = pc.ReadKey();
    uint8_t ch = key.ch;
    // The keyboard's wait-for-key service reports the separate cursor keys of an extended
    // keyboard (prefix 224 or 240) as extended keys, like the keypad ones.
    if ((ch == 224 || ch == 240) && key.scan != 0) ch = 0;

    if (ch == kBackspace) {
      if (cursor == field.first()) {
        code = kBackspace;
        editing = false;
      } else {
        --cursor;
        field.DeleteAt(cursor);
      }
    } else if (ch >= 1 && ch <= 31) {
      code = ch;
      editing = false;
    } else if (ch >= 32) {
      if (numericOnly == 1 && !NumericChar(ch)) continue;
      if (st.insertMode) field.OpenAt(cursor);
      ch = Capital(ch, st.capitals);
      StoreCellChar(tk, field.Cell(cursor), ch);
      if (cursor == field.last()) {
        code = ch;
        editing = false;
      } else {
        ++cursor;
      }
    } else {
      switch (key.scan) {
        case kScanLeft:
          if (cursor == field.first()) {
            code = -kScanLeft;
            editing = false;
          } else {
            --cursor;
          }
          break;
        case kScanRight:
          if (cursor == field.last()) {
            code = -kScanRight;
            editing = false;
          } else {
            ++cursor;
          }
          break;
        case kScanDelete:
          field.DeleteAt(cursor);
          break;
        case kScanHome:
          cursor = field.first();
          break;
        case kScanEnd:
          cursor = std::min(field.LastNonSpace() + 1, field.last());
          break;
        case kScanAltC:
          FillCells(tk, field.Cell(field.first()), st.width, CellValue(' ', st.editAttr));
          cursor = field.first();
          break;
        case kScanAltR:
          field.Show(text, st.editAttr);
          break;
        case kScanInsert:
          st.insertMode = st.insertMode ? 0 : 1;
          field.SetCursorShape();
          break;
        default:
          code = -key.scan;
          editing = false;
          break;
      }
    }
  }

  st.lastRow = pc.cursorRow + 1;
  st.lastCursorColumn = pc.cursorColumn + 1;
  actionOrKey = code;
  int lastNonSpace = field.LastNonSpace();
  outLength = lastNonSpace >= field.first() ? lastNonSpace - field.first() + 1 : 0;
  int n = std::min(st.width, text.size());
  for (int i = 0; i < n; ++i) text.set(i, LoadCellChar(tk, field.Cell(field.first() + i)));
  field.SetAttr(static_cast<uint8_t>(attrAfter & 0xFF));
  pc.cursorStart = st.savedCursorStart;
  pc.cursorEnd = st.savedCursorEnd;
}

}  // namespace manual::toolkit
