/*
 * Checks the text output routines on a headless 80-column screen whose cells the tests read back
 * directly. A screen test sets the cursor first, because the routines write from there, then reads
 * the result through Row, Attr, Char or Cell. These helpers count rows and columns from 1, while
 * pc.cursorRow and pc.cursorColumn count from 0. Where stray writes matter, FillPattern and
 * Snapshot come before the call and Changed compares afterwards. The RotateLinesUp tests work on
 * arrays of strings and need no screen.
 */
#include "toolkit/text_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/toolkit_test_fixture.h"

namespace manual::toolkit {
namespace {

using testing::ToolkitTest;

// --- PutText

TEST_F(ToolkitTest, PutTextWritesAtTheCursorAndLeavesTheCursorThere) {
  SetCursor(5, 32);
  // A value set by the test itself, so that the check after the call shows that PutText leaves the
  // cursor shape alone.
  pc.cursorStart = 0x26;
  PutText(tk, "Sixteen chars ok", 0x1F);
  EXPECT_EQ(Row(5, 32, 47), "Sixteen chars ok");
  for (int c = 32; c <= 47; ++c) EXPECT_EQ(Attr(5, c), 0x1F) << c;
  // A cell holds the attribute in its high byte and the character in its low byte: 0x0720 is a
  // space in attribute 7, still untouched on both sides of the text.
  EXPECT_EQ(Cell(5, 31), 0x0720);
  EXPECT_EQ(Cell(5, 48), 0x0720);
  EXPECT_EQ(pc.cursorRow, 4);
  EXPECT_EQ(pc.cursorColumn, 31);
  EXPECT_EQ(pc.cursorStart, 0x26);
  EXPECT_EQ(pc.cursorEnd, 7);

  PutText(tk, "again", 0x70);  // over the same cells
  // The cursor never moved, so the five characters cover columns 32 to 36, and column 37 is the
  // first to keep the old attribute.
  EXPECT_EQ(Row(5, 32, 47), "againen chars ok");
  EXPECT_EQ(Attr(5, 36), 0x70);
  EXPECT_EQ(Attr(5, 37), 0x1F);
}

TEST_F(ToolkitTest, PutTextWithKeepAttrChangesOnlyTheCharacters) {
  // The attributes 0x13, 0x23, 0x33 and 0x43 differ, so one carried over from a neighbouring cell
  // would show.
  for (int c = 1; c <= 4; ++c) SetCell(2, c, '.', static_cast<uint8_t>(0x10 * c + 3));
  SetCursor(2, 1);
  PutText(tk, "abcd", kKeepAttr);
  EXPECT_EQ(Row(2, 1, 4), "abcd");
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(Attr(2, c), 0x10 * c + 3) << c;
}

TEST_F(ToolkitTest, PutTextUsesTheLowEightBitsOfTheAttribute) {
  SetCell(1, 1, '.', 0x42);
  SetCursor(1, 1);
  // 256 + 31 is 0x11F, whose low byte is 0x1F; 'a' is 0x61.
  PutText(tk, "a", 256 + 31);
  EXPECT_EQ(Cell(1, 1), 0x1F61);
  PutText(tk, "b", -1);  // 255 in its low byte: characters only
  EXPECT_EQ(Cell(1, 1), 0x1F62);
}

TEST_F(ToolkitTest, PutTextRunsOnFromColumn80ToColumn1OfTheNextRow) {
  SetCursor(7, 78);
  PutText(tk, "12345", 7);
  EXPECT_EQ(Row(7, 78, 80), "123");
  EXPECT_EQ(Row(8, 1, 2), "45");
  EXPECT_EQ(Char(8, 3), ' ');
  EXPECT_EQ(pc.cursorRow, 6);
  EXPECT_EQ(pc.cursorColumn, 77);
}

TEST_F(ToolkitTest, PutTextStoresControlCodesAsGlyphs) {
  SetCursor(3, 10);
  // The list form keeps character 0, where a string made from a plain literal would end. The nine
  // codes fill columns 10 to 18.
  std::string codes = {24, 25, 4, 13, 10, 7, 9, 0, 27};
  PutText(tk, console::Str(codes), 0x71);
  EXPECT_EQ(Row(3, 10, 18), codes);
  EXPECT_EQ(Char(3, 19), ' ');
  EXPECT_EQ(Char(4, 1), ' ');
  EXPECT_TRUE(backend.tones.empty());
  EXPECT_EQ(pc.cursorRow, 2);
  EXPECT_EQ(pc.cursorColumn, 9);
}

TEST_F(ToolkitTest, PutTextOfAnEmptyTextWritesNothing) {
  FillPattern();
  auto before = Snapshot();
  SetCursor(10, 10);
  PutText(tk, "", 0x1F);
  EXPECT_TRUE(Changed(before, Snapshot()).empty());
}

// --- PutLineWindow

struct WindowCase {
  const char* name;
  std::string line;
  // Counts from 1, but may lie before the line or beyond its end.
  int firstChar;
  std::string shown;  // the width cells of the row
};

class PutLineWindowTest : public ToolkitTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(PutLineWindowTest, RowGetsExactlyWidthCells) {
  const WindowCase& c = GetParam();
  FillPattern();
  auto before = Snapshot();
  console::Str line(c.line);
  int width = static_cast<int>(c.shown.size());
  // Starting in column 2, even a block of 78 cells leaves columns 1 and 80 free to reveal a write
  // outside it.
  SetCursor(6, 2);
  PutLineWindow(tk, &line, 1, c.firstChar, width, 0x1F);
  EXPECT_EQ(Row(6, 2, 1 + width), c.shown);
  for (int col = 2; col <= 1 + width; ++col) EXPECT_EQ(Attr(6, col), 0x1F) << col;
  // Nothing outside the block changes.
  for (int i : Changed(before, Snapshot())) {
    // Cell numbers run from 0 along the rows: cell 401 is row 6, column 2.
    int row = i / 80 + 1, col = i % 80 + 1;
    EXPECT_TRUE(row == 6 && col >= 2 && col <= 1 + width) << row << "," << col;
  }
  EXPECT_EQ(pc.cursorRow, 5);
  EXPECT_EQ(pc.cursorColumn, 1);
}

// The character at position p, from 1, is the last digit of p - 1, so a shifted window shows where
// it starts: position 30 holds '9'.
std::string Digits(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + i % 10));
  return s;
}

