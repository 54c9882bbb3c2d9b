#include "viewer/line_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/str.h"
#include "platform/dos_files.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "support/files.h"
#include "support/machine.h"
#include "toolkit/file_access.h"
#include "toolkit/toolkit.h"

namespace manual::viewer {
namespace {

using console::Str;
using manual::testing::CrLfLines;

constexpr int kRows = 22;

std::string DocLine(int n) {
  return "Line " + std::to_string(n);
}

class LineWindowTest : public ::testing::Test, protected manual::testing::HeadlessMachine {
 protected:
  manual::testing::TempDir dir;
  toolkit::Toolkit tk{con};
  LineWindow w{tk};

  // Writes MANUAL.TXT and opens a view of it as the viewer does.
  void Open(const std::string& bytes, int rows = kRows, int cleanOption = 0) {
    if (w.docHandle >= 5) toolkit::CloseFile(tk, w.docHandle);
    w.docHandle = -1;
    dir.Write("MANUAL.TXT", bytes);
    InitWindow(w, rows, cleanOption);
    ASSERT_EQ(OpenWindow(w, Str("manual.txt")), -1) << toolkit::FileError(tk);
  }
  void OpenLines(int count, int rows = kRows) { Open(CrLfLines(count), rows); }

  std::vector<std::string> Window() const {
    std::vector<std::string> rows;
    for (int slot = 1; slot <= w.windowRows; ++slot) rows.push_back(w.windowLines[slot].str());
    return rows;
  }
  // What the window shows with line `top` at its top in a document of CrLfLines(docLines).
  std::vector<std::string> Showing(int top, int docLines) const {
    std::vector<std::string> rows;
    for (int n = top; n < top + w.windowRows; ++n) rows.push_back(n <= docLines ? DocLine(n) : "");
    return rows;
  }
  // lineStart(n) of a document of CrLfLines: 1 + the lengths of lines 1 to n - 1 with their CR LF.
  static int32_t StartOfDocLine(int n) {
    int32_t start = 1;
    for (int k = 1; k < n; ++k) start += static_cast<int32_t>(DocLine(k).size()) + 2;
    return start;
  }
  void ScanToEnd() {
    for (int i = 0; i < 2000 && w.scanComplete == 0; ++i) ScanStep(w);
    ASSERT_EQ(w.scanComplete, -1);
  }
};

TEST_F(LineWindowTest, InitWindowPreparesAFreshView) {
  w.lineStart[5] = 99;
  w.scanComplete = -1;
  w.windowLines[3] = Str("old");
  InitWindow(w, 10, 1);
  EXPECT_EQ(w.windowRows, 10);
  EXPECT_EQ(w.cleanOption, 1);
  ASSERT_EQ(w.windowLines.size(), 11u);
  for (const Str& s : w.windowLines) EXPECT_TRUE(s.empty());
  ASSERT_EQ(w.lineStart.size(), 781u);
  for (int32_t start : w.lineStart) EXPECT_EQ(start, 0);
  EXPECT_EQ(w.scanComplete, 0);
  EXPECT_EQ(w.readBuffer.str(), std::string(82, ' '));
}

TEST_F(LineWindowTest, OpenWindowFillsFromLineOne) {
  struct Case {
    int lines;
    int nextLine;  // also scanFrontier
    int shown;     // document lines in the window
  };
  // A document shorter than the window ends with an empty line read at the end of the file.
  const std::vector<Case> cases = {{0, 2, 0},    {10, 12, 10}, {21, 23, 21},
                                   {22, 23, 22}, {23, 23, 22}, {1000, 23, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines");
    OpenLines(c.lines);
    EXPECT_EQ(w.nextLine, c.nextLine);
    EXPECT_EQ(w.scanFrontier, c.nextLine);
    EXPECT_EQ(w.scanComplete, 0);
    EXPECT_EQ(Window(), Showing(1, c.shown));
    const int real = std::min(c.nextLine, c.lines + 1);  // entries of lines that were read
    for (int n = 1; n <= real; ++n) EXPECT_EQ(w.lineStart[n], StartOfDocLine(n)) << n;
    // The empty line read at the end of a short document counts 2 bytes.
    if (real < c.nextLine) {
      EXPECT_EQ(w.lineStart[c.nextLine], w.lineStart[real] + 2);
    }
    for (int n = c.nextLine + 1; n <= kMaxLines; ++n) ASSERT_EQ(w.lineStart[n], 0) << n;
    EXPECT_EQ(w.widestLine, c.lines == 0 ? 0 : static_cast<int>(DocLine(c.shown).size()));
  }
}

TEST_F(LineWindowTest, ADocumentThatCannotBeOpenedReadsNothing) {
  InitWindow(w, kRows, 0);
  w.nextLine = 7;
  EXPECT_EQ(OpenWindow(w, Str("manual.txt")), 0);
  EXPECT_EQ(toolkit::FileError(tk), 53);
  EXPECT_EQ(w.docHandle, -1);
  EXPECT_EQ(w.nextLine, 7);
  EXPECT_EQ(w.lineStart[1], 0);
}

TEST_F(LineWindowTest, AnEmptyFileShowsEmptySlots) {
  Open("");
  EXPECT_EQ(w.nextLine, 2);
  EXPECT_EQ(Window(), Showing(1, 0));
  LineDown(w);
  PageDown(w);
  LineUp(w);
  EXPECT_EQ(w.nextLine, 2);
  GoBottom(w);
  EXPECT_EQ(Window(), Showing(1, 0));
}

TEST_F(LineWindowTest, LongLinesAreJoinedFromPieces) {
  const std::string longLine(200, 'q');
  Open(longLine + "\r\nnext\r\n");
  EXPECT_EQ(w.windowLines[1].str(), longLine);
  EXPECT_EQ(w.windowLines[2].str(), "next");
  EXPECT_EQ(w.lineStart[2], 1 + 200 + 2);
  EXPECT_EQ(w.lineStart[3], 203 + 4 + 2);
  EXPECT_EQ(w.widestLine, 200);
}

TEST_F(LineWindowTest, TheIndexCountsRawBytesWhileWidestLineSeesTheExpansion) {
  std::string doc = "a\tb\r\n\t\tx\r\n";
  for (int i = 3; i <= kRows; ++i) doc += "s\r\n";
  doc += "\t\t\t\tz\r\nend\r\n";  // line 23, beyond the window
  Open(doc);
  EXPECT_EQ(w.windowLines[1].str(), "a       b");
  EXPECT_EQ(w.windowLines[2].str(), std::string(16, ' ') + "x");
  EXPECT_EQ(w.lineStart[2], 1 + 3 + 2);
  EXPECT_EQ(w.lineStart[3], 6 + 3 + 2);
  EXPECT_EQ(w.widestLine, 17);

  // The scan indexes line 23 by its raw length and widens by its cleaned length.
  int32_t start23 = w.lineStart[23];
  ScanStep(w);
  EXPECT_EQ(w.scanFrontier, 24);
  EXPECT_EQ(w.lineStart[24], start23 + 5 + 2);
  EXPECT_EQ(w.scannedText.str(), std::string(32, ' ') + "z");
  EXPECT_EQ(w.widestLine, 33);
}

TEST_F(LineWindowTest, TheCleanOptionReachesEveryLine) {
  Open(
      "\xc9\x1b"
      "a\r\nb\xc9\r\n",
      kRows, 1);
  EXPECT_EQ(w.windowLines[1].str(), "I a");
  EXPECT_EQ(w.windowLines[2].str(), "bI");
  // The index still counts the raw bytes.
  EXPECT_EQ(w.lineStart[2], 1 + 3 + 2);
}

TEST_F(LineWindowTest, ADocumentOfTenLines) {
  OpenLines(10);
  const auto opened = Window();
  LineUp(w);
  LineDown(w);
  PageDown(w);
  EXPECT_EQ(w.nextLine, 12);
  EXPECT_EQ(Window(), opened);

  PageUp(w);
  EXPECT_EQ(w.nextLine, 23);
  EXPECT_EQ(Window(), Showing(1, 10));
  LineDown(w);
  PageDown(w);
  EXPECT_EQ(w.nextLine, 23);

  GoTop(w);
  EXPECT_EQ(w.nextLine, 23);
  EXPECT_EQ(Window(), Showing(1, 10));

  GoBottom(w);
  EXPECT_EQ(w.scanComplete, -1);
  EXPECT_EQ(Window(), Showing(1, 10));
  LineDown(w);
  EXPECT_EQ(Window(), Showing(1, 10));
}

TEST_F(LineWindowTest, ADocumentOfExactlyTheWindowsRows) {
  OpenLines(22);
  LineDown(w);
  PageDown(w);
  EXPECT_EQ(w.nextLine, 23);
  EXPECT_EQ(Window(), Showing(1, 22));
  ScanStep(w);
  EXPECT_EQ(w.scanComplete, -1);
  EXPECT_EQ(w.scanFrontier, 23);
}

TEST_F(LineWindowTest, ADocumentOfOneLineMoreThanTheWindow) {
  OpenLines(23);
  LineDown(w);
  EXPECT_EQ(w.nextLine, 24);
  EXPECT_EQ(Window(), Showing(2, 23));
  LineDown(w);
  EXPECT_EQ(w.nextLine, 24);
  EXPECT_EQ(Window(), Showing(2, 23));
  LineUp(w);
  EXPECT_EQ(w.nextLine, 23);
  EXPECT_EQ(Window(), Showing(1, 23));
  LineUp(w);  // line 1 at the top: nothing happens
  EXPECT_EQ(w.nextLine, 23);
  EXPECT_EQ(Window(), Showing(1, 23));
}

TEST_F(LineWindowTest, EveryMoveOfTheWindow) {
  OpenLines(100);
  for (int i = 0; i < 3; ++i) LineDown(w);
  EXPECT_EQ(Window(), Showing(4, 100));
  EXPECT_EQ(w.nextLine, 26);
  EXPECT_EQ(w.scanFrontier, 25);
  LineUp(w);
  EXPECT_EQ(Window(), Showing(3, 100));
  EXPECT_EQ(w.nextLine, 25);
  PageDown(w);
  EXPECT_EQ(Window(), Showing(25, 100));
  EXPECT_EQ(w.nextLine, 47);
  PageUp(w);
  EXPECT_EQ(Window(), Showing(3, 100));
  EXPECT_EQ(w.nextLine, 25);
  PageUp(w);  // would pass line 1
  EXPECT_EQ(Window(), Showing(1, 100));
  EXPECT_EQ(w.nextLine, 23);
  PageDown(w);
  PageDown(w);
  GoTop(w);
  EXPECT_EQ(Window(), Showing(1, 100));
  EXPECT_EQ(w.nextLine, 23);
  GoBottom(w);
  EXPECT_EQ(w.scanComplete, -1);
  EXPECT_EQ(w.scanFrontier, 101);
  EXPECT_EQ(Window(), Showing(79, 100));
  EXPECT_EQ(w.nextLine, 101);
  LineDown(w);
  PageDown(w);
  EXPECT_EQ(Window(), Showing(79, 100));
  LineUp(w);
  EXPECT_EQ(Window(), Showing(78, 100));
  // Every entry of the index agrees with the document.
  for (int n = 1; n <= 101; ++n) ASSERT_EQ(w.lineStart[n], StartOfDocLine(n)) << n;
}

TEST_F(LineWindowTest, PageUpWithLineTenAtTheTopShowsTheFirstLines) {
  OpenLines(60);
  for (int i = 0; i < 9; ++i) LineDown(w);
  ASSERT_EQ(Window(), Showing(10, 60));
  PageUp(w);
  EXPECT_EQ(Window(), Showing(1, 60));
  EXPECT_EQ(w.nextLine, 23);
}

TEST_F(LineWindowTest, PageDownBacksUpAtTheEnd) {
  OpenLines(27);  // 5 lines below the window
  PageDown(w);
  EXPECT_EQ(Window(), Showing(6, 27));
  EXPECT_EQ(w.nextLine, 28);
  PageDown(w);
  EXPECT_EQ(Window(), Showing(6, 27));

  OpenLines(44);  // exactly one window more
  PageDown(w);
  EXPECT_EQ(Window(), Showing(23, 44));
  EXPECT_EQ(w.nextLine, 45);
  PageDown(w);
  EXPECT_EQ(Window(), Showing(23, 44));
}

TEST_F(LineWindowTest, AFinalCtrlZMakesOneMoreEmptyLine) {
  Open(CrLfLines(30) + "\x1a");
  GoBottom(w);
  EXPECT_EQ(w.scanFrontier, 32);
  EXPECT_EQ(Window(), Showing(10, 30));  // line 31 is the empty one
  EXPECT_EQ(w.windowLines[22].str(), "");
}

TEST_F(LineWindowTest, ALastLineWithoutCrLf) {
  Open(CrLfLines(29) + "Line 30");
  GoBottom(w);
  EXPECT_EQ(w.scanFrontier, 31);
  EXPECT_EQ(Window(), Showing(9, 30));
}

TEST_F(LineWindowTest, TheIndexHoldsAtMost779Lines) {
  OpenLines(1000);
  ScanToEnd();
  EXPECT_EQ(w.scanFrontier, 780);
  EXPECT_EQ(w.lineStart[780], StartOfDocLine(780));
  GoBottom(w);
  EXPECT_EQ(Window(), Showing(758, 1000));
  EXPECT_EQ(w.nextLine, 780);
  LineDown(w);
  EXPECT_EQ(w.nextLine, 780);
  EXPECT_EQ(Window(), Showing(758, 1000));
  PageDown(w);
  EXPECT_EQ(Window(), Showing(758, 1000));
  EXPECT_EQ(w.nextLine, 780);

  // Paging towards the limit stops at line 779 too.
  GoTop(w);
  for (int i = 0; i < 40; ++i) PageDown(w);
  EXPECT_EQ(Window(), Showing(758, 1000));
  EXPECT_EQ(w.lineStart.size(), 781u);
}

TEST_F(LineWindowTest, FillWindowBeyondTheIndexWritesNoEntryPastTheLast) {
  OpenLines(1000);
  GoBottom(w);
  // A search hit on line 780 asks for the window that ends with it.
  w.nextLine = 781;
  FillWindow(w);
  EXPECT_EQ(Window(), Showing(759, 1000));
  EXPECT_EQ(w.nextLine, 781);
  EXPECT_EQ(w.lineStart.size(), 781u);
  EXPECT_EQ(w.lineStart[780], StartOfDocLine(780));

  // Further down still shows the same lines.
  w.nextLine = 900;
  FillWindow(w);
  EXPECT_EQ(Window(), Showing(759, 1000));
  EXPECT_EQ(w.nextLine, 781);

  // A hit on line 780 that is not the last line: the window stops at line 779.
  w.nextLine = 779;
  FillWindow(w);
  EXPECT_EQ(Window(), Showing(758, 1000));
  EXPECT_EQ(w.nextLine, 780);
}

TEST_F(LineWindowTest, PagingFasterThanTheScanDoesNotEndTheScanEarly) {
  OpenLines(300);
  // Holding PgDn: one scan step before each key, as the key loop does.
  for (int i = 0; i < 20; ++i) {
    ScanStep(w);
    PageDown(w);
  }
  EXPECT_EQ(Window(), Showing(279, 300));
  EXPECT_EQ(w.nextLine, 301);
  const int frontier = w.scanFrontier;
  EXPECT_LT(frontier, 50);
  ScanStep(w);
  EXPECT_EQ(w.scanComplete, 0);
  EXPECT_EQ(w.scanFrontier, frontier + 1);

  GoBottom(w);
  EXPECT_EQ(w.scanComplete, -1);
  EXPECT_EQ(w.scanFrontier, 301);
  EXPECT_EQ(Window(), Showing(279, 300));
  for (int n = 1; n <= 301; ++n) ASSERT_EQ(w.lineStart[n], StartOfDocLine(n)) << n;
}

TEST_F(LineWindowTest, DownAndPageDownTestTheEndBelowTheWindow) {
  // The scan has just read the last line, so the file stands at its end; the window can still
  // move down.
  OpenLines(23);
  ScanStep(w);
  ASSERT_EQ(w.scanFrontier, 24);
  ASSERT_EQ(w.scanComplete, 0);
  LineDown(w);
  EXPECT_EQ(Window(), Showing(2, 23));

  OpenLines(30);
  for (int i = 0; i < 8; ++i) ScanStep(w);
  ASSERT_EQ(w.scanFrontier, 31);
  ASSERT_EQ(w.scanComplete, 0);
  PageDown(w);
  EXPECT_EQ(Window(), Showing(9, 30));
  ScanStep(w);
  EXPECT_EQ(w.scanComplete, -1);
  EXPECT_EQ(w.scanFrontier, 31);
}

TEST_F(LineWindowTest, TheScanWidensAndCompletes) {
  std::string doc = CrLfLines(22) + std::string(120, 'w') + "\r\nshort\r\n";
  Open(doc);
  EXPECT_EQ(w.widestLine, 7);
  ScanStep(w);
  EXPECT_EQ(w.widestLine, 120);
  EXPECT_EQ(w.scannedText.str(), std::string(120, 'w'));
  ScanStep(w);
  EXPECT_EQ(w.scannedText.str(), "short");
  EXPECT_EQ(w.scanFrontier, 25);
  ScanStep(w);
  EXPECT_EQ(w.scanComplete, -1);
  EXPECT_EQ(w.scannedText.str(), "short");
  // A complete scan does nothing more.
  uint64_t before = pc.files.operations;
  ScanStep(w);
  EXPECT_EQ(pc.files.operations, before);
  EXPECT_EQ(w.scanFrontier, 25);
}

TEST_F(LineWindowTest, RotateLinesDownExchangesWithoutCopying) {
  std::vector<Str> slots;
  slots.emplace_back();
  for (const char* s :
       {"first line of text", "second line of text", "third line of text", "fourth line of text"})
    slots.emplace_back(s);
  const char* thirdStorage = slots[3].data();
  const char* fourthStorage = slots[4].data();
  const int64_t used = con.space.Used();
  Str text("the incoming line of text");
  const char* incomingStorage = text.data();

  RotateLinesDown(&slots[1], text, 3);
  EXPECT_EQ(slots[1].str(), "the incoming line of text");
  EXPECT_EQ(slots[2].str(), "first line of text");
  EXPECT_EQ(slots[3].str(), "second line of text");
  EXPECT_EQ(slots[4].str(), "third line of text");
  EXPECT_EQ(text.str(), "fourth line of text");
  EXPECT_TRUE(slots[0].empty());
  EXPECT_EQ(slots[1].data(), incomingStorage);
  EXPECT_EQ(slots[4].data(), thirdStorage);
  EXPECT_EQ(text.data(), fourthStorage);
  EXPECT_EQ(con.space.Used(), used + 25);  // only the incoming line was made

  // A count below 1 does nothing, not even the last exchange.
  Str other("other");
  RotateLinesDown(&slots[1], other, 0);
  EXPECT_EQ(other.str(), "other");
  EXPECT_EQ(slots[1].str(), "the incoming line of text");
}

TEST_F(LineWindowTest, LowStringSpaceEndsTheViewBeforeAPieceIsRead) {
  OpenLines(100);
  // Down empties the bottom slot (the old top line) before it reads: just under the limit then.
  const int64_t freed = w.windowLines[1].size();
  con.space.SetSize(con.space.Used() + kLowMemoryLimit - 1 - freed);
  EXPECT_THROW(LineDown(w), LowMemoryExit);
  EXPECT_EQ(toolkit::FileError(tk), 14);
  EXPECT_EQ(w.nextLine, 23);

  con.space.SetSize(console::StringSpace::kDefaultSize);
  OpenLines(100);
  con.space.SetSize(con.space.Used() + kLowMemoryLimit - w.windowLines[1].size());
  EXPECT_NO_THROW(LineDown(w));
  EXPECT_EQ(w.nextLine, 24);
  EXPECT_EQ(Window(), Showing(2, 100));
}

TEST_F(LineWindowTest, EveryReadingOperationTakesTheLowMemoryExit) {
  const std::vector<std::pair<const char*, void (*)(LineWindow&)>> operations = {
      {"ScanStep", ScanStep}, {"PageDown", PageDown}, {"PageUp", PageUp},
      {"GoTop", GoTop},       {"GoBottom", GoBottom}, {"LineDown", LineDown},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    OpenLines(100);
    PageDown(w);
    con.space.SetSize(con.space.Used() + 100);
    EXPECT_THROW(operation(w), LowMemoryExit);
    EXPECT_EQ(toolkit::FileError(tk), 14);
    con.space.SetSize(console::StringSpace::kDefaultSize);
  }
}

TEST_F(LineWindowTest, LineUpReadsItsFirstPieceWithoutTheCheck) {
  std::string doc = std::string(200, 'L') + "\r\n" + CrLfLines(40);
  Open(doc);
  LineDown(w);
  LineDown(w);
  con.space.SetSize(con.space.Used() + 1000);
  LineUp(w);  // a short line: one piece, no check
  EXPECT_EQ(w.windowLines[1].str(), DocLine(1));
  EXPECT_EQ(toolkit::FileError(tk), 0);
  EXPECT_THROW(LineUp(w), LowMemoryExit);  // the long line needs a second piece
  EXPECT_EQ(toolkit::FileError(tk), 14);
}

TEST_F(LineWindowTest, ALineWithoutLineEndsRunsIntoTheLowMemoryExit) {
  std::string doc;
  while (doc.size() < 40000) doc += "no carriage return here\n";
  console::Console small(pc, 16384);
  console::StringSpace::Use useSmall(small.space);
  toolkit::Toolkit smallTk(small);
  LineWindow window(smallTk);
  dir.Write("MANUAL.TXT", doc);
  InitWindow(window, kRows, 0);
  EXPECT_THROW(OpenWindow(window, Str("manual.txt")), LowMemoryExit);
  EXPECT_EQ(toolkit::FileError(smallTk), 14);
  const Str& joined = window.windowLines[1];
  EXPECT_GT(joined.size(), 8000);
  EXPECT_EQ(joined.size() % 82, 0);
  EXPECT_EQ(joined.view(), std::string_view(doc).substr(0, joined.size()));
  EXPECT_LT(console::FreeStringSpace(small), kLowMemoryLimit);
}

TEST_F(LineWindowTest, ALineBeyondTheStringLimitRaisesOutOfStringSpace) {
  // With plenty of string space the joined line reaches the longest string first; the string
  // service raises 14 as it does everywhere else.
  std::string doc(40000, 'n');
  doc[100] = '\n';
  dir.Write("MANUAL.TXT", doc);
  InitWindow(w, kRows, 0);
  try {
    OpenWindow(w, Str("manual.txt"));
    FAIL() << "no error";
  } catch (const console::ServiceError& e) {
    EXPECT_EQ(e.number, 14);
  }
  EXPECT_LE(w.windowLines[1].size(), console::kMaxStringLength);
}

TEST_F(LineWindowTest, AShrinkingFileGivesEmptyOrPartialLines) {
  OpenLines(100);
  PageDown(w);
  ASSERT_EQ(Window(), Showing(23, 100));
  // Cut the document in the middle of line 30.
  std::filesystem::resize_file("MANUAL.TXT", static_cast<uintmax_t>(StartOfDocLine(30) - 1 + 4));
  auto lineOrPart = [](const std::string& text) {
    if (text.empty()) return true;
    for (int n = 1; n <= 100; ++n)
      if (DocLine(n).rfind(text, 0) == 0) return true;
    return false;
  };
  auto check = [&](const char* move) {
    for (const std::string& row : Window()) EXPECT_TRUE(lineOrPart(row)) << move << ": " << row;
  };
  LineDown(w);  // nothing follows the window any more
  check("LineDown");
  EXPECT_EQ(w.nextLine, 45);
  LineUp(w);
  check("LineUp");
  EXPECT_EQ(w.windowLines[1].str(), DocLine(22));
  PageDown(w);
  check("PageDown");
  PageUp(w);
  EXPECT_EQ(Window(), Showing(1, 100));
  GoBottom(w);
  check("GoBottom");
  EXPECT_EQ(w.scanFrontier, 31);
  EXPECT_EQ(w.windowLines[22].str(), "Line");  // line 30, cut after four characters
  w.nextLine = 40;                             // as a search would ask
  FillWindow(w);
  check("FillWindow");
  GoTop(w);
  EXPECT_EQ(Window(), Showing(1, 100));

  // Emptied altogether: whatever is read now is empty.
  std::filesystem::resize_file("MANUAL.TXT", 0);
  for (auto move : {PageDown, LineDown, LineUp, PageUp, GoTop, ScanStep, GoBottom}) {
    move(w);
    check("after emptying");
  }
  EXPECT_EQ(Window(), Showing(1, 0));
}

// A document of many file blocks whose lines (empty ones, and long ones joined from pieces) lie
// across the blocks' edges: the index and every window agree with the document's bytes.
TEST_F(LineWindowTest, LinesAcrossTheFileBlocksAreReadExactly) {
  std::vector<std::string> lines;
  std::string bytes;
  std::vector<int32_t> starts = {0, 1};  // starts[n] = lineStart(n)
  for (int n = 1; n <= 300; ++n) {
    std::string line;
    for (int i = 0; i < (n * 37) % 230; ++i) line.push_back(static_cast<char>('a' + (n + i) % 26));
    lines.push_back(line);
    bytes += line + "\r\n";
    starts.push_back(static_cast<int32_t>(bytes.size()) + 1);
  }
  ASSERT_GT(bytes.size(), 4u * platform::DosFiles::kBlockSize);
  Open(bytes);
  auto showing = [&](int top) {
    std::vector<std::string> rows;
    for (int n = top; n < top + kRows; ++n) rows.push_back(n <= 300 ? lines[n - 1] : "");
    return rows;
  };
  EXPECT_EQ(Window(), showing(1));
  ScanToEnd();
  EXPECT_EQ(w.scanFrontier, 301);
  for (int n = 1; n <= 301; ++n) ASSERT_EQ(w.lineStart[n], starts[n]) << n;
  GoBottom(w);
  EXPECT_EQ(Window(), showing(279));
  PageUp(w);
  EXPECT_EQ(Window(), showing(257));
  for (int i = 0; i < 40; ++i) LineUp(w);
  EXPECT_EQ(Window(), showing(217));
  for (int i = 0; i < 3; ++i) LineDown(w);
  EXPECT_EQ(Window(), showing(220));
  PageDown(w);
  EXPECT_EQ(Window(), showing(242));
  GoTop(w);
  EXPECT_EQ(Window(), showing(1));
}

TEST_F(LineWindowTest, ARemovedFileStaysReadableThroughItsHandle) {
  OpenLines(100);
  std::filesystem::remove("MANUAL.TXT");
  GoBottom(w);
  EXPECT_EQ(Window(), Showing(79, 100));
  GoTop(w);
  EXPECT_EQ(Window(), Showing(1, 100));
}

TEST_F(LineWindowTest, ReleaseWindowEmptiesTheView) {
  OpenLines(30);
  ScanStep(w);
  ReleaseWindow(w);
  EXPECT_TRUE(w.windowLines.empty());
  EXPECT_TRUE(w.lineStart.empty());
  EXPECT_TRUE(w.scannedText.empty());
  EXPECT_TRUE(w.readBuffer.empty());
  EXPECT_EQ(LineStartOf(w, 1), 0);
  // A new view starts from scratch.
  toolkit::CloseFile(tk, w.docHandle);
  InitWindow(w, kRows, 0);
  ASSERT_EQ(OpenWindow(w, Str("MANUAL.TXT")), -1);
  EXPECT_EQ(Window(), Showing(1, 30));
}

}  // namespace
}  // namespace manual::viewer
