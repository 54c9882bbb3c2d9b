#include "viewer/line_window.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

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

// Records lineStart(n + 1) after line n was read with rawLength bytes: 2 more for its CR LF.
// Nothing is written beyond the last entry of the index.
void RecordNextStart(LineWindow& w, int n, int rawLength) {
  if (n < 1 || n >= kMaxLines || n + 1 >= static_cast<int>(w.lineStart.size())) return;
  w.lineStart[static_cast<size_t>(n) + 1] = LineStartOf(w, n) + rawLength + 2;
}

// Positions the file at the start of line n (a far position when its start is not known).
void SeekLine(LineWindow& w, int n) {
  SeekFile(w.tk, w.docHandle, LineStartOf(w, n) - 1);
}

// Positions the file at the line below the window when that line's start is known, so that an end
// test speaks of the window wherever the scan or a search read last.
void PositionBelowWindow(LineWindow& w) {
  if (LineStartOf(w, w.nextLine) != 0) SeekLine(w, w.nextLine);
}

Str& Slot(LineWindow& w, int slot) {
  return w.windowLines[static_cast<size_t>(slot)];
}

// Finds what the document just opened is written in; the file is at its start afterwards.
void DetectDocumentEncoding(LineWindow& w) {
  bool whole = false;
  // Not cleared first: only the bytes read are looked at.
  const auto start = std::make_unique_for_overwrite<char[]>(platform::kEncodingSample);
  const size_t got =
      toolkit::ReadFileStart(w.tk, w.docHandle, start.get(), platform::kEncodingSample, whole);
  const platform::EncodingGuess guess =
      platform::DetectEncoding(std::string_view(start.get(), got), whole);
  w.encoding = guess.encoding;
  w.markLength = static_cast<int16_t>(guess.markLength);
}

void Widen(LineWindow& w, const Str& cleaned) {
  w.widestLine = MaxOf(w.widestLine, TextLength(cleaned));
}

// Makes sure the arrays match the window's rows.
void FitArrays(LineWindow& w) {
  if (w.windowRows < 1) w.windowRows = 1;
  if (w.windowLines.size() != static_cast<size_t>(w.windowRows) + 1)
    w.windowLines.resize(static_cast<size_t>(w.windowRows) + 1);
  if (w.lineStart.size() != static_cast<size_t>(kMaxLines) + 1)
    w.lineStart.assign(static_cast<size_t>(kMaxLines) + 1, 0);
}

}  // namespace

void CleanWindowLine(LineWindow& w, Str& text, int n) {
  if (w.encoding == platform::TextEncoding::kUtf8)
    CleanUtf8Line(text, w.cleanOption, n == 1 && w.markLength > 0, w.tk.pc.glyphs);
  else
    CleanLine(text, w.cleanOption);
}

int32_t LineStartOf(const LineWindow& w, int n) {
  if (n < 1 || n > kMaxLines || n >= static_cast<int>(w.lineStart.size())) return 0;
  return w.lineStart[static_cast<size_t>(n)];
}

void InitWindow(LineWindow& w, int windowRows, int cleanOption) {
  w.windowRows = static_cast<int16_t>(std::max(windowRows, 1));
  w.cleanOption = static_cast<int16_t>(cleanOption);
  w.windowLines.clear();
  w.windowLines.resize(static_cast<size_t>(w.windowRows) + 1);
  w.lineStart.assign(static_cast<size_t>(kMaxLines) + 1, 0);
  w.scanComplete = 0;
  w.readBuffer = console::SpaceText(kReadBufferLength);
}

void ReleaseWindow(LineWindow& w) {
  std::vector<Str>().swap(w.windowLines);
  std::vector<int32_t>().swap(w.lineStart);
  w.scannedText.clear();
  w.readBuffer.clear();
}

void LowMemoryCheck(LineWindow& w) {
  if (console::FreeStringSpace(w.tk.con) < kLowMemoryLimit) {
    toolkit::SetFileError(w.tk, console::err::kOutOfStringSpace);
    throw LowMemoryExit();
  }
}

