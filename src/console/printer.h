// Printer and speaker services: the PrinterChannel, which counts the columns of the printed line
// and breaks lines at PrinterWidth, and the tones of the speaker. A printer that reports anything
// but ready raises a ServiceError.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/console.h"
#include "console/str.h"
#include "platform/printer_port.h"

namespace manual::console {

constexpr int kPrinterWidth = 80;  // PrinterWidth: columns of a printed line

// The column rule of the channel for one character sent while the count stands at a column.
struct PrinterStep {
  int column = 0;           // the count once the character itself is sent
  bool lineEnd = false;     // then the channel sends CR LF (for a CR, in its place): the count is 0
  bool paperMoves = false;  // the printer goes on to a new printed line: a line end or a LF
};
PrinterStep StepPrinterColumn(int column, uint8_t ch);

// Where the printed line that begins at text[from] ends, the channel's count standing at
// `column`: just past the character with which the printer goes on to a new printed line (the
// one that fills column PrinterWidth, a CR, a LF), or at the end of the text when the rest of it
// stays on that line. Sending text[from, end) with PrinterText therefore takes exactly one
// printed line, and the printer stands at the start of the next one when `paperMoves`.
struct PrintedLine {
  int end = 0;
  bool paperMoves = false;
};
PrintedLine NextPrintedLine(const Str& text, int from, int column);

// The ErrorNumber a printer condition raises; 0 for a ready printer.
ErrorNumber PrinterError(platform::PrinterCondition condition);

// Sends text without a line end. The column count lives in Console::printerColumn.
void PrinterText(Console& c, const Str& text);
// PrinterText, then one line end (CR LF).
void PrinterLine(Console& c, const Str& text);
// Pads with spaces so that the next character lands in `column` (1-based) of the printed line.
void PrinterTab(Console& c, int column);
// Starts a printing pass of the document called `title` (the printed file's name).
void StartPrinterPass(Console& c, const Str& title);
// The layout's page ends after the line just printed: on a printer that forms its own sheets,
// the next line starts a new sheet. Sends nothing.
void EndPrinterSheet(Console& c);
// Ends the current printing pass: what has been sent is handed on to the printer as one job.
// Raises the printer's error when it cannot be.
void EndPrinterPass(Console& c);
// Breaks the current printing pass off: the printer drops what it holds of it, so that nothing
// more of it is printed.
void CancelPrinterPass(Console& c);
// In plain words, why the printer failed last; empty when there is nothing to add.
std::string PrinterProblem(Console& c);
// While the printer keeps the program waiting, `stillWanted` is called about ten times a
// second; when it returns false the printer stops waiting and the printer operation raises 24.
// An empty function waits to the printer's own time limit.
void SetPrinterWait(Console& c, std::function<bool()> stillWanted);

// Sounds hz hertz for ticks clock ticks (18.2 a second).
void Sound(Console& c, int hz, double ticks);

}  // namespace manual::console
