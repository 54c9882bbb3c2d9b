// Which PC rows a terminal of 24 or 23 lines shows: blank rows go first (bottom-most first, never
// the cursor's), then the help line, then the top border; the rows kept stay in order.
#include "platform/row_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace manual::platform {
namespace {

// Screens in the shapes the reader shows, built row by row; `text` rows are not blank.
CellArray Screen(const std::vector<int>& blankRows, uint8_t blankCode = ' ', uint8_t attr = 0x1F) {
  CellArray cells;
  for (int r = 0; r < kScreenRows; ++r) {
    bool blank = false;
    for (int b : blankRows) blank = blank || b == r;
    for (int c = 0; c < kScreenColumns; ++c) {
      uint8_t code = blank ? blankCode : static_cast<uint8_t>('A' + (r + c) % 26);
      cells[r * kScreenColumns + c] = static_cast<Cell>(attr << 8 | code);
    }
  }
  return cells;
}

// The viewer: frame, text and help line, no blank row.
CellArray Viewer() {
  return Screen({});
}

// The print menu and the print job: rows 1-24 blue with the menu on rows 8-10 and 12 (1-based),
// the status line on row 25.
CellArray PrintMenu() {
  std::vector<int> blank;
  for (int r = 0; r < 24; ++r)
    if (r != 7 && r != 8 && r != 9 && r != 11) blank.push_back(r);
  return Screen(blank);
}

// 1-based row numbers, as the screen layout names them.
std::vector<int> Shown(const RowPlan& plan) {
  std::vector<int> rows;
  for (int t = 0; t < plan.rows; ++t) rows.push_back(plan.pcRow[t] + 1);
  return rows;
}

std::vector<int> Range(int first, int last, std::vector<int> then = {}) {
  std::vector<int> rows;
  for (int r = first; r <= last; ++r) rows.push_back(r);
  rows.insert(rows.end(), then.begin(), then.end());
  return rows;
}

TEST(RowPlan, RowsLeftOutInTheirOrder) {
  struct Case {
    const char* what;
    CellArray cells;
    int cursorRow;  // 0-based, -1 hidden
    int lines;
    std::vector<int> shown;  // 1-based
  };
  const Case cases[] = {
      {"viewer, 25 lines: everything in place", Viewer(), -1, 25, Range(1, 25)},
      {"viewer, a taller terminal", Viewer(), -1, 40, Range(1, 25)},
      {"viewer, 24 lines: the help line goes", Viewer(), -1, 24, Range(1, 24)},
      {"viewer, 23 lines: the top border goes too", Viewer(), -1, 23, Range(2, 24)},
      {"print menu, 24 lines: the last blank row goes, the status line stays", PrintMenu(), -1, 24,
       Range(1, 23, {25})},
      {"print menu, 23 lines", PrintMenu(), -1, 23, Range(1, 22, {25})},
      {"one blank row, 23 lines: it goes, then the help line", Screen({5}), -1, 23,
       Range(1, 5, Range(7, 24))},
      {"the cursor's blank row stays: the one above it goes", Screen({10, 23}), 23, 24,
       Range(1, 10, Range(12, 25))},
      {"the cursor on the help line keeps it: the top border goes", Viewer(), 24, 24, Range(2, 25)},
      {"the cursor on the top row at 23 lines", Viewer(), 0, 23, Range(1, 23)},
      {"NUL cells in any colour are blank", Screen({3}, 0, 0x00), -1, 24,
       Range(1, 3, Range(5, 25))},
      {"255 cells in any colour are blank", Screen({3}, 255, 0x70), -1, 24,
       Range(1, 3, Range(5, 25))},
      {"too few lines to be used: the bottom-most rows go last", Viewer(), -1, 20, Range(2, 21)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RowPlan plan = PlanRows(c.cells, c.cursorRow, c.lines);
    EXPECT_EQ(Shown(plan), c.shown);
    EXPECT_EQ(plan.Whole(), c.lines >= kScreenRows);
  }
}

TEST(RowPlan, OneOtherCellMakesARowShow) {
  CellArray cells = Screen({2, 20});
  cells[20 * kScreenColumns + 79] = 0x1F00 | '.';  // one full stop at the end of row 21
  EXPECT_TRUE(BlankRow(cells, 2));
  EXPECT_FALSE(BlankRow(cells, 20));
  EXPECT_EQ(Shown(PlanRows(cells, -1, 24)), Range(1, 2, Range(4, 25)));
}

TEST(RowPlan, ComposedRowsAndTheCursor) {
  const CellArray cells = PrintMenu();
  const RowPlan plan = PlanRows(cells, -1, 23);
  CellArray composed;
  composed.fill(0x4E41);  // whatever was there
  ComposeRows(plan, cells, composed);
  for (int t = 0; t < kScreenRows; ++t) {
    for (int c = 0; c < kScreenColumns; ++c) {
      const Cell expected = t < 22    ? cells[t * kScreenColumns + c]
                            : t == 22 ? cells[24 * kScreenColumns + c]  // the status line
                                      : Cell{0};
      ASSERT_EQ(composed[t * kScreenColumns + c], expected) << "row " << t << " column " << c;
    }
  }
  EXPECT_EQ(plan.TerminalRowOf(24), 22);
  EXPECT_EQ(plan.TerminalRowOf(23), -1);

  struct Case {
    CursorLook pc, terminal;
  };
  const Case cases[] = {
      {{true, 5, 9, 1}, {true, 5, 9, 1}},      // a row kept in its place
      {{true, 24, 79, 3}, {true, 22, 79, 3}},  // the status line, moved up
      {{true, 23, 0, 3}, {}},                  // a row left out: hidden
      {{}, {}},                                // hidden stays hidden
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceCursor(plan, c.pc), c.terminal) << c.pc.row;
}

// The whole step as the terminal backend takes it: a visible cursor keeps its row in the plan.
TEST(RowPlan, PlannedScreenKeepsTheCursorsRow) {
  const CellArray cells = PrintMenu();
  struct Case {
    int lines;
    CursorLook cursor;
    std::vector<int> shown;  // 1-based PC rows on the terminal
    CursorLook placed;
  };
  const Case cases[] = {
      {25, {true, 23, 4, 3}, Range(1, 25), {true, 23, 4, 3}},
      {24, {}, Range(1, 23, {25}), {}},
      {24, {true, 23, 4, 3}, Range(1, 22, {24, 25}), {true, 22, 4, 3}},
      {23, {true, 24, 0, 1}, Range(1, 22, {25}), {true, 22, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const PlannedScreen screen = PlanScreen(cells, c.cursor, c.lines);
    for (size_t t = 0; t < c.shown.size(); ++t)
      for (int col = 0; col < kScreenColumns; col += 13)
        ASSERT_EQ(screen.cells[t * kScreenColumns + col],
                  cells[(c.shown[t] - 1) * kScreenColumns + col])
            << "terminal row " << t;
    EXPECT_EQ(screen.cursor, c.placed);
  }
}

}  // namespace
}  // namespace manual::platform
