/*
 * Drives the console's screen and key functions on a headless machine and reads the effects back
 * from its cells, cursor and key queue. Output tests set a colour or position, print, then check
 * characters and attributes through the fixture's one-based accessors. Key tests put events
 * straight into pc.keys or script them through backend, then take them with the polling or waiting
 * calls. Order matters within a test, because the cursor, the colour and the count of idle polls
 * carry over from one call to the next.
 */
#include "support/screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"
#include "platform/headless.h"
#include "support/files.h"
#include "support/looks.h"
#include "support/machine.h"

namespace manual::console {
namespace {

namespace key = platform::key;

class ScreenTest : public ::testing::Test, protected manual::testing::HeadlessMachine {
 protected:
  // Rows and columns count from 1, so (25, 1) is index 24 * 80 + 0 = 1920; nothing checks the
  // range. The low byte of a cell is the character and the high byte its attribute.
  uint16_t Cell(int row, int column) const { return pc.cells[(row - 1) * 80 + column - 1]; }
  std::string Row(int row) const { return manual::testing::RowText(pc.cells, row); }
};

TEST_F(ScreenTest, ClearScreenLeavesRow25AndHomesCursor) {
  SetColor(con, 14, 4);
  Locate(con, 25, 1);
  PrintText(con, "STATUS");
  SetColor(con, 15, 1);
  ClearScreen(con);
  EXPECT_EQ(CursorRow(con), 1);
  EXPECT_EQ(CursorColumn(con), 1);
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(Row(r), std::string(80, ' ')) << r;
  // A cleared cell is a space (0x20) in the colour set just before, 15 on 1, which gives 0x1F.
  EXPECT_EQ(Cell(12, 40), 0x1F20);
  EXPECT_EQ(Row(25).substr(0, 6), "STATUS");
  EXPECT_EQ(Cell(25, 1) >> 8, 0x4E);  // yellow on red, as written
}

TEST_F(ScreenTest, EightyCharactersOnRow25NeitherScrollNorWrap) {
  Locate(con, 1, 1);
  PrintText(con, "TOP");
  Locate(con, 25, 1);
  // The 80th character fills the last cell. An eager wrap there would scroll TOP off row 1.
  PrintText(con, Str(std::string(80, 'x')));
  EXPECT_EQ(Row(25), std::string(80, 'x'));
  EXPECT_EQ(Row(1).substr(0, 3), "TOP");
  EXPECT_EQ(CursorRow(con), 25);
  EXPECT_EQ(CursorColumn(con), 80);
}

TEST_F(ScreenTest, TextPastColumn80ContinuesOnNextRow) {
  Locate(con, 5, 79);
  PrintText(con, "ABC");
  EXPECT_EQ(Cell(5, 79) & 0xFF, 'A');
  EXPECT_EQ(Cell(5, 80) & 0xFF, 'B');
  EXPECT_EQ(Cell(6, 1) & 0xFF, 'C');
  EXPECT_EQ(CursorRow(con), 6);
  EXPECT_EQ(CursorColumn(con), 2);
}

TEST_F(ScreenTest, PastTheEndStateWaitsForTheNextCharacter) {
  Locate(con, 5, 78);
  PrintText(con, "AB");
  EXPECT_EQ(CursorRow(con), 5);
  EXPECT_EQ(CursorColumn(con), 80);
  // B has filled column 80 and the wrap is still pending. If the wrap and the line break each
  // moved the cursor, it would land on row 7.
  PrintLine(con, "");  // the line break after the full row moves one row only
  EXPECT_EQ(CursorRow(con), 6);
  EXPECT_EQ(CursorColumn(con), 1);
}

TEST_F(ScreenTest, PrintLineOnRow24ScrollsTextAreaOnly) {
  SetColor(con, 7, 0);
  ClearScreen(con);
  Locate(con, 1, 1);
  PrintText(con, "first");
  Locate(con, 2, 1);
  PrintText(con, "second");
  Locate(con, 25, 1);
  PrintText(con, "status");
  Locate(con, 24, 1);
  // The break on row 24 moves rows 2 to 24 up by one, so "bottom" ends on row 23 while row 25
  // stays put.
  PrintLine(con, "bottom");
  EXPECT_EQ(Row(1).substr(0, 6), "second");
  EXPECT_EQ(Row(23).substr(0, 6), "bottom");
  EXPECT_EQ(Row(24), std::string(80, ' '));
  EXPECT_EQ(Row(25).substr(0, 6), "status");
  EXPECT_EQ(CursorRow(con), 24);
}

TEST_F(ScreenTest, ColoursAndTheirAttribute) {
  struct Case {
    int fg, bg;
    // Foreground 20 is 16 + 4: the 16 becomes the top bit, giving 0x84. Background 15 keeps its
    // low three bits, giving 0x71.
    uint8_t attr;
  } cases[] = {{7, 0, 0x07}, {15, 1, 0x1F}, {15, 0, 0x0F}, {20, 0, 0x84}, {1, 15, 0x71}};
  for (const auto& c : cases) {
    SetColor(con, c.fg, c.bg);
    EXPECT_EQ(CurrentAttr(con), c.attr) << c.fg << "," << c.bg;
  }
  // Foregrounds run from 0 to 31 and backgrounds from 0 to 15; these values lie just outside.
  EXPECT_THROW(SetColor(con, 32, 0), ServiceError);
  EXPECT_THROW(SetColor(con, 0, 16), ServiceError);
  EXPECT_THROW(SetColor(con, -1, 0), ServiceError);
}

TEST_F(ScreenTest, LocateValidatesAndKeepsOmittedArguments) {
  Locate(con, 7, 9);
  Locate(con, std::nullopt, 20);
  EXPECT_EQ(CursorRow(con), 7);
  EXPECT_EQ(CursorColumn(con), 20);
  Locate(con, 3);
  EXPECT_EQ(CursorRow(con), 3);
  EXPECT_EQ(CursorColumn(con), 20);
  // Each pair is one step outside rows 1 to 25 or columns 1 to 80. ADD_FAILURE does not end the
  // test, so the remaining pairs still run.
  for (auto [r, c] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
    try {
      Locate(con, r, c);
      ADD_FAILURE() << r << "," << c;
    } catch (const ServiceError& e) {
      EXPECT_EQ(e.number, 5);
    }
  }
  Locate(con, std::nullopt, std::nullopt, 0);
  EXPECT_FALSE(pc.CursorVisible());
  // Row 3 also shows that the refused calls moved nothing, not even {1, 81}, whose row was valid.
  EXPECT_EQ(CursorRow(con), 3);
  Locate(con, std::nullopt, std::nullopt, 1);
  EXPECT_TRUE(pc.CursorVisible());
}

TEST_F(ScreenTest, PollKeyForms) {
  EXPECT_EQ(PollKey(con), "");
  backend.Key(key::kDown);
  backend.Key(224, 72);  // grey Up of an extended keyboard
  backend.Key('p', 25);
  backend.Key(224, 0);  // a character 224 typed on its own
  Str down = PollKey(con);
  ASSERT_EQ(down.size(), 2);
  EXPECT_EQ(down.at(0), 0);
  EXPECT_EQ(down.at(1), 'P');
  EXPECT_EQ(UpperCase(LeftText(down, 1)).at(0), 0);
  // The explicit length is needed because a plain literal would end at its leading NUL. H is code
  // 72, the scan code sent.
  EXPECT_EQ(PollKey(con), Str(std::string("\0H", 2)));
  EXPECT_EQ(PollKey(con), "p");
  EXPECT_EQ(PollKey(con), Str(std::string("\xe0", 1)));
}

TEST_F(ScreenTest, EveryFormOfAnExtendedKeyReadsAsNulAndItsScanCode) {
  const struct {
    platform::KeyEvent key;
    std::string polled;
    std::string read;
  } cases[] = {
      {{0, 80}, std::string("\0P", 2), std::string("\0", 1)},
      {{224, 80}, std::string("\0P", 2), std::string("\0", 1)},
      {{240, 80}, std::string("\0P", 2), std::string("\0", 1)},
      {{240, 0}, "\xf0", "\xf0"},  // a character 240 typed on its own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.key.ch));
    pc.keys.push_back(c.key);
    EXPECT_EQ(PollKey(con), Str(c.polled));
    // Polling took the first copy of the key off the queue, so ReadKey needs another.
    pc.keys.push_back(c.key);
    EXPECT_EQ(ReadKey(con), Str(c.read));
  }
}

TEST_F(ScreenTest, TypedAheadKeysStayQueuedUntilPolled) {
  pc.keys.push_back({'a', 30});
  pc.keys.push_back({'b', 48});
  EXPECT_EQ(PollKey(con), "a");
  EXPECT_EQ(PollKey(con), "b");
  EXPECT_EQ(PollKey(con), "");
}

TEST_F(ScreenTest, ReadKeyConsumesWholeExtendedKey) {
  backend.Key(key::kF3);
  backend.Key('x', 45);
  EXPECT_EQ(ReadKey(con), Str(std::string("\0", 1)));
  // Were the scan code left behind by ReadKey, this poll would return it instead of x.
  EXPECT_EQ(PollKey(con), "x");
}

TEST_F(ScreenTest, DropTypedKeysThenWaitForKeySleepsUntilAFreshKey) {
  pc.keys.push_back({'a', 30});
  pc.keys.push_back({'b', 48});
  testing::LookLog log(*this);
  DropTypedKeys(con);  // takes both, then one poll finds nothing more
  EXPECT_TRUE(pc.keys.empty());
  backend.WaitIdle();
  backend.Key('k', 37);
  backend.Key('l', 38);
  WaitForKey(con);  // sleeps until k comes, and takes only k
  EXPECT_EQ(PollKey(con), "l");
  // The looks are the empty poll that ends the drop, the sleep that brings k, and the poll for l.
  EXPECT_EQ(log.Waits(), (std::vector<int>{0, platform::Pc::kIdleWait, 0}));
  pc.keys.push_back({'z', 44});
  WaitForKey(con);  // a key typed before counts: no look at all
  EXPECT_EQ(log.Waits().size(), 3u);
  EXPECT_TRUE(pc.keys.empty());
}

TEST_F(ScreenTest, IdlePollingWaitsInsteadOfSpinning) {
  // A program that only polls has the backend wait for input from the second empty poll on;
  // work between polls (a file read) keeps the next poll from waiting.
  testing::LookLog log(*this);
  backend.WaitIdle();
  backend.Key('k', 37);
  EXPECT_EQ(PollKey(con), "");
  EXPECT_EQ(PollKey(con), "k");  // the idle wait ended with the key
  EXPECT_EQ(PollKey(con), "");
  // The poll before was empty, so without this call the next one would wait.
  pc.NoteActivity();
  EXPECT_EQ(PollKey(con), "");
  EXPECT_EQ(log.Waits(), (std::vector<int>{0, platform::Pc::kIdleWait, 0, 0}));
  // Waiting with nothing left to come is the end of a scripted run.
  EXPECT_THROW(PollKey(con), platform::ScriptExhausted);
}

}  // namespace
}  // namespace manual::console
