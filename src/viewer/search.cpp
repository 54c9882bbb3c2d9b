#include <algorithm>
#include <vector>

#include "toolkit/boxes.h"
#include "toolkit/field_editor.h"
#include "toolkit/file_access.h"
#include "toolkit/text_output.h"
#include "viewer/line_clean.h"
#include "viewer/viewer.h"

namespace manual::viewer {

using console::Str;

namespace {

constexpr int kFieldWidth = 37;
constexpr const char* kPrompt = " Enter Search Text: ";
constexpr const char* kNotFound = "Match not found!";

// Shows the dialog, lets the user edit the search text and takes the dialog away again.
// Returns the text as edited (EditText) and its length up to the last non-space.
void RunDialog(Viewer& v, Str& editText, int& editLength) {
  toolkit::Toolkit& tk = v.tk;
  std::vector<uint16_t> saved(static_cast<size_t>(toolkit::AreaCellCount(4, 1, 9, 80)));
  toolkit::SaveArea(tk, 4, 1, 9, 80, saved.data());
  toolkit::ClearArea(tk, 4, 10, 8, 70, kDialogAttr);
  toolkit::DrawBox(tk, 4, 10, 8, 70, 2, kDialogAttr);
  toolkit::PaintArea(tk, 5, 71, 8, 72, kShadowAttr);
  toolkit::PaintArea(tk, 9, 12, 9, 72, kShadowAttr);
  toolkit::DrawBox(tk, 5, 31, 7, 69, 1, kDialogAttr);
  console::Locate(v.con, 6, 11);
  toolkit::PutText(tk, kPrompt, kDialogAttr);
  editText = console::SpaceText(kFieldWidth);
  console::PadAssign(v.search.SearchText, editText);
  do {
    toolkit::EditField(tk, editText, editLength, v.search.EditKey, 0, 0, kDialogAttr, kDialogAttr,
                       6, 32);
  } while (v.search.EditKey != 13 && v.search.EditKey != 27);
  toolkit::RestoreArea(tk, 4, 1, 9, 80, saved.data());
}

void ShowNotFound(Viewer& v) {
  toolkit::Toolkit& tk = v.tk;
  std::vector<uint16_t> saved(static_cast<size_t>(toolkit::AreaCellCount(4, 1, 7, 80)));
  toolkit::SaveArea(tk, 4, 1, 7, 80, saved.data());
  toolkit::ClearArea(tk, 4, 30, 6, 49, kDialogAttr);
  toolkit::DrawBox(tk, 4, 30, 6, 49, 2, kDialogAttr);
  console::Locate(v.con, 5, 32);
  toolkit::PutText(tk, kNotFound, kDialogAttr);
  toolkit::PaintArea(tk, 5, 50, 6, 51, kShadowAttr);
  toolkit::PaintArea(tk, 7, 32, 7, 51, kShadowAttr);
  console::ReadKey(v.con);
  toolkit::RestoreArea(tk, 4, 1, 7, 80, saved.data());
}

}  // namespace

void SearchDocument(Viewer& v) {
  SearchState& s = v.search;
  ViewState& view = v.view;
  LineWindow& w = v.window;
  const int rows = view.WindowRows;

  Str editText;
  int editLength = 0;
  RunDialog(v, editText, editLength);
  if (s.EditKey == 27 || editLength == 0) return;

  Str wanted = console::LeftText(editText, editLength);
  if (wanted == s.SearchText && w.NextLine == s.LastFoundNextLine) {
    // The same text again with the window where the last hit left it: on to the next hit.
  } else {
    s.SearchText = console::UpperCase(wanted);
    s.SearchLine = std::max(w.NextLine - rows, 1);
    s.MatchFound = false;
    s.SearchWrapped = 0;
    s.MatchColumn = 0;
  }
  s.SearchStartLine = s.SearchLine;

  for (;;) {
    if (s.MatchColumn == 0) {
      if (s.SearchLine < w.ScanFrontier || w.ScanComplete != 0) {
        s.SearchLineText = ReadLineAt(w, s.SearchLine);
      } else {
        ScanNextLine(w);
        if (w.ScanFrontier > s.SearchLine)
          s.SearchLineText = w.ScannedText;
        else
          s.SearchLineText = ReadLineAt(w, s.SearchLine);
      }
    }
    s.SearchLineText = console::UpperCase(s.SearchLineText);
    CleanLine(s.SearchLineText, view.CleanOption);
    s.MatchColumn = console::FindText(s.MatchColumn + 1, s.SearchLineText, s.SearchText);
    if (s.MatchColumn == 0) {
      ++s.SearchLine;
      // Past the last line the search goes on at line 1. Line MaxLines cannot be shown in the
      // window, so the search treats it as lying past the end as well.
      if ((s.SearchLine > w.ScanFrontier && w.ScanComplete != 0) || s.SearchLine >= kMaxLines) {
        s.SearchWrapped = 1;
        s.SearchLine = 1;
      }
    }
    if (s.MatchColumn != 0) break;
    if (s.SearchWrapped == 1 && s.SearchLine > s.SearchStartLine && !s.MatchFound) {
      ShowNotFound(v);
      return;
    }
  }

  // A hit: bring its line into the window and highlight it.
  s.MatchFound = true;
  if (s.SearchLine < w.NextLine - rows || s.SearchLine > w.NextLine - 1) {
    if (toolkit::FileAtEnd(v.tk, w.DocHandle) != 0)
      w.NextLine = s.SearchLine + 1;
    else
      w.NextLine = std::max(s.SearchLine - 1, 1);
    FillWindow(w);
  }
  const int top = std::max(w.NextLine - rows, 1);
  const int row = s.SearchLine - top + 1;
  if (view.FirstColumn >= s.MatchColumn) view.FirstColumn = 1;
  int column = s.MatchColumn - view.FirstColumn + 1;
  const int length = console::LengthOf(s.SearchText);
  if (column > view.WindowWidth - length) {
    view.FirstColumn = s.MatchColumn - view.WindowWidth / 2;
    column = view.WindowWidth / 2 + 1;
  }
  console::Locate(v.con, view.FrameTop + 1, view.FrameLeft + 1);
  toolkit::PutLineWindow(v.tk, &w.WindowLines[1], rows, view.FirstColumn, view.WindowWidth,
                         view.TextAttr);
  view.TextAttr = toolkit::kKeepAttr;
  // The highlight stays inside the text area.
  if (row >= 1 && row <= rows) {
    const int last = std::min(column + length - 1, view.WindowWidth);
    toolkit::PaintArea(v.tk, view.FrameTop + row, view.FrameLeft + column, view.FrameTop + row,
                       view.FrameLeft + last, kDialogAttr);
  }
  s.LastFoundNextLine = w.NextLine;
}

}  // namespace manual::viewer
