#include <algorithm>
#include <string>
#include <vector>

#include "platform/document_text.h"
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
constexpr int kEnterCode = 13;
constexpr int kEscapeCode = 27;

// Shows the dialog, lets the user edit the search text and takes the dialog away again.
// Returns the text as edited (EditText) and its length up to the last non-space.
void RunDialog(Viewer& v, Str& editText, int& editLength) {
  toolkit::Toolkit& tk = v.tk;
  std::vector<platform::Cell> saved(static_cast<size_t>(toolkit::AreaCellCount(4, 1, 9, 80)));
  toolkit::SaveArea(tk, 4, 1, 9, 80, saved.data());
  toolkit::ClearArea(tk, 4, 10, 8, 70, kDialogAttr);
  toolkit::DrawBox(tk, 4, 10, 8, 70, 2, kDialogAttr);
  toolkit::PaintArea(tk, 5, 71, 8, 72, kShadowAttr);
  toolkit::PaintArea(tk, 9, 12, 9, 72, kShadowAttr);
  toolkit::DrawBox(tk, 5, 31, 7, 69, 1, kDialogAttr);
  toolkit::PutTextAt(tk, 6, 11, kPrompt, kDialogAttr);
  editText = console::SpaceText(kFieldWidth);
  console::PadAssign(v.search.searchText, editText);
  do {
    toolkit::EditField(tk, editText, editLength, v.search.editKey, 0, 0, kDialogAttr, kDialogAttr,
                       6, 32);
  } while (v.search.editKey != kEnterCode && v.search.editKey != kEscapeCode);
  toolkit::RestoreArea(tk, 4, 1, 9, 80, saved.data());
}

void ShowNotFound(Viewer& v) {
  toolkit::Toolkit& tk = v.tk;
  std::vector<platform::Cell> saved(static_cast<size_t>(toolkit::AreaCellCount(4, 1, 7, 80)));
  toolkit::SaveArea(tk, 4, 1, 7, 80, saved.data());
  toolkit::ClearArea(tk, 4, 30, 6, 49, kDialogAttr);
  toolkit::DrawBox(tk, 4, 30, 6, 49, 2, kDialogAttr);
  toolkit::PutTextAt(tk, 5, 32, kNotFound, kDialogAttr);
  toolkit::PaintArea(tk, 5, 50, 6, 51, kShadowAttr);
  toolkit::PaintArea(tk, 7, 32, 7, 51, kShadowAttr);
  console::ReadKey(v.con);
  toolkit::RestoreArea(tk, 4, 1, 7, 80, saved.data());
}

// The same text again with the window where the last hit left it goes on to the next hit;
// anything else starts a new search, from the window's top line.
void StartOrContinue(Viewer& v, const Str& wanted) {
  SearchState& s = v.search;
  const LineWindow& w = v.window;
  if (!(wanted == s.searchText && w.nextLine == s.lastFoundNextLine)) {
    s.searchText = console::UpperCase(wanted);
    s.searchLine = std::max(w.nextLine - v.view.windowRows, 1);
    s.matchFound = false;
    s.searchWrapped = false;
    s.matchColumn = 0;
  }
  s.searchStartLine = s.searchLine;
}

// The text of the search line: from the index when the scan has passed the line, else the scan
// indexes the next line first and gives its text when that was the search line (as read in a
// UTF-8 document, cleaned in a code page 437 one, whose search cleans it again).
Str TextOfSearchLine(Viewer& v) {
  const SearchState& s = v.search;
  LineWindow& w = v.window;
  if (s.searchLine < w.scanFrontier || w.scanComplete != 0) return ReadLineAt(w, s.searchLine);
  ScanNextLine(w);
  if (w.scanFrontier > s.searchLine) return w.scannedText;
  return ReadLineAt(w, s.searchLine);
}

