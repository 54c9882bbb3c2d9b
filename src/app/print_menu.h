// The print menu: the choice between printing the complete manual, the order form, or going back
// to the document.
#pragma once

namespace manual::app {

struct Program;

// Shows the menu, waits for 1, 2, 3 or Escape, runs the print job for 1 or 2, and returns.
void PrintMenu(Program& p);

}  // namespace manual::app
