// Printer and speaker services: the PrinterChannel, which counts the columns of the printed line
// and breaks lines at PrinterWidth, and the tones of the speaker. A printer that reports anything
// but ready raises a ServiceError.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

// One character of a text the channel sends: its bytes, and the columns it takes. In code page 437
// text every character is one byte under StepPrinterColumn's rule (width -1), as is every ASCII
// byte of a UTF-8 text. Beyond ASCII a UTF-8 text counts as the screen shows it: a character
// takes its cells (2 for a wide one, 0 for a combining mark but for one that starts the printed
// line and goes on a space), a hidden character one (its stand-in), a byte that is no valid
// sequence one (its code page glyph), and a byte-order mark at the start of a printed line none.
struct PrinterCharacter {
  int length = 1;
  int width = -1;
};
PrinterCharacter PrinterCharacterAt(std::string_view text, int i, platform::TextEncoding encoding,
                                    int column);
// The column rule for a character of `width` columns (PrinterCharacterAt) at a column. A
// character two columns wide that does not fit in the columns left starts the next printed line:
// the channel sends the line end first (`lineEndBefore`) and the character lands in column 1.
struct CharacterStep {
  PrinterStep step;
  bool lineEndBefore = false;
};
CharacterStep StepPrinterCharacter(int column, int width);

// Where the printed line that begins at text[from] ends, the channel's count standing at
// `column`: just past the character with which the printer goes on to a new printed line (the
// one that fills column PrinterWidth, a CR, a LF), or at the end of the text when the rest of it
// stays on that line. Sending text[from, end) with PrinterText therefore takes exactly one
// printed line, and the printer stands at the start of the next one when `paperMoves`. The text
// is counted in characters of `encoding`, and a line never ends inside a character's bytes: when
// a wide character does not fit, the printed line ends before it (`endsShort`), and
// text[from, end) goes with PrinterLine, whose line end moves the paper.
struct PrintedLine {
  int end = 0;
  bool paperMoves = false;
  bool endsShort = false;
};
PrintedLine NextPrintedLine(const Str& text, int from, int column,
                            platform::TextEncoding encoding = platform::TextEncoding::kCp437);

// The ErrorNumber a printer condition raises; 0 for a ready printer.
ErrorNumber PrinterError(platform::PrinterCondition condition);

// Sends text without a line end. The column count lives in Console::printerColumn.
void PrinterText(Console& c, const Str& text);
// PrinterText, then one line end (CR LF).
void PrinterLine(Console& c, const Str& text);
// Pads with spaces so that the next character lands in `column` (1-based) of the printed line.
void PrinterTab(Console& c, int column);
// Starts a printing pass of the document called `title` (the printed file's name), written in
// `encoding`: the channel counts its characters so, and the printer is told.
void StartPrinterPass(Console& c, const Str& title,
                      platform::TextEncoding encoding = platform::TextEncoding::kCp437);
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
