/*
 * Fits the PC screen onto a terminal with fewer lines by choosing which rows to leave out and
 * packing the others together at the top. PlanRows makes the choice, and PlanScreen hands that one
 * plan to both ComposeRows and PlaceCursor, so the text and the cursor agree on where each row
 * went. Only the first `rows` entries of a plan's pcRow carry meaning.
 */
#include "platform/row_plan.h"

#include <algorithm>

#include "platform/terminal_codes.h"

namespace manual::platform {

bool RowPlan::Whole() const {
  if (rows != kScreenRows) return false;
  for (int r = 0; r < kScreenRows; ++r)
    if (pcRow[r] != r) return false;
  return true;
}

int RowPlan::TerminalRowOf(int row) const {
  for (int t = 0; t < rows; ++t)
    if (pcRow[t] == row) return t;
  return -1;
}

bool BlankRow(const CellArray& cells, int row) {
  const Cell* first = &cells[row * kScreenColumns];
  return std::all_of(first, first + kScreenColumns, [](Cell cell) {
    const uint8_t code = CodeOf(cell);
    return code == ' ' || code == 0 || code == 255;
  });
}

RowPlan PlanRows(const CellArray& cells, int cursorRow, int lines) {
  std::array<bool, kScreenRows> dropped{};
  // The clamp keeps the quota between 0 and 25: 23 lines drop 2 rows, while 40 lines drop none.
  int toDrop = kScreenRows - std::clamp(lines, 0, kScreenRows);
  auto drop = [&](int row) {
    // A refused row does not use up the quota, so the passes below may overlap: a bottom row
    // already dropped as blank is not counted again.
    if (toDrop == 0 || dropped[row] || row == cursorRow) return;
    dropped[row] = true;
    --toDrop;
  };
  for (int row = kScreenRows - 1; row >= 0 && toDrop > 0; --row)
    if (BlankRow(cells, row)) drop(row);
  drop(kScreenRows - 1);
  drop(0);
  for (int row = kScreenRows - 1; row >= 0 && toDrop > 0; --row) drop(row);
  // A terminal of no lines at all, with the cursor on the one row left.
  if (toDrop > 0 && cursorRow >= 0 && cursorRow < kScreenRows) dropped[cursorRow] = true;

  RowPlan plan;
  plan.rows = 0;
  // Walking upward through the PC rows keeps pcRow ascending. With only row 0 dropped, terminal
  // row 0 shows PC row 1.
  for (int row = 0; row < kScreenRows; ++row)
    if (!dropped[row]) plan.pcRow[plan.rows++] = static_cast<int8_t>(row);
  return plan;
}

void ComposeRows(const RowPlan& plan, const CellArray& cells, CellArray& composed) {
  for (int t = 0; t < plan.rows; ++t)
    std::copy_n(&cells[plan.pcRow[t] * kScreenColumns], kScreenColumns,
                &composed[t * kScreenColumns]);
  std::fill(composed.begin() + plan.rows * kScreenColumns, composed.end(), Cell{0});
}

CursorLook PlaceCursor(const RowPlan& plan, const CursorLook& cursor) {
  if (!cursor.visible) return cursor;
  const int row = plan.TerminalRowOf(cursor.row);
  // A default CursorLook is a hidden one.
  if (row < 0) return CursorLook{};
  CursorLook placed = cursor;
  placed.row = row;
  return placed;
}

PlannedScreen PlanScreen(const CellArray& cells, const CursorLook& cursor, int lines) {
  const RowPlan plan = PlanRows(cells, cursor.visible ? cursor.row : -1, lines);
  PlannedScreen screen;
  ComposeRows(plan, cells, screen.cells);
  screen.cursor = PlaceCursor(plan, cursor);
  return screen;
}

}  // namespace manual::platform
