// The notice a terminal smaller than the PC screen shows: wrapped to the terminal, never cut
// down to 20 x 5.
#include "platform/too_small_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace manual::platform {
namespace {

using Lines = std::vector<std::string>;

std::string Joined(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
  return text;
}

TEST(TooSmallNotice, LayoutsAtSomeSizes) {
  struct Case {
    int columns, rows;
    Lines expected;
  };
  const Case cases[] = {
      {79, 25, {"manual needs a terminal of at least 80 x 23", "(this one is 79 x 25)"}},
      {39, 14, {"manual needs a terminal of at least", "80 x 23", "(this one is 39 x 14)"}},
      {20, 5, {"manual needs a", "terminal of at least", "80 x 23", "(this one is 20 x 5)"}},
      // Too few rows for the size: the notice alone.
      {20, 3, {"manual needs a", "terminal of at least", "80 x 23"}},
      {43, 1, {"manual needs a terminal of at least 80 x 23"}},
      // Below 20 x 5 what does not fit is cut.
      {6, 2, {"manual", "needs"}},
      {0, 5, {}},
      {20, 0, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TooSmallNoticeLines(c.columns, c.rows), c.expected) << c.columns << " x " << c.rows;
}

// At every size from 20 x 5 up to 80 x 25 that shows the notice the notice and the size are
// whole, and nothing is wider or taller than the terminal.
TEST(TooSmallNotice, WholeAndInsideDownTo20By5) {
  for (int columns = 20; columns <= 80; ++columns) {
    for (int rows = 5; rows <= 25; ++rows) {
      if (columns == 80 && rows >= 23) continue;
      Lines lines = TooSmallNoticeLines(columns, rows);
      std::string size = std::to_string(columns) + " x " + std::to_string(rows);
      EXPECT_EQ(Joined(lines), std::string(kTooSmallNotice) + " (this one is " + size + ")")
          << size;
      EXPECT_LE(static_cast<int>(lines.size()), rows) << size;
      for (const std::string& line : lines) EXPECT_LE(static_cast<int>(line.size()), columns);
    }
  }
}

}  // namespace
}  // namespace manual::platform
