// Printer and speaker services: the PrinterChannel, which counts the columns of the printed line
// and breaks lines at PrinterWidth, and the tones of the speaker. A printer that reports anything
// but ready raises a ServiceError.
#pragma once

#include "console/console.h"
#include "console/str.h"
#include "platform/printer_port.h"

namespace manual::console {

constexpr int kPrinterWidth = 80;  // PrinterWidth: columns of a printed line

// The ErrorNumber a printer condition raises; 0 for a ready printer.
ErrorNumber PrinterError(platform::PrinterCondition condition);

// Sends text without a line end. The column count lives in Console::printerColumn.
void PrinterText(Console& c, const Str& text);
// PrinterText, then one line end (CR LF).
void PrinterLine(Console& c, const Str& text);
// Pads with spaces so that the next character lands in `column` (1-based) of the printed line.
void PrinterTab(Console& c, int column);
// Ends the current printing pass: what has been sent is handed on to the printer as one job.
void EndPrinterPass(Console& c);

// Sounds hz hertz for ticks clock ticks (18.2 a second).
void Sound(Console& c, int hz, double ticks);

}  // namespace manual::console
