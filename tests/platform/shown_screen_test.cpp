// What the terminal backend sends: only the cells and cursor that changed since it last showed
// the screen, nothing at all when nothing changed.
#include "platform/shown_screen.h"

#include <gtest/gtest.h>

#include "platform/headless.h"

namespace manual::platform {
namespace {

using CellRun = ShownScreen::Run;

class ShownScreenTest : public ::testing::Test {
 protected:
  HeadlessBackend backend;
  RecordingPrinter printer;
  Pc pc{backend, printer};
  ShownScreen shown;

  void Put(int row, int column, uint16_t cell) { pc.cells[row * kScreenColumns + column] = cell; }
};

TEST_F(ShownScreenTest, EverythingIsNewAtFirst) {
  ShownScreen::Changes c = shown.Compare(pc);
  ASSERT_EQ(c.runs.size(), 25u);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(c.runs[row], (CellRun{row, 0, 80}));
  EXPECT_TRUE(c.cursor);
}

TEST_F(ShownScreenTest, NothingChangedMeansNothingToSend) {
  shown.Record(pc);
  EXPECT_FALSE(shown.Compare(pc).Any());
  // Writing the same value again is no change either.
  Put(3, 3, 0x0720);
  EXPECT_FALSE(shown.Compare(pc).Any());
}

TEST_F(ShownScreenTest, ChangedCellsComeAsRunsPerRow) {
  shown.Record(pc);
  Put(2, 10, 0x0741);
  Put(2, 11, 0x0742);
  Put(2, 20, 0x1F20);  // the attribute alone changed
  Put(3, 0, 0x0743);
  Put(24, 79, 0x70B0);  // the last cell
  ShownScreen::Changes c = shown.Compare(pc);
  EXPECT_EQ(c.runs, (std::vector<CellRun>{{2, 10, 2}, {2, 20, 1}, {3, 0, 1}, {24, 79, 1}}));
  EXPECT_FALSE(c.cursor);
  shown.Record(pc);
  EXPECT_FALSE(shown.Compare(pc).Any());
}

TEST_F(ShownScreenTest, RowEndsDoNotJoin) {
  shown.Record(pc);
  Put(5, 79, 0x0741);
  Put(6, 0, 0x0742);
  EXPECT_EQ(shown.Compare(pc).runs, (std::vector<CellRun>{{5, 79, 1}, {6, 0, 1}}));
}

TEST_F(ShownScreenTest, CursorChangesThatShow) {
  shown.Record(pc);
  pc.cursorColumn = 5;
  EXPECT_TRUE(shown.Compare(pc).cursor) << "a visible cursor moved";
  shown.Record(pc);

  pc.cursorStart = 0;  // 0-7: a block
  EXPECT_TRUE(shown.Compare(pc).cursor) << "the shape changed";
  shown.Record(pc);

  pc.cursorStart = 0x20;  // hidden
  EXPECT_TRUE(shown.Compare(pc).cursor) << "the cursor was hidden";
  shown.Record(pc);

  pc.cursorRow = 20;
  pc.cursorStart = 0x26;
  EXPECT_FALSE(shown.Compare(pc).Any()) << "a hidden cursor moved or changed shape";

  pc.cursorStart = 6;
  EXPECT_TRUE(shown.Compare(pc).cursor) << "the cursor was shown again";
}

TEST_F(ShownScreenTest, ForgetShowsEverythingAgain) {
  shown.Record(pc);
  shown.Forget();
  ShownScreen::Changes c = shown.Compare(pc);
  EXPECT_EQ(c.runs.size(), 25u);
  EXPECT_TRUE(c.cursor);
}

// The quick test says the terminal shows the PC exactly when there is nothing to send.
TEST_F(ShownScreenTest, ShowsExactlyWhenNothingIsToBeSent) {
  auto agree = [&](const char* what) {
    EXPECT_EQ(shown.Shows(pc), !shown.Compare(pc).Any()) << what;
  };
  agree("nothing recorded");
  shown.Record(pc);
  agree("recorded");
  EXPECT_TRUE(shown.Shows(pc));
  Put(24, 79, 0x0741);
  agree("the last cell changed");
  shown.Record(pc);
  pc.cursorColumn = 9;
  agree("the cursor moved");
  shown.Record(pc);
  shown.Scroll(0, 5, 1);
  agree("a row is not known");
  shown.Record(pc);
  shown.Forget();
  agree("forgotten");
}

// After the terminal scrolled a band of rows, the rows that moved are compared with where their
// text went, and the rows that came in empty are sent whole.
TEST_F(ShownScreenTest, ScrolledRowsMoveWithTheirText) {
  for (int row = 0; row < kScreenRows; ++row)
    for (int column = 0; column < kScreenColumns; ++column)
      Put(row, column, static_cast<uint16_t>(0x1F00 | ('A' + row)));
  shown.Record(pc);
  // The text of rows 3 to 10 moves up by two: rows 3 to 8 show what rows 5 to 10 showed.
  shown.Scroll(3, 10, 2);
  for (int row = 3; row <= 8; ++row)
    for (int column = 0; column < kScreenColumns; ++column)
      Put(row, column, static_cast<uint16_t>(0x1F00 | ('A' + row + 2)));
  EXPECT_EQ(shown.Compare(pc).runs, (std::vector<CellRun>{{9, 0, 80}, {10, 0, 80}}));
  shown.Record(pc);

  // Down by three within rows 0 to 24: the top three rows come in empty.
  shown.Scroll(0, 24, -3);
  ShownScreen::Changes c = shown.Compare(pc);
  ASSERT_FALSE(c.runs.empty());
  EXPECT_EQ(c.runs.front(), (CellRun{0, 0, 80}));
  EXPECT_EQ(c.runs[2], (CellRun{2, 0, 80}));
  for (size_t i = 3; i < c.runs.size(); ++i) EXPECT_EQ(c.runs[i].length, 80);  // moved, changed
  shown.Record(pc);

  // A shift of the whole band or more leaves nothing known in it.
  shown.Scroll(20, 22, 3);
  EXPECT_EQ(shown.Compare(pc).runs, (std::vector<CellRun>{{20, 0, 80}, {21, 0, 80}, {22, 0, 80}}));
}

TEST(CursorLook, PositionIsKeptOnScreen) {
  HeadlessBackend backend;
  RecordingPrinter printer;
  Pc pc(backend, printer);
  pc.cursorRow = 30;
  pc.cursorColumn = 80;
  EXPECT_EQ(LookOf(pc), (CursorLook{true, 24, 79, 3}));
  pc.cursorStart = 0x20;
  EXPECT_EQ(LookOf(pc), CursorLook{});
}

TEST(CursorStyle, UnderlineForShortCursorsBlockForTallOnes) {
  struct Case {
    uint8_t start, end;
    int style;
  };
  const Case cases[] = {
      {6, 7, 3},    {12, 13, 3}, {7, 7, 3}, {13, 13, 3},  // overwrite shapes: underline
      {3, 7, 1},    {6, 13, 1},  {0, 7, 1}, {5, 7, 1},    // insert shapes: block
      {7, 6, 1},                                          // split cursor
      {0x46, 7, 3},                                       // unused high bits ignored
  };
  for (const Case& c : cases)
    EXPECT_EQ(CursorStyleFor(c.start, c.end), c.style) << int(c.start) << "-" << int(c.end);
}

}  // namespace
}  // namespace manual::platform