void ContinueLine(LineWindow& w, Str& text) {
  while (FileError(w.tk) == kLineGoesOn) {
    LowMemoryCheck(w);
    text.append(ReadFileLine(w.tk, w.docHandle, w.readBuffer).view());
  }
}

void JoinLine(LineWindow& w, Str& text) {
  LowMemoryCheck(w);
  text.append(ReadFileLine(w.tk, w.docHandle, w.readBuffer).view());
  ContinueLine(w, text);
}

Str ReadLineAt(LineWindow& w, int n) {
  SeekLine(w, n);
  Str text = ReadFileLine(w.tk, w.docHandle, w.readBuffer);
  ContinueLine(w, text);
  return text;
}

void ReadWindowLine(LineWindow& w, int slot) {
  Str& text = Slot(w, slot);
  text.clear();
  JoinLine(w, text);
  w.scanFrontier = MaxOf(w.scanFrontier, static_cast<int16_t>(slot));
}

namespace {
// Reads `line` into window slot `slot` from where the file stands, records where the next line
// starts, cleans the text and, when asked, lets it widen widestLine.
void ReadIndexedLine(LineWindow& w, int line, int slot, bool widen) {
  ReadWindowLine(w, slot);
  RecordNextStart(w, line, TextLength(Slot(w, slot)));
  CleanWindowLine(w, Slot(w, slot), line);
  if (widen) Widen(w, Slot(w, slot));
}
}  // namespace

int16_t OpenWindow(LineWindow& w, const Str& fileName) {
  FitArrays(w);
  if (w.readBuffer.empty()) w.readBuffer = console::SpaceText(kReadBufferLength);
  toolkit::OpenFile(w.tk, fileName, w.docHandle);
  if (toolkit::FileErrorFlag(w.tk) == toolkit::kFileTrue) return toolkit::kFileFalse;
  DetectDocumentEncoding(w);
  const int rows = w.windowRows;
  w.widestLine = 0;
  w.nextLine = 1;
  w.lineStart[1] = 1;
  // Each test looks at the state the previous line's last read left.
  while (w.nextLine <= rows && toolkit::FileErrorFlag(w.tk) == toolkit::kFileFalse) {
    ReadIndexedLine(w, w.nextLine, w.nextLine, true);
    ++w.nextLine;
  }
  w.scanFrontier = w.nextLine;
  return toolkit::kFileTrue;
}

void ScanNextLine(LineWindow& w) {
  // The end is tested at the frontier, not wherever the window's last read left the file.
  if (w.scanFrontier < kMaxLines) SeekLine(w, w.scanFrontier);
  int16_t atEnd = FileAtEnd(w.tk, w.docHandle);
  if (w.scanFrontier < kMaxLines && atEnd == toolkit::kFileFalse) {
    // FileAtEnd left the file at the frontier's start.
    w.scannedText.clear();
    JoinLine(w, w.scannedText);
    RecordNextStart(w, w.scanFrontier, TextLength(w.scannedText));
    if (w.encoding == platform::TextEncoding::kUtf8) {
      // Only the width counts here: the cells are made when the line is shown or searched.
      const size_t cells = platform::LineCellCount(w.scannedText.view(), kCleanTabWidth,
                                                   w.scanFrontier == 1 && w.markLength > 0);
      w.widestLine = MaxOf(w.widestLine, static_cast<int16_t>(std::min<size_t>(cells, 32767)));
    } else {
      CleanWindowLine(w, w.scannedText, w.scanFrontier);
      Widen(w, w.scannedText);
    }
    ++w.scanFrontier;
  } else {
    w.scanComplete = toolkit::kFileTrue;
    SeekLine(w, w.nextLine);
  }
}

void ScanStep(LineWindow& w) {
  if (w.scanComplete == 0) ScanNextLine(w);
}

