// The print job: reads a whole text file and sends it to the printer with four leading blank
// lines and a page-number block after every LinesPerPage document lines, stops on Q, and recovers
// from paper and printer faults by printing the document again.
#pragma once

#include "console/str.h"

namespace manual::app {

struct Program;

constexpr int kMaxPrintLines = 700;  // MaxPrintLines: the table's first size, in lines
constexpr int kLinesPerPage = 58;    // LinesPerPage: document lines on one page
constexpr int kPageNumberColumn = 38;

// PrintStatusLine: the 80 characters shown on screen row 25 while a document prints.
console::Str PrintStatusLine();

// Prints printFile. Returns when the last line has been sent, when Q was pressed, or when an
// error other than a paper or printer fault ended the job. An error raised while the job's own
// handler runs leaves through the caller.
void PrintDocument(Program& p, const console::Str& printFile);

}  // namespace manual::app
