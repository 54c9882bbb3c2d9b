// What the terminal backend sends: only the cells and cursor that changed since it last showed
// the screen, nothing at all when nothing changed.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/terminal.h"

namespace manual::platform {
namespace {

using CellRun = ShownScreen::Run;

class ShownScreenTest : public ::testing::Test {
 protected:
  HeadlessBackend backend;
  Pc pc{backend};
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

TEST(CursorLook, PositionIsKeptOnScreen) {
  HeadlessBackend backend;
  Pc pc(backend);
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