void FillWindow(LineWindow& w) {
  const int rows = w.windowRows;
  w.nextLine = static_cast<int16_t>(std::clamp<int>(w.nextLine, 1, kMaxLines + 1));
  for (int slot = 1; slot <= rows; ++slot) {
    int16_t atEnd = FileAtEnd(w.tk, w.docHandle);
    if (w.nextLine >= kMaxLines || atEnd != toolkit::kFileFalse) break;
    SeekLine(w, w.nextLine);
    ReadIndexedLine(w, w.nextLine, slot, true);
    ++w.nextLine;
  }
  int16_t atEnd = FileAtEnd(w.tk, w.docHandle);
  if (w.nextLine >= kMaxLines || atEnd == toolkit::kFileTrue) {
    // Back up so that the window ends with the last line read.
    w.nextLine = static_cast<int16_t>(std::max(w.nextLine - rows, 1));
    for (int slot = 1; slot <= rows; ++slot) {
      // This pass leaves widestLine as it is.
      SeekLine(w, w.nextLine);
      ReadIndexedLine(w, w.nextLine, slot, false);
      ++w.nextLine;
    }
  }
}

void LineDown(LineWindow& w) {
  const int rows = w.windowRows;
  if (w.nextLine < kMaxLines) PositionBelowWindow(w);
  int16_t atEnd = FileAtEnd(w.tk, w.docHandle);
  if (w.nextLine < kMaxLines && atEnd == toolkit::kFileFalse) {
    const int line = w.nextLine;
    toolkit::RotateLinesUp(&Slot(w, 1), rows - 1);
    SeekLine(w, line);
    w.scanFrontier = MaxOf(w.scanFrontier, static_cast<int16_t>(line));
    ReadIndexedLine(w, line, rows, true);
    ++w.nextLine;
  }
}

void LineUp(LineWindow& w) {
  const int rows = w.windowRows;
  if (w.nextLine - rows > 1) {
    --w.nextLine;
    Str u = ReadLineAt(w, w.nextLine - rows);
    CleanWindowLine(w, u, w.nextLine - rows);
    Widen(w, u);
    RotateLinesDown(&Slot(w, 1), u, rows - 1);
  }
}

void PageDown(LineWindow& w) {
  PositionBelowWindow(w);
  if (FileAtEnd(w.tk, w.docHandle) == toolkit::kFileFalse) FillWindow(w);
}

void PageUp(LineWindow& w) {
  const int rows = w.windowRows;
  w.nextLine = static_cast<int16_t>(w.nextLine - rows);
  if (w.nextLine - rows < 1) w.nextLine = static_cast<int16_t>(rows + 1);
  SeekLine(w, w.nextLine - rows);
  for (int slot = 1; slot <= rows; ++slot) {
    if (FileAtEnd(w.tk, w.docHandle) == toolkit::kFileTrue) break;
    ReadWindowLine(w, slot);
    CleanWindowLine(w, Slot(w, slot), w.nextLine - rows - 1 + slot);
    Widen(w, Slot(w, slot));
  }
}

void GoTop(LineWindow& w) {
  const int rows = w.windowRows;
  w.nextLine = static_cast<int16_t>(rows + 1);
  SeekLine(w, 1);
  for (int slot = 1; slot <= rows; ++slot) {
    if (FileAtEnd(w.tk, w.docHandle) == toolkit::kFileTrue) break;
    ReadWindowLine(w, slot);
    CleanWindowLine(w, Slot(w, slot), slot);
  }
}

void GoBottom(LineWindow& w) {
  const int rows = w.windowRows;
  while (w.scanComplete == 0) ScanNextLine(w);
  w.nextLine = MaxOf(static_cast<int16_t>(w.scanFrontier - rows), 1);
  for (int slot = 1; slot <= rows; ++slot) {
    SeekLine(w, w.nextLine);
    ReadWindowLine(w, slot);
    CleanWindowLine(w, Slot(w, slot), w.nextLine);
    ++w.nextLine;
  }
}

void RotateLinesDown(Str* first, Str& text, int count) {
  if (count < 1) return;
  for (int i = count; i >= 1; --i) first[i].swap(first[i - 1]);
  first[0].swap(text);
}

}  // namespace manual::viewer