// On to the next line. Past the last line the search goes on at line 1. Line kMaxLines cannot be
// shown in the window, so the search treats it as lying past the end as well.
void NextSearchLine(Viewer& v) {
  SearchState& s = v.search;
  const LineWindow& w = v.window;
  ++s.searchLine;
  if ((s.searchLine > w.scanFrontier && w.scanComplete != 0) || s.searchLine >= kMaxLines) {
    s.searchWrapped = true;
    s.searchLine = 1;
  }
}

// The longest run of plain ASCII characters (no glyph, no control) in the search text: the part
// of it that a line's bytes must hold for a hit (empty when it has none).
Str AsciiPiece(const Str& wanted) {
  int best = 0, bestLength = 0;
  for (int i = 0; i < wanted.size();) {
    int j = i;
    while (j < wanted.size() && wanted.glyphAt(j) == 0 && wanted.at(j) >= 0x20 &&
           wanted.at(j) < 0x80)
      ++j;
    if (j - i > bestLength) {
      best = i;
      bestLength = j - i;
    }
    i = j + 1;
  }
  return Str(wanted.view().substr(static_cast<size_t>(best), static_cast<size_t>(bestLength)));
}

// Whether a line's bytes tell that it holds no hit: a line without TABs or other controls,
// cleaned as it stands, while every character beyond the code page still gets a glyph of its
// own, whose bytes (a-z folded) do not hold `piece`. In such a line the ASCII characters are the
// only cells of ASCII characters without a glyph, in the same order, and whatever else it holds
// takes cells that no ASCII character of the search text matches; so a run of ASCII in the
// search text stands in the cells only where it stands in the bytes.
bool BytesRuleOut(const Viewer& v, const Str& piece, const Str& line) {
  if (piece.empty() || v.view.cleanOption != 0 ||
      v.tk.pc.glyphs.Count() >= platform::kMaxExtraGlyphs)
    return false;
  for (uint8_t c : line.view())
    if (c < 0x20) return false;
  return console::FindText(1, console::UpperCase(line), piece) == 0;
}

// Whether the search text (folded) stands in the folded cells of a line from index `at` on: a
// plain character of the search text over a plain cell of that character, a character typed
// beyond the code page over a cell of the same glyph. (A cell with a glyph shows a character the
// code page lacks, or one with marks, which no plain character stands for.)
bool MatchesAt(const Str& folded, const Str& cells, int at, const Str& wanted) {
  for (int i = 0; i < wanted.size(); ++i) {
    const uint16_t glyph = wanted.glyphAt(i);
    if (glyph != 0 ? cells.glyphAt(at + i) != glyph
                   : cells.glyphAt(at + i) != 0 || folded.at(at + i) != wanted.at(i))
      return false;
  }
  return true;
}

// The code page text of a line's cells with the plain a-z folded to capitals (a cell with a glyph
// is not the letter its stand-in is), without the glyphs themselves.
Str FoldedCells(const Str& cells) {
  Str folded(cells.view());
  uint8_t* chars = folded.bytes();
  const size_t n = static_cast<size_t>(folded.size());
  const uint16_t* glyphs = cells.glyphs().empty() ? nullptr : cells.glyphs().data();
  for (size_t i = 0; i < n; ++i)
    if (static_cast<uint8_t>(chars[i] - 'a') < 26 && (glyphs == nullptr || glyphs[i] == 0))
      chars[i] = static_cast<uint8_t>(chars[i] - 32);
  return folded;
}

