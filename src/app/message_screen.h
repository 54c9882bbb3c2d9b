// The layout of the program's message screens (the error screen, the print job's missing-file
// and nothing-printed screens): up to three message lines on rows 10 to 12 and a key line on row
// 14, all from column 12, printed through the console in its current colours.
#pragma once

#include "console/console.h"
#include "console/str.h"

namespace manual::app {

// The key lines that end a message screen.
inline constexpr const char* kKeyToEnd = "               PRESS ANY KEY TO END                  ";
inline constexpr const char* kKeyToContinue = "             PRESS ANY KEY TO CONTINUE             ";

// Prints message line `line` (1 to 3) of a message screen.
void PrintMessageLine(console::Console& c, int line, const console::Str& text);
// Prints the key line of a message screen.
void PrintKeyLine(console::Console& c, const console::Str& text);

}  // namespace manual::app
