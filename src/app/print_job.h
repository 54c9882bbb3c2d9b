// The print job: reads a whole text file and sends it to the printer with four leading blank
// lines and a page-number block after every LinesPerPage printed lines (a line the printer
// channel continues past column 80 takes more than one), stops on Q, and recovers from paper and
// printer faults by printing the document again, numbered afresh.
#pragma once

#include "console/str.h"

namespace manual::app {

struct Program;

constexpr int kMaxPrintLines = 700;  // MaxPrintLines: the table's first size, in lines
constexpr int kLinesPerPage = 58;    // LinesPerPage: printed lines of the document on one page
constexpr int kPageNumberColumn = 38;

// PrintStatusLine: the 80 characters shown on screen row 25 while a document prints.
console::Str PrintStatusLine();

// PageLabel: the number of a page block, at least two digits (01 to 09, then 10, 11, ...).
console::Str PageLabel(int pageNumber);

// Prints printFile. Returns when the last line has been sent, when Q was pressed, or when an
// error other than a paper or printer fault ended the job. An error raised while the job's own
// handler runs leaves through the caller.
void PrintDocument(Program& p, const console::Str& printFile);

}  // namespace manual::app
