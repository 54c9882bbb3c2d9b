// The line window: the document lines the viewer shows, the index of the byte position of each
// line, the background scan that extends the index one line at a time, and the moves of the
// window. Only the window's lines, the scanned line and one line in hand are held; lines are read
// from the file again on every move.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "console/str.h"
#include "toolkit/file_access.h"
#include "toolkit/toolkit.h"

namespace manual::viewer {

// Thrown when free string space is below LowMemoryLimit before a piece of a line is read, after
// FileErrorState was set to 14. The running operation stops where it is; ViewDocument catches it
// and returns at once.
class LowMemoryExit : public std::runtime_error {
 public:
  LowMemoryExit() : std::runtime_error("free string space below the line window's limit") {}
};

// Entries of the line index; line MaxLines - 1 (779) is the last line the window shows.
constexpr int16_t kMaxLines = 780;

struct LineWindow {
  static constexpr int16_t MaxLines =
      kMaxLines;  // entries of LineStart; line 779 is the last shown
  static constexpr int32_t LowMemoryLimit = 2048;  // free string space needed before each piece
  static constexpr int ReadBufferLength = 82;      // bytes read per piece

  explicit LineWindow(toolkit::Toolkit& toolkit, int windowRows = 22)
      : tk(toolkit),
        WindowRows(static_cast<int16_t>(windowRows)),
        WindowLines(static_cast<size_t>(windowRows) + 1),
        LineStart(MaxLines + 1, 0) {}
  LineWindow(const LineWindow&) = delete;
  LineWindow& operator=(const LineWindow&) = delete;

  toolkit::Toolkit& tk;
  int16_t WindowRows;       // R: rows of the window
  int16_t CleanOption = 0;  // strip flag handed to CleanLine

  // Slot k (1 to R) holds the cleaned text of document line NextLine - R - 1 + k; slot 0 is unused.
  std::vector<console::Str> WindowLines;
  // LineStart[n] (n from 1 to MaxLines) = 1 + byte offset of line n; 0 when never computed.
  // Element 0 is unused.
  std::vector<int32_t> LineStart;
  int16_t NextLine = 1;      // the line just below the window
  int16_t ScanFrontier = 1;  // the first line the scan has not indexed; its start is known
  int16_t ScanComplete = 0;  // -1 once the scan found the end or the index is full
  int16_t WidestLine = 0;    // greatest cleaned length met so far
  int16_t TargetSlot = 1;    // the slot ReadWindowLine fills
  console::Str ScannedText;  // cleaned text of the line the scan indexed last
  toolkit::FileHandle DocHandle = -1;
  console::Str ReadBuffer;  // ReadBufferLength spaces: its length is the size of each read
};

// Prepares the state for a new view of windowRows rows whose lines are cleaned with cleanOption:
// WindowLines anew with R + 1 empty slots, LineStart all 0, ScanComplete 0, ReadBuffer 82
// spaces. The document is not touched.
void InitWindow(LineWindow& w, int windowRows, int cleanOption);
// Empties the window's strings and releases its arrays (the end of a view). Does not close the
// document.
void ReleaseWindow(LineWindow& w);

// Opens the document and fills the window from line 1. -1 when the document was opened, 0 when
// opening failed (FileErrorState tells why; nothing is read).
int16_t OpenWindow(LineWindow& w, const console::Str& fileName, int windowRows, int cleanOption);
// The same with the rows and clean option the state holds (set by InitWindow).
int16_t OpenWindow(LineWindow& w, const console::Str& fileName);

// LineStart(n); 0 for an entry never computed and for a number outside 1 to MaxLines.
int32_t LineStartOf(const LineWindow& w, int n);

// The low-memory check made before each piece of a line is read: below LowMemoryLimit bytes of
// free string space, SetFileError(14) and throw LowMemoryExit.
void LowMemoryCheck(LineWindow& w);
// Appends a whole line to text: the check, then a piece, again and again while FileError is 83.
void JoinLine(LineWindow& w, console::Str& text);
// Appends the rest of a line whose first piece is in text already: while FileError is 83, the
// check, then the next piece.
void ContinueLine(LineWindow& w, console::Str& text);
// Line n read whole from its start in the index: the first piece without the check, the rest
// as ContinueLine joins them. The text comes back raw (not cleaned).
console::Str ReadLineAt(LineWindow& w, int n);

// WindowLines(TargetSlot) = the joined (raw) line at the file position; ScanFrontier is raised to
// TargetSlot when it is below.
void ReadWindowLine(LineWindow& w);
// Indexes the line at ScanFrontier, or marks the scan complete when nothing follows it (or the
// index is full). The end is tested at the frontier itself, so moves of the window between two
// scan steps cannot end the scan early.
void ScanNextLine(LineWindow& w);
// One step of the background scan: ScanNextLine while the scan is not complete.
void ScanStep(LineWindow& w);
// Shows the R lines from NextLine on, or, when the document or the index ends first, the R lines
// that end with the last line read. NextLine above MaxLines + 1 counts as MaxLines + 1 and below 1
// as 1. Entered with NextLine = MaxLines + 1 (781) it shows lines 759 to 780 with NextLine 781,
// and no LineStart entry beyond MaxLines is written.
void FillWindow(LineWindow& w);
// The moves of the keys Down, Up, PgDn, PgUp, Home and End. Down and PgDn test for the end at the
// line below the window.
void LineDown(LineWindow& w);
void LineUp(LineWindow& w);
void PageDown(LineWindow& w);
void PageUp(LineWindow& w);
void GoTop(LineWindow& w);
void GoBottom(LineWindow& w);

// The mirror of RotateLinesUp: the strings in first[0] to first[count - 1] move one slot on, text
// becomes first[0], and the string that was in first[count] comes back in text. Strings are
// exchanged, never copied; a count below 1 does nothing.
void RotateLinesDown(console::Str* first, console::Str& text, int count);

}  // namespace manual::viewer
