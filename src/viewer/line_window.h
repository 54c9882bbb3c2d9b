// The line window: the document lines the viewer shows, the index of the byte position of each
// line, the background scan that extends the index one line at a time, and the moves of the
// window. Only the window's lines, the scanned line and one line in hand are held; lines are read
// from the file again on every move.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "console/str.h"
#include "platform/document_text.h"
#include "toolkit/file_access.h"
#include "toolkit/toolkit.h"

namespace manual::viewer {

// Thrown when free string space is below kLowMemoryLimit before a piece of a line is read, after
// FileErrorState was set to 14. The running operation stops where it is; ViewDocument catches it
// and returns at once.
class LowMemoryExit : public std::runtime_error {
 public:
  LowMemoryExit() : std::runtime_error("free string space below the line window's limit") {}
};

// Entries of the line index (lineStart); line kMaxLines - 1 (779) is the last line the window
// shows.
constexpr int16_t kMaxLines = 780;
// Free string space needed before each piece of a line is read.
constexpr int32_t kLowMemoryLimit = 2048;
// Bytes read per piece of a line.
constexpr int kReadBufferLength = 82;

struct LineWindow {
  explicit LineWindow(toolkit::Toolkit& toolkit, int rows = 22)
      : tk(toolkit),
        windowRows(static_cast<int16_t>(rows)),
        windowLines(static_cast<size_t>(rows) + 1),
        lineStart(kMaxLines + 1, 0) {}
  LineWindow(const LineWindow&) = delete;
  LineWindow& operator=(const LineWindow&) = delete;

  toolkit::Toolkit& tk;
  int16_t windowRows;       // R: rows of the window
  int16_t cleanOption = 0;  // strip flag handed to CleanLine

  // Slot k (1 to R) holds the cleaned text of document line nextLine - R - 1 + k; slot 0 is unused.
  std::vector<console::Str> windowLines;
  // lineStart[n] (n from 1 to kMaxLines) = 1 + byte offset of line n; 0 when never computed.
  // Element 0 is unused.
  std::vector<int32_t> lineStart;
  int16_t nextLine = 1;      // the line just below the window
  int16_t scanFrontier = 1;  // the first line the scan has not indexed; its start is known
  int16_t scanComplete = 0;  // -1 once the scan found the end or the index is full
  int16_t widestLine = 0;    // greatest cleaned length met so far
  // The line the scan indexed last: cleaned in a code page 437 document, as read in a UTF-8 one
  // (the scan counts its cells without making them).
  console::Str scannedText;
  toolkit::FileHandle docHandle = -1;
  // What the document is written in, found when it is opened, and the length of the byte-order
  // mark its first line starts with.
  platform::TextEncoding encoding = platform::TextEncoding::kCp437;
  int16_t markLength = 0;
  console::Str readBuffer;  // kReadBufferLength spaces: its length is the size of each read
};

// Prepares the state for a new view of windowRows rows whose lines are cleaned with cleanOption:
// windowLines anew with R + 1 empty slots, lineStart all 0, scanComplete 0, readBuffer 82
// spaces. The document is not touched.
void InitWindow(LineWindow& w, int windowRows, int cleanOption);
// Empties the window's strings and releases its arrays (the end of a view). Does not close the
// document.
void ReleaseWindow(LineWindow& w);

// Opens the document and fills the window from line 1, with the rows and clean option the state
// holds (set by InitWindow). -1 when the document was opened, 0 when opening failed (FileError
// tells why; nothing is read).
int16_t OpenWindow(LineWindow& w, const console::Str& fileName);

// Cleans the raw text of document line n as the document's encoding asks: CleanLine for code page
// 437, CleanUtf8Line (the mark dropped from line 1) for UTF-8.
void CleanWindowLine(LineWindow& w, console::Str& text, int n);

// lineStart(n); 0 for an entry never computed and for a number outside 1 to kMaxLines.
int32_t LineStartOf(const LineWindow& w, int n);

// The low-memory check made before each piece of a line is read: below kLowMemoryLimit bytes of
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

// windowLines(slot) = the joined (raw) line at the file position; scanFrontier is raised to slot
// when it is below.
void ReadWindowLine(LineWindow& w, int slot);
// Indexes the line at scanFrontier, or marks the scan complete when nothing follows it (or the
// index is full). The end is tested at the frontier itself, so moves of the window between two
// scan steps cannot end the scan early.
void ScanNextLine(LineWindow& w);
// One step of the background scan: ScanNextLine while the scan is not complete.
void ScanStep(LineWindow& w);
// Shows the R lines from nextLine on, or, when the document or the index ends first, the R lines
// that end with the last line read. nextLine above kMaxLines + 1 counts as kMaxLines + 1 and below
// 1 as 1. Entered with nextLine = kMaxLines + 1 (781) it shows lines 759 to 780 with nextLine 781,
// and no lineStart entry beyond kMaxLines is written.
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