// FindHit for a UTF-8 document, whose cleaned lines hold one character per cell: a hit is where
// the folded cells hold the search text (MatchesAt). Its column and length count cells. The
// search moves on from a place by the code page text, and checks the glyphs where that fits.
bool FindHitByCharacters(Viewer& v) {
  SearchState& s = v.search;
  const Str& wanted = s.searchText;
  const Str plain(wanted.view());
  const Str piece = AsciiPiece(wanted);
  for (;;) {
    if (s.matchColumn == 0) {
      Str line = TextOfSearchLine(v);
      // A line whose bytes rule a hit out is passed by without making its cells.
      if (BytesRuleOut(v, piece, line)) {
        NextSearchLine(v);
        if (s.searchWrapped && s.searchLine > s.searchStartLine && !s.matchFound) return false;
        continue;
      }
      CleanWindowLine(v.window, line, s.searchLine);
      s.searchLineText = std::move(line);
    }
    const Str folded = FoldedCells(s.searchLineText);
    int at = console::FindText(s.matchColumn + 1, folded, plain);
    while (at != 0 && !MatchesAt(folded, s.searchLineText, at - 1, wanted))
      at = at < folded.size() ? console::FindText(at + 1, folded, plain) : 0;
    s.matchColumn = at;
    if (s.matchColumn != 0) return true;
    NextSearchLine(v);
    if (s.searchWrapped && s.searchLine > s.searchStartLine && !s.matchFound) return false;
  }
}

// Looks for the search text from where the search stands, line by line, wrapping round at the
// end. True at a hit (searchLine, matchColumn); false when the search came round past its start
// without any hit.
bool FindHit(Viewer& v) {
  SearchState& s = v.search;
  if (v.window.encoding == platform::TextEncoding::kUtf8) return FindHitByCharacters(v);
  // A code page 437 document holds no character beyond the code page: a search text typed with
  // one is found nowhere (its stand-in is not the character).
  if (!s.searchText.glyphs().empty()) return false;
  for (;;) {
    if (s.matchColumn == 0) s.searchLineText = TextOfSearchLine(v);
    s.searchLineText = console::UpperCase(s.searchLineText);
    CleanLine(s.searchLineText, v.view.cleanOption);
    s.matchColumn = console::FindText(s.matchColumn + 1, s.searchLineText, s.searchText);
    if (s.matchColumn != 0) return true;
    NextSearchLine(v);
    if (s.searchWrapped && s.searchLine > s.searchStartLine && !s.matchFound) return false;
  }
}

// Brings the hit's line into the window (the second row, or the last row at the end of the
// document) when it is not shown, scrolls sideways when the hit would not fit, redraws the
// window and highlights the hit.
void ShowHit(Viewer& v) {
  SearchState& s = v.search;
  ViewState& view = v.view;
  LineWindow& w = v.window;
  const int rows = view.windowRows;
  s.matchFound = true;
  if (s.searchLine < w.nextLine - rows || s.searchLine > w.nextLine - 1) {
    if (toolkit::FileAtEnd(v.tk, w.docHandle) != 0)
      w.nextLine = s.searchLine + 1;
    else
      w.nextLine = std::max(s.searchLine - 1, 1);
    FillWindow(w);
  }
  const int top = std::max(w.nextLine - rows, 1);
  const int row = s.searchLine - top + 1;
  if (view.firstColumn >= s.matchColumn) view.firstColumn = 1;
  int column = s.matchColumn - view.firstColumn + 1;
  const int length = console::LengthOf(s.searchText);
  if (column > view.windowWidth - length) {
    view.firstColumn = s.matchColumn - view.windowWidth / 2;
    column = view.windowWidth / 2 + 1;
  }
  RedrawWindow(v);
  // The highlight stays inside the text area.
  if (row >= 1 && row <= rows) {
    const int last = std::min(column + length - 1, view.windowWidth);
    toolkit::PaintArea(v.tk, view.frameTop + row, view.frameLeft + column, view.frameTop + row,
                       view.frameLeft + last, kDialogAttr);
  }
  s.lastFoundNextLine = w.nextLine;
}

}  // namespace

bool SearchDocument(Viewer& v) {
  Str editText;
  int editLength = 0;
  RunDialog(v, editText, editLength);
  if (v.search.editKey == kEscapeCode || editLength == 0) return false;
  StartOrContinue(v, console::LeftText(editText, editLength));
  if (!FindHit(v)) {
    ShowNotFound(v);
    return false;
  }
  ShowHit(v);
  return true;
}

}  // namespace manual::viewer