// In LongLineShifted, 71 of the 100 characters remain from position 30 on, and 7 spaces fill the
// 78 cells.
INSTANTIATE_TEST_SUITE_P(
    Lines, PutLineWindowTest,
    ::testing::Values(WindowCase{"ShortLine", "Ten chars.", 1, "Ten chars." + std::string(68, ' ')},
                      WindowCase{"LongLine", Digits(100), 1, Digits(78)},
                      WindowCase{"LongLineShifted", Digits(100), 30,
                                 Digits(100).substr(29, 71) + "       "},
                      WindowCase{"LineEndsBeforeFirstChar", "Ten chars.", 11, std::string(78, ' ')},
                      WindowCase{"LastCharOnly", "Ten chars.", 10, "." + std::string(77, ' ')},
                      WindowCase{"EmptyLine", "", 1, std::string(78, ' ')},
                      WindowCase{"NarrowWindow", "abcdef", 2, "bcd"},
                      // Positions before the first character hold no character and show as spaces.
                      WindowCase{"FirstCharZero", "abc", 0, " abc "}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

TEST_F(ToolkitTest, PutLineWindowShowsConsecutiveStringsOnConsecutiveRows) {
  std::vector<console::Str> lines = {"zero", "first line", "", "third", "fourth"};
  SetCursor(3, 5);
  // The strings are read as an array from the given address, so three rows must have three
  // elements behind them.
  PutLineWindow(tk, &lines[1], 3, 3, 6, 0x1F);  // elements 1 to 3
  EXPECT_EQ(Row(3, 5, 10), "rst li");
  EXPECT_EQ(Row(4, 5, 10), "      ");
  EXPECT_EQ(Row(5, 5, 10), "ird   ");
  EXPECT_EQ(Row(6, 5, 10), "      ");
  EXPECT_EQ(Attr(6, 5), 0x07);
  EXPECT_EQ(Attr(5, 10), 0x1F);
  EXPECT_EQ(Attr(5, 11), 0x07);
}

TEST_F(ToolkitTest, PutLineWindowWithKeepAttrWritesTheFillingSpacesAsCharactersOnly) {
  FillPattern();
  auto before = Snapshot();
  console::Str line("ab");
  SetCursor(10, 1);
  PutLineWindow(tk, &line, 1, 1, 5, kKeepAttr);
  EXPECT_EQ(Row(10, 1, 5), "ab   ");
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(Attr(10, c), before[(10 - 1) * 80 + c - 1] >> 8) << c;
}

// --- RotateLinesUp

struct RotateCase {
  // The first element moves this many places on, so count + 1 elements take part and 4 is the most
  // that five lines allow. Zero or less changes nothing.
  int count;
  std::vector<std::string> after;
};

TEST(RotateLinesUp, TurnsTheRunByOnePlace) {
  for (const RotateCase& c : {RotateCase{3, {"L2", "L3", "L4", "L1", "L5"}},
                              RotateCase{1, {"L2", "L1", "L3", "L4", "L5"}},
                              RotateCase{4, {"L2", "L3", "L4", "L5", "L1"}},
                              RotateCase{0, {"L1", "L2", "L3", "L4", "L5"}},
                              RotateCase{-2, {"L1", "L2", "L3", "L4", "L5"}}}) {
    SCOPED_TRACE(c.count);
    std::vector<console::Str> lines = {"L1", "L2", "L3", "L4", "L5"};
    RotateLinesUp(lines.data(), c.count);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], c.after[i]) << i;
  }
}

TEST(RotateLinesUp, WorksFromTheGivenElementOnAndExchangesTextWithoutCopying) {
  console::StringSpace space;
  console::StringSpace::Use use(space);
  std::vector<console::Str> lines;
  for (char c : std::string("ABCDE")) lines.emplace_back(std::string(200, c));
  // The addresses are noted once the vector has stopped growing, since growth relocates its
  // elements.
  std::vector<const char*> data;
  for (const auto& l : lines) data.push_back(l.data());
  int64_t used = space.Used();

  RotateLinesUp(&lines[1], 3);  // B moves three places on; C, D, E move up

  EXPECT_EQ(lines[0].at(0), 'A');
  EXPECT_EQ(lines[1].at(0), 'C');
  EXPECT_EQ(lines[2].at(0), 'D');
  EXPECT_EQ(lines[3].at(0), 'E');
  EXPECT_EQ(lines[4].at(0), 'B');
  // The same text buffers, only in other places.
  EXPECT_EQ(lines[1].data(), data[2]);
  EXPECT_EQ(lines[4].data(), data[1]);
  EXPECT_EQ(space.Used(), used);
}

}  // namespace
}  // namespace manual::toolkit
