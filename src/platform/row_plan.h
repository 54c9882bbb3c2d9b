// The rows of the PC screen that a terminal of fewer than 25 lines shows (80 x 24 is what most
// terminal emulators open at; a tmux window with its status line has 23).
//
// 25 - lines PC rows are left out, in this order: blank rows (every cell a space, NUL or 255,
// whatever its colour), the bottom-most first; then row 25 (the viewer's help line: its keys are
// also in `manual --help` and the manual page); then row 1 (the top border with the title); then,
// on terminals too small to be used anyway, the bottom-most rows left. The row of a visible cursor
// is never left out. The rows kept stay in their order. So in the viewer at 24 lines the whole
// frame shows and the help line does not; in the print menu and while printing (the menu or a
// message above blank rows) the status line on row 25 shows on the terminal's last line; at 23
// lines the viewer's top border goes too. At 25 lines or more every row shows in its place.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc.h"
#include "platform/shown_screen.h"

namespace manual::platform {

// The fewest lines a terminal can have for the reader to use it; fewer show the size notice.
constexpr int kFewestLines = 23;

struct RowPlan {
  int rows = kScreenRows;                   // terminal rows that show a PC row, from the top
  std::array<int8_t, kScreenRows> pcRow{};  // the PC row (0-based) on each of those rows

  // Every PC row shows in its own place.
  bool Whole() const;
  // The terminal row that shows PC row `row` (0-based), or -1.
  int TerminalRowOf(int row) const;
};

// Every cell of `row` (0-based) shows nothing: a space, NUL or 255 in any colour.
bool BlankRow(const CellArray& cells, int row);

// The plan for a terminal of `lines` lines; `cursorRow` is the row of the PC's cursor when it is
// visible (0-based), else -1.
RowPlan PlanRows(const CellArray& cells, int cursorRow, int lines);

// The screen the frame writer is to write: the planned rows from the top, blank cells below them.
void ComposeRows(const RowPlan& plan, const CellArray& cells, CellArray& composed);

// The cursor on the terminal: on the row that shows its PC row, hidden when that row is left out.
CursorLook PlaceCursor(const RowPlan& plan, const CursorLook& cursor);

// All of it at once: what a terminal of `lines` lines is to show of the PC's cells and cursor
// (LookOf). At 25 lines or more that is the PC's screen as it is.
struct PlannedScreen {
  CellArray cells;
  CursorLook cursor;
};
PlannedScreen PlanScreen(const CellArray& cells, const CursorLook& cursor, int lines);

}  // namespace manual::platform
