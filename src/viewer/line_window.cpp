#include "viewer/line_window.h"

#include <algorithm>

#include "console/console.h"
#include "toolkit/text_output.h"
#include "viewer/line_clean.h"

namespace manual::viewer {

using console::Str;
using toolkit::FileAtEnd;
using toolkit::FileError;
using toolkit::ReadFileLine;
using toolkit::SeekFile;

namespace {

using console::err::kLineGoesOn;

// Records LineStart(n + 1) after line n was read with rawLength bytes: 2 more for its CR LF.
// Nothing is written beyond the last entry of the index.
void RecordNextStart(LineWindow& w, int n, int rawLength) {
  if (n < 1 || n >= LineWindow::MaxLines || n + 1 >= static_cast<int>(w.LineStart.size())) return;
  w.LineStart[static_cast<size_t>(n) + 1] = LineStartOf(w, n) + rawLength + 2;
}

// Positions the file at the start of line n (a far position when its start is not known).
void SeekLine(LineWindow& w, int n) {
  SeekFile(w.tk, w.DocHandle, LineStartOf(w, n) - 1);
}

// Positions the file at the line below the window when that line's start is known, so that an end
// test speaks of the window wherever the scan or a search read last.
void PositionBelowWindow(LineWindow& w) {
  if (LineStartOf(w, w.NextLine) != 0) SeekLine(w, w.NextLine);
}

Str& Slot(LineWindow& w, int slot) {
  return w.WindowLines[static_cast<size_t>(slot)];
}

void Widen(LineWindow& w, const Str& cleaned) {
  w.WidestLine = MaxOf(w.WidestLine, TextLength(cleaned));
}

// Makes sure the arrays match the window's rows.
void FitArrays(LineWindow& w) {
  if (w.WindowRows < 1) w.WindowRows = 1;
  if (w.WindowLines.size() != static_cast<size_t>(w.WindowRows) + 1)
    w.WindowLines.resize(static_cast<size_t>(w.WindowRows) + 1);
  if (w.LineStart.size() != static_cast<size_t>(LineWindow::MaxLines) + 1)
    w.LineStart.assign(static_cast<size_t>(LineWindow::MaxLines) + 1, 0);
}

}  // namespace

int32_t LineStartOf(const LineWindow& w, int n) {
  if (n < 1 || n > LineWindow::MaxLines || n >= static_cast<int>(w.LineStart.size())) return 0;
  return w.LineStart[static_cast<size_t>(n)];
}

void InitWindow(LineWindow& w, int windowRows, int cleanOption) {
  w.WindowRows = static_cast<int16_t>(std::max(windowRows, 1));
  w.CleanOption = static_cast<int16_t>(cleanOption);
  w.WindowLines.clear();
  w.WindowLines.resize(static_cast<size_t>(w.WindowRows) + 1);
  w.LineStart.assign(static_cast<size_t>(LineWindow::MaxLines) + 1, 0);
  w.ScanComplete = 0;
  w.ReadBuffer = console::SpaceText(LineWindow::ReadBufferLength);
}

void ReleaseWindow(LineWindow& w) {
  std::vector<Str>().swap(w.WindowLines);
  std::vector<int32_t>().swap(w.LineStart);
  w.ScannedText.clear();
  w.ReadBuffer.clear();
}

void LowMemoryCheck(LineWindow& w) {
  if (console::FreeStringSpace(w.tk.con) < LineWindow::LowMemoryLimit) {
    toolkit::SetFileError(w.tk, console::err::kOutOfStringSpace);
    throw LowMemoryExit();
  }
}

void ContinueLine(LineWindow& w, Str& text) {
  while (FileError(w.tk) == kLineGoesOn) {
    LowMemoryCheck(w);
    text.append(ReadFileLine(w.tk, w.DocHandle, w.ReadBuffer).view());
  }
}

void JoinLine(LineWindow& w, Str& text) {
  LowMemoryCheck(w);
  text.append(ReadFileLine(w.tk, w.DocHandle, w.ReadBuffer).view());
  ContinueLine(w, text);
}

Str ReadLineAt(LineWindow& w, int n) {
  SeekLine(w, n);
  Str text = ReadFileLine(w.tk, w.DocHandle, w.ReadBuffer);
  ContinueLine(w, text);
  return text;
}

void ReadWindowLine(LineWindow& w) {
  Str& slot = Slot(w, w.TargetSlot);
  slot.clear();
  JoinLine(w, slot);
  w.ScanFrontier = MaxOf(w.ScanFrontier, w.TargetSlot);
}

namespace {
// Reads `line` into window slot `slot` from where the file stands, records where the next line
// starts, cleans the text and, when asked, lets it widen WidestLine.
void ReadIndexedLine(LineWindow& w, int line, int slot, bool widen) {
  w.TargetSlot = static_cast<int16_t>(slot);
  ReadWindowLine(w);
  RecordNextStart(w, line, TextLength(Slot(w, slot)));
  CleanLine(Slot(w, slot), w.CleanOption);
  if (widen) Widen(w, Slot(w, slot));
}
}  // namespace

int16_t OpenWindow(LineWindow& w, const Str& fileName, int windowRows, int cleanOption) {
  w.WindowRows = static_cast<int16_t>(windowRows);
  w.CleanOption = static_cast<int16_t>(cleanOption);
  return OpenWindow(w, fileName);
}

int16_t OpenWindow(LineWindow& w, const Str& fileName) {
  FitArrays(w);
  if (w.ReadBuffer.empty()) w.ReadBuffer = console::SpaceText(LineWindow::ReadBufferLength);
  toolkit::OpenFile(w.tk, fileName, w.DocHandle);
  if (toolkit::FileErrorFlag(w.tk) == toolkit::kFileTrue) return toolkit::kFileFalse;
  const int rows = w.WindowRows;
  w.WidestLine = 0;
  w.NextLine = 1;
  w.LineStart[1] = 1;
  // Each test looks at the state the previous line's last read left.
  while (w.NextLine <= rows && toolkit::FileErrorFlag(w.tk) == toolkit::kFileFalse) {
    ReadIndexedLine(w, w.NextLine, w.NextLine, true);
    ++w.NextLine;
  }
  w.ScanFrontier = w.NextLine;
  return toolkit::kFileTrue;
}

void ScanNextLine(LineWindow& w) {
  // The end is tested at the frontier, not wherever the window's last read left the file.
  if (w.ScanFrontier < LineWindow::MaxLines) SeekLine(w, w.ScanFrontier);
  int16_t atEnd = FileAtEnd(w.tk, w.DocHandle);
  if (w.ScanFrontier < LineWindow::MaxLines && atEnd == toolkit::kFileFalse) {
    // FileAtEnd left the file at the frontier's start.
    w.ScannedText.clear();
    JoinLine(w, w.ScannedText);
    RecordNextStart(w, w.ScanFrontier, TextLength(w.ScannedText));
    CleanLine(w.ScannedText, w.CleanOption);
    Widen(w, w.ScannedText);
    ++w.ScanFrontier;
  } else {
    w.ScanComplete = toolkit::kFileTrue;
    SeekLine(w, w.NextLine);
  }
}

void ScanStep(LineWindow& w) {
  if (w.ScanComplete == 0) ScanNextLine(w);
}

void FillWindow(LineWindow& w) {
  const int rows = w.WindowRows;
  w.NextLine = static_cast<int16_t>(std::clamp<int>(w.NextLine, 1, LineWindow::MaxLines + 1));
  for (int slot = 1; slot <= rows; ++slot) {
    int16_t atEnd = FileAtEnd(w.tk, w.DocHandle);
    if (w.NextLine >= LineWindow::MaxLines || atEnd != toolkit::kFileFalse) break;
    SeekLine(w, w.NextLine);
    ReadIndexedLine(w, w.NextLine, slot, true);
    ++w.NextLine;
  }
  int16_t atEnd = FileAtEnd(w.tk, w.DocHandle);
  if (w.NextLine >= LineWindow::MaxLines || atEnd == toolkit::kFileTrue) {
    // Back up so that the window ends with the last line read.
    w.NextLine = static_cast<int16_t>(std::max(w.NextLine - rows, 1));
    for (int slot = 1; slot <= rows; ++slot) {
      // This pass leaves WidestLine as it is.
      SeekLine(w, w.NextLine);
      ReadIndexedLine(w, w.NextLine, slot, false);
      ++w.NextLine;
    }
  }
}

void LineDown(LineWindow& w) {
  const int rows = w.WindowRows;
  if (w.NextLine < LineWindow::MaxLines) PositionBelowWindow(w);
  int16_t atEnd = FileAtEnd(w.tk, w.DocHandle);
  if (w.NextLine < LineWindow::MaxLines && atEnd == toolkit::kFileFalse) {
    const int line = w.NextLine;
    toolkit::RotateLinesUp(&Slot(w, 1), rows - 1);
    SeekLine(w, line);
    w.ScanFrontier = MaxOf(w.ScanFrontier, static_cast<int16_t>(line));
    ReadIndexedLine(w, line, rows, true);
    ++w.NextLine;
  }
}

void LineUp(LineWindow& w) {
  const int rows = w.WindowRows;
  if (w.NextLine - rows > 1) {
    --w.NextLine;
    Str u = ReadLineAt(w, w.NextLine - rows);
    CleanLine(u, w.CleanOption);
    Widen(w, u);
    RotateLinesDown(&Slot(w, 1), u, rows - 1);
  }
}

void PageDown(LineWindow& w) {
  PositionBelowWindow(w);
  if (FileAtEnd(w.tk, w.DocHandle) == toolkit::kFileFalse) FillWindow(w);
}

void PageUp(LineWindow& w) {
  const int rows = w.WindowRows;
  w.NextLine = static_cast<int16_t>(w.NextLine - rows);
  if (w.NextLine - rows < 1) w.NextLine = static_cast<int16_t>(rows + 1);
  SeekLine(w, w.NextLine - rows);
  for (int slot = 1; slot <= rows; ++slot) {
    if (FileAtEnd(w.tk, w.DocHandle) == toolkit::kFileTrue) break;
    w.TargetSlot = static_cast<int16_t>(slot);
    ReadWindowLine(w);
    CleanLine(Slot(w, slot), w.CleanOption);
    Widen(w, Slot(w, slot));
  }
}

void GoTop(LineWindow& w) {
  const int rows = w.WindowRows;
  w.NextLine = static_cast<int16_t>(rows + 1);
  SeekLine(w, 1);
  for (int slot = 1; slot <= rows; ++slot) {
    if (FileAtEnd(w.tk, w.DocHandle) == toolkit::kFileTrue) break;
    w.TargetSlot = static_cast<int16_t>(slot);
    ReadWindowLine(w);
    CleanLine(Slot(w, slot), w.CleanOption);
  }
}

void GoBottom(LineWindow& w) {
  const int rows = w.WindowRows;
  while (w.ScanComplete == 0) ScanNextLine(w);
  w.NextLine = MaxOf(static_cast<int16_t>(w.ScanFrontier - rows), 1);
  for (int slot = 1; slot <= rows; ++slot) {
    SeekLine(w, w.NextLine);
    w.TargetSlot = static_cast<int16_t>(slot);
    ReadWindowLine(w);
    CleanLine(Slot(w, slot), w.CleanOption);
    ++w.NextLine;
  }
}

void RotateLinesDown(Str* first, Str& text, int count) {
  if (count < 1) return;
  for (int i = count; i >= 1; --i) first[i].swap(first[i - 1]);
  first[0].swap(text);
}

}  // namespace manual::viewer
