/*
 * Checks the box and area routines by what they do to the simulated screen's cells. The usual path
 * is to fill the screen with a pattern, take a snapshot, call one routine and compare the cells
 * afterwards, so that a write outside the rectangle shows up as well as a missing one inside.
 * Rectangles are given as top, left, bottom, right, counted from 1 with both ends included, while
 * the cell array is indexed from 0, row after row, 80 to a row. The save and restore tests add a
 * caller-owned buffer, whose size comes from AreaCellCount.
 */
#include "toolkit/boxes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/screen.h"
#include "toolkit/text_output.h"
#include "toolkit/toolkit_test_fixture.h"

namespace manual::toolkit {
namespace {

using testing::ToolkitTest;

// Turns a cell index back into a row and column from 1: index 249 is 3 * 80 + 9, so row 4, column
// 10. All four edges count as inside.
bool Inside(int i, int top, int left, int bottom, int right) {
  int row = i / 80 + 1, col = i % 80 + 1;
  return row >= top && row <= bottom && col >= left && col <= right;
}

// --- DrawBox

TEST_F(ToolkitTest, DrawBoxDrawsADoubleFrameAndLeavesTheInterior) {
  FillPattern();
  auto before = Snapshot();
  DrawBox(tk, 4, 10, 8, 70, 2, 112);
  // The 59 cells of columns 11 to 69, between the two corners.
  const std::string horizontal(59, static_cast<char>(205));
  EXPECT_EQ(Row(4, 10, 70), "\xC9" + horizontal + "\xBB");
  EXPECT_EQ(Row(8, 10, 70), "\xC8" + horizontal + "\xBC");
  for (int r = 5; r <= 7; ++r) {
    EXPECT_EQ(Char(r, 10), 186) << r;
    EXPECT_EQ(Char(r, 70), 186) << r;
  }
  // This loop catches stray writes, but a border cell left undrawn would not appear in it. The
  // loop over the whole screen below covers that case.
  for (int i : Changed(before, Snapshot())) {
    int row = i / 80 + 1, col = i % 80 + 1;
    bool border = Inside(i, 4, 10, 8, 70) && (row == 4 || row == 8 || col == 10 || col == 70);
    EXPECT_TRUE(border) << row << "," << col;
    EXPECT_EQ(pc.cells[i] >> 8, 112) << row << "," << col;
  }
  // Every border cell (2 * 61 + 2 * 3) is drawn black on light grey.
  int border = 0;
  for (int i = 0; i < platform::kScreenCells; ++i) {
    int row = i / 80 + 1, col = i % 80 + 1;
    if (Inside(i, 4, 10, 8, 70) && (row == 4 || row == 8 || col == 10 || col == 70)) {
      ++border;
      EXPECT_EQ(pc.cells[i] >> 8, 112);
    }
  }
  // Rows 4 and 8 give 61 cells each, corners included, and columns 10 and 70 add rows 5 to 7. The
  // total of 128 also shows that the loop really visited the border.
  EXPECT_EQ(border, 2 * 61 + 2 * 3);
}

struct StyleCase {
  int style;
  // horizontal, vertical, top-left, top-right, bottom-left, bottom-right
  uint8_t pieces[6];
};

TEST_F(ToolkitTest, DrawBoxStylesOnAThreeByThreeRectangle) {
  // Styles 1 to 4 select a set of line pieces. Any other low byte is itself the character for the
  // whole border: 219 gives a solid block frame, 0 gives character 0, and -1, with low byte 255,
  // gives 255.
  const StyleCase cases[] = {
      {1, {196, 179, 218, 191, 192, 217}},
      {2, {205, 186, 201, 187, 200, 188}},
      {3, {205, 179, 213, 184, 212, 190}},
      {4, {196, 186, 214, 183, 211, 189}},
      {0, {0, 0, 0, 0, 0, 0}},
      {219, {219, 219, 219, 219, 219, 219}},
      {5, {5, 5, 5, 5, 5, 5}},
      {256 + 2, {205, 186, 201, 187, 200, 188}},  // styles count by their low 8 bits
      {-1, {255, 255, 255, 255, 255, 255}},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.style);
    FillPattern();
    auto before = Snapshot();
    // Three by three is the smallest box that shows all eight border positions and still has an
    // interior cell to leave alone.
    DrawBox(tk, 10, 20, 12, 22, c.style, 0x4E);
    const uint8_t* p = c.pieces;
    EXPECT_EQ(Cell(10, 20), CellValue(p[2], 0x4E));
    EXPECT_EQ(Cell(10, 21), CellValue(p[0], 0x4E));
    EXPECT_EQ(Cell(10, 22), CellValue(p[3], 0x4E));
    EXPECT_EQ(Cell(11, 20), CellValue(p[1], 0x4E));
    EXPECT_EQ(Cell(11, 22), CellValue(p[1], 0x4E));
    EXPECT_EQ(Cell(12, 20), CellValue(p[4], 0x4E));
    EXPECT_EQ(Cell(12, 21), CellValue(p[0], 0x4E));
    EXPECT_EQ(Cell(12, 22), CellValue(p[5], 0x4E));
    auto changed = Changed(before, Snapshot());
    // Nine cells less the centre. The count holds only while the fill pattern differs from what is
    // drawn in the eight border cells.
    EXPECT_EQ(changed.size(), 8u);
    for (int i : changed) EXPECT_TRUE(Inside(i, 10, 20, 12, 22) && i != Index(11, 21)) << i;
  }
}

TEST_F(ToolkitTest, DrawBoxWithKeepAttrChangesOnlyTheBorderCharacters) {
  FillPattern();
  auto before = Snapshot();
  DrawBox(tk, 2, 2, 5, 9, 1, kKeepAttr);
  EXPECT_EQ(Char(2, 2), 218);
  EXPECT_EQ(Char(5, 9), 217);
  auto after = Snapshot();
  for (int i = 0; i < platform::kScreenCells; ++i) EXPECT_EQ(after[i] >> 8, before[i] >> 8) << i;
  // Rows 2 and 5 change 8 cells each, rows 3 and 4 their two side cells: 20 in all.
  EXPECT_EQ(Changed(before, after).size(), 2u * 8 + 2u * 2);
}

// Rectangles lower or narrower than three cells stay inside themselves: the bottom edge is
// drawn over the top one, the right pieces over the left ones.
TEST_F(ToolkitTest, DrawBoxOnThinRectanglesWritesOnlyItsOwnCells) {
  struct Case {
    int top, left, bottom, right;
    std::vector<std::string> rows;
  };
  // The expected text of each row, from the top. In the single cell both rules apply at once, so
  // the bottom right corner, 0xBC, is what remains.
  const Case cases[] = {
      {3, 3, 3, 7, {"\xC8\xCD\xCD\xCD\xBC"}},
      {3, 3, 5, 3, {"\xBB", "\xBA", "\xBC"}},
      {3, 3, 4, 4, {"\xC9\xBB", "\xC8\xBC"}},
      {3, 3, 3, 3, {"\xBC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bottom - c.top + 1 << "x" << c.right - c.left + 1);
    FillPattern();
    auto before = Snapshot();
    DrawBox(tk, c.top, c.left, c.bottom, c.right, 2, 0x1F);
    for (size_t k = 0; k < c.rows.size(); ++k)
      EXPECT_EQ(Row(c.top + static_cast<int>(k), c.left, c.right), c.rows[k]);
    for (int i : Changed(before, Snapshot()))
      EXPECT_TRUE(Inside(i, c.top, c.left, c.bottom, c.right)) << i;
  }
}

// --- ClearArea and PaintArea

TEST_F(ToolkitTest, ClearAreaBlanksTheRectangleInTheGivenColour) {
  FillPattern();
  auto before = Snapshot();
  ClearArea(tk, 4, 30, 6, 49, 112);
  // Walks the whole screen rather than the rectangle, so that a row or column too many is noticed.
  for (int i = 0; i < platform::kScreenCells; ++i) {
    if (Inside(i, 4, 30, 6, 49))
      EXPECT_EQ(pc.cells[i], CellValue(' ', 112)) << i;
    else
      EXPECT_EQ(pc.cells[i], before[i]) << i;
  }
}

TEST_F(ToolkitTest, ClearAreaWithKeepAttrBlanksTheCharactersAndKeepsTheColours) {
  FillPattern();
  auto before = Snapshot();
  // The area ends in the screen's last cell, index 24 * 80 + 79 = 1999, where an end taken one too
  // far would leave the screen.
  ClearArea(tk, 24, 70, 25, 80, kKeepAttr);
  for (int i = 0; i < platform::kScreenCells; ++i) {
    if (Inside(i, 24, 70, 25, 80))
      EXPECT_EQ(pc.cells[i], CellValue(' ', before[i] >> 8)) << i;
    else
      EXPECT_EQ(pc.cells[i], before[i]) << i;
  }
}

TEST_F(ToolkitTest, PaintAreaRecoloursAndKeepsTheCharacters) {
  for (int attr : {8, 255}) {  // 255 is an ordinary attribute here
    SCOPED_TRACE(attr);
    FillPattern();
    auto before = Snapshot();
    PaintArea(tk, 9, 12, 9, 72, attr);
    for (int i = 0; i < platform::kScreenCells; ++i) {
      // The low byte of a cell is the character and must survive; only the high byte, the
      // attribute, is replaced.
      if (Inside(i, 9, 12, 9, 72))
        EXPECT_EQ(pc.cells[i], CellValue(before[i] & 0xFF, static_cast<uint8_t>(attr))) << i;
      else
        EXPECT_EQ(pc.cells[i], before[i]) << i;
    }
  }
}

// --- AreaCellCount, SaveArea, RestoreArea

TEST(AreaCellCount, RowsTimesColumnsEachCountedInEightBits) {
  struct Case {
    int top, left, bottom, right, count;
  };
  // Rows and columns are cut to 8 bits before they are multiplied: 300 columns count as 44, and
  // 257 rows of 2 columns as 1 * 2. The product is not cut, so 6 rows of 80 give 480.
  for (Case c : {Case{4, 1, 9, 80, 480}, Case{5, 5, 5, 5, 1}, Case{1, 1, 24, 80, 1920},
                 Case{4, 1, 7, 80, 320}, Case{1, 1, 1, 300, 44}, Case{1, 1, 256, 2, 0},
                 Case{1, 1, 257, 2, 2}, Case{1, 1, 25, 256, 0}}) {
    SCOPED_TRACE(::testing::Message()
                 << c.top << "," << c.left << "," << c.bottom << "," << c.right);
    EXPECT_EQ(AreaCellCount(c.top, c.left, c.bottom, c.right), c.count);
  }
}

TEST_F(ToolkitTest, SaveAreaWritesCellsRowByRowIntoExactlyAreaCellCountElements) {
  FillPattern();
  const int top = 3, left = 78, bottom = 5, right = 80;
  int count = AreaCellCount(top, left, bottom, right);
  // Two guard elements on either side of the 9 saved cells: the data takes elements 2 to 10, and
  // 0, 1, 11 and 12 must keep 0xBEEF.
  std::vector<platform::Cell> buffer(count + 4, 0xBEEF);
  SaveArea(tk, top, left, bottom, right, buffer.data() + 2);
  EXPECT_EQ(buffer[0], 0xBEEF);
  EXPECT_EQ(buffer[1], 0xBEEF);
  EXPECT_EQ(buffer[count + 2], 0xBEEF);
  EXPECT_EQ(buffer[count + 3], 0xBEEF);
  int columns = right - left + 1;
  for (int i = 0; i <= bottom - top; ++i)
    for (int j = 0; j < columns; ++j)
      EXPECT_EQ(buffer[2 + i * columns + j], Cell(top + i, left + j)) << i << "," << j;
}

TEST_F(ToolkitTest, SaveDrawRestoreLeavesTheScreenExactlyAsBefore) {
  FillPattern();
  SetCursor(6, 11);
  auto before = Snapshot();
  // Full-width rows 4 to 9 take 480 cells and cover all that is drawn below, shadow included.
  std::vector<platform::Cell> buffer(AreaCellCount(4, 1, 9, 80));
  SaveArea(tk, 4, 1, 9, 80, buffer.data());
  // A pop-up as the search prompt draws it.
  ClearArea(tk, 4, 10, 8, 70, 112);
  DrawBox(tk, 4, 10, 8, 70, 2, 112);
  PaintArea(tk, 5, 71, 8, 72, 8);
  PaintArea(tk, 9, 12, 9, 72, 8);
  DrawBox(tk, 5, 31, 7, 69, 1, 112);
  PutText(tk, " Enter Search Text: ", 112);
  // Without a visible change here, the empty comparison after the restore would prove nothing.
  ASSERT_FALSE(Changed(before, Snapshot()).empty());
  RestoreArea(tk, 4, 1, 9, 80, buffer.data());
  EXPECT_TRUE(Changed(before, Snapshot()).empty());
}

TEST_F(ToolkitTest, RestoreAreaElsewhereCopiesTheBlock) {
  FillPattern();
  platform::Cell buffer[6];
  SaveArea(tk, 1, 1, 2, 3, buffer);
  // The buffer holds cells only, no position or size, so the target must have the same 2 by 3
  // shape. It does not overlap the source, which can still be compared afterwards.
  RestoreArea(tk, 20, 50, 21, 52, buffer);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(Cell(20 + i, 50 + j), Cell(1 + i, 1 + j));
}

TEST_F(ToolkitTest, AreaRoutinesNeverMoveOrReshapeTheCursor) {
  platform::Cell buffer[9];
  // SetCursor counts from 1 and the machine's cursor from 0, hence 11 and 33 below.
  SetCursor(12, 34);
  pc.cursorStart = 0x26;
  pc.cursorEnd = 7;
  // SaveArea has to come before RestoreArea in this list, because it is what fills the buffer.
  std::vector<std::function<void()>> calls = {
      [&] { DrawBox(tk, 1, 1, 3, 3, 1, 7); }, [&] { ClearArea(tk, 1, 1, 3, 3, 7); },
      [&] { PaintArea(tk, 1, 1, 3, 3, 7); }, [&] { SaveArea(tk, 1, 1, 3, 3, buffer); },
      [&] { RestoreArea(tk, 1, 1, 3, 3, buffer); }};
  for (auto& call : calls) {
    call();
    EXPECT_EQ(pc.cursorRow, 11);
    EXPECT_EQ(pc.cursorColumn, 33);
    EXPECT_EQ(pc.cursorStart, 0x26);
    EXPECT_EQ(pc.cursorEnd, 7);
  }
}

}  // namespace
}  // namespace manual::toolkit
