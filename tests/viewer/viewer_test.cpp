/*
 * Drives ViewDocument with a scripted keyboard and checks the text cells it leaves on an 80 by 25
 * screen. Keys are queued first, usually with Escape last, because the call handles them itself
 * before it returns. What the caller passes as mode comes back changed: 3 when the view stays
 * open, 0 when a full view has ended. A view kept open can be continued by a later call in
 * kModeResume, and tests that need a fresh start or a closed file end it with kModeEnd. Char, Attr
 * and Text count rows and columns from 1, while pc.cells is indexed from 0.
 */
#include "viewer/viewer.h"

#include <array>

#include "support/looks.h"
#include "toolkit/file_access.h"
#include "viewer_fixture.h"

namespace manual::viewer {
namespace {

using Cells = platform::CellArray;

TEST_F(ViewerTest, FirstScreenCellForCell) {
  Doc(testing::CrLfLines(30));
  pc.cells.fill(0x0758);  // what the screen held before: grey X on black
  // The screen as the user first sees it, before any key is handled.
  testing::LookLog log(*this);
  ViewKeys({});
  ASSERT_FALSE(log.looks().empty());
  // Char, Attr and WindowRow read pc.cells, so the recorded first look is copied back there before
  // the checks.
  pc.cells = log.looks().front().cells;
  const std::string help =
      "       Use Arrow keys, PgUp, PgDn, Home, keys. Escape to end, P to print       ";
  ASSERT_EQ(help.size(), 79u);
  EXPECT_EQ(Text(25, 1, 79), help);
  for (int c = 1; c <= 79; ++c) EXPECT_EQ(Attr(25, c), 0x1F) << c;
  EXPECT_EQ(pc.cells[24 * 80 + 79], 0x0758) << "column 80 of row 25 is never written";

  // The widths add up to 80: 2 for the corner and first bar, 11 for the key label, 19 bars, 14 for
  // the bracketed name, 33 bars and the closing corner.
  std::string top = "\xc9\xcd[F3-Search]" + std::string(19, '\xcd') + "[ MANUAL.TXT ]" +
                    std::string(33, '\xcd') + "\xbb";
  ASSERT_EQ(top.size(), 80u);
  EXPECT_EQ(Text(1), top);
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(Attr(1, c), 31) << c;

  for (int r = 2; r <= 23; ++r) {
    EXPECT_EQ(Char(r, 1), 186) << r;
    EXPECT_EQ(Attr(r, 1), 31) << r;
    // Arrows sit at both ends of the bar, and the marker starts on row 3, just below the upper
    // arrow.
    uint8_t bar = r == 2 ? 24 : r == 23 ? 25 : r == 3 ? 4 : 177;
    EXPECT_EQ(Char(r, 80), bar) << r;
    EXPECT_EQ(Attr(r, 80), 113) << r;
    EXPECT_EQ(WindowRow(r - 1), Padded("Line " + std::to_string(r - 1))) << r;
    for (int c = 2; c <= 79; ++c) ASSERT_EQ(Attr(r, c), 31) << r << "," << c;
  }
  std::string bottom = "\xc8\x1b\x04" + std::string(75, '\xb1') + "\x1a\xbc";
  EXPECT_EQ(Text(24), bottom);
  EXPECT_EQ(Attr(24, 1), 31);
  EXPECT_EQ(Attr(24, 80), 31);
  for (int c = 2; c <= 79; ++c) EXPECT_EQ(Attr(24, c), 113) << c;
  EXPECT_FALSE(pc.CursorVisible());
  EXPECT_EQ(fileName, "MANUAL.TXT");  // trimmed and in capitals in the caller's variable
  EXPECT_EQ(mode, 3);                 // a view left open reports ModeResume
}

TEST_F(ViewerTest, EscapeInFullModeRestoresTheScreenUnderTheFrame) {
  Doc(testing::CrLfLines(40));
  // The multiplier is odd, so all 2000 cells get different values even after the cut to 16 bits,
  // and a cell restored to the wrong place shows up.
  for (int i = 0; i < platform::kScreenCells; ++i) pc.cells[i] = static_cast<uint16_t>(i * 7919);
  Cells before = pc.cells;
  ViewKeys({key::kPageDown, key::kRight}, kModeFull);
  // Only the first 24 rows are compared, since row 25 is not put back: it keeps the help line's
  // colour with blank text.
  for (int i = 0; i < 24 * 80; ++i) ASSERT_EQ(pc.cells[i], before[i]) << i;
  EXPECT_EQ(Text(25, 1, 7), "       ");
  EXPECT_EQ(Attr(25, 1), 0x1F);  // the help line stays
  EXPECT_EQ(pc.files.OpenCount(), 0);
  EXPECT_EQ(mode, 0);
  // Foreground 15 on background 1 is the view's own attribute, 1 * 16 + 15 = 31.
  EXPECT_EQ(con.foreground, 15);
  EXPECT_EQ(con.background, 1);
}

// With 100 lines and 22 rows the last top line is 79, as 79 + 21 = 100. A page is 22 lines, so
// Page Down goes from 1 to 23, and five of them would reach 111 but stop at 79. Page Down, Down,
// Page Up passes 23 and 24 and ends on 2.
TEST_F(ViewerTest, WindowMovesByKey) {
  Doc(testing::CrLfLines(100));
  struct Case {
    std::vector<platform::KeyEvent> keys;
    int top;
  } cases[] = {
      {{key::kDown}, 2},
      {{key::kDown, key::kDown, key::kUp}, 2},
      {{key::kUp}, 1},
      {{key::kPageDown}, 23},
      {{key::kPageDown, key::kPageDown, key::kPageUp}, 23},
      {{key::kPageDown, key::kDown, key::kPageUp}, 2},
      {{key::kPageUp}, 1},
      {{key::kPageDown, key::kPageDown, key::kHome}, 1},
      {{key::kEnd}, 79},
      {{key::kEnd, key::kPageDown}, 79},
      {{key::kEnd, key::kDown}, 79},
      {{key::kEnd, key::kUp}, 78},
      {{key::kPageDown, key::kPageDown, key::kPageDown, key::kPageDown, key::kPageDown}, 79},
  };
  for (const auto& c : cases) {
    for (auto k : c.keys) backend.Key(k);
    backend.Key(key::kEscape);
    View(kModeKeep);
    EXPECT_EQ(WindowRow(1), Padded("Line " + std::to_string(c.top))) << c.top;
    EXPECT_EQ(WindowRow(22), Padded("Line " + std::to_string(c.top + 21))) << c.top;
    // Start the next case on a fresh view.
    mode = kModeEnd;
    ViewDocument(v, fileName, width, rows, attr, clean, mode);
  }
}

TEST_F(ViewerTest, SidewaysScroll) {
  std::string wide(120, 'w');
  for (int i = 0; i < 120; ++i) wide[i] = static_cast<char>('a' + i % 26);
  Doc("short\r\n" + wide + "\r\n");
  // Three steps right from column 1 make column 4 the first one shown, so "short" is cut to "rt"
  // and the wide line starts at offset 3.
  ViewKeys({key::kRight, key::kRight, key::kRight});
  EXPECT_EQ(v.view.firstColumn, 4);
  EXPECT_EQ(WindowRow(2), wide.substr(3, 78));
  EXPECT_EQ(WindowRow(1), Padded("rt"));
  ViewKeys({key::kLeft}, kModeResume);
  EXPECT_EQ(v.view.firstColumn, 3);
  // Ctrl-Left goes from column 3 straight to 1, where a single Left would stop at 2.
  ViewKeys({key::kCtrlLeft}, kModeResume);
  EXPECT_EQ(v.view.firstColumn, 1);
  ViewKeys({key::kLeft}, kModeResume);
  EXPECT_EQ(v.view.firstColumn, 1);
  // Right stops one step past the widest line, which shows a blank window.
  for (int i = 0; i < 130; ++i) backend.Key(key::kRight);
  ViewKeys({}, kModeResume);
  EXPECT_EQ(v.view.firstColumn, 121);
  EXPECT_EQ(WindowRow(2), Padded(""));
  // Home resets the column as well as the top line, here from 121 back to 1.
  ViewKeys({key::kHome}, kModeResume);
  EXPECT_EQ(v.view.firstColumn, 1);
}

TEST_F(ViewerTest, OneCharacterKeysDoNothingExtendedKeysRedraw) {
  Doc(testing::CrLfLines(30));
  for (const auto& [k, redraws] : std::vector<std::pair<platform::KeyEvent, bool>>{
           {{'x', 45}, false},
           {{'5', 6}, false},
           {{13, 28}, false},
           {{' ', 57}, false},
           {{9, 15}, false},
           {key::kF1, true},
           {key::kCtrlRight, true},
           {key::kInsert, true},
           {{0, 27}, true},  // an extended key whose code is 27 is not Escape
       }) {
    bool spoiled = false;
    backend.onPump = [&](platform::Pc& p, int) {
      if (!spoiled) p.cells[5 * 80 + 10] = 0x4F21, spoiled = true;
    };
    ViewKeys({k}, kModeResume);
    backend.onPump = nullptr;
    if (redraws)
      EXPECT_EQ(pc.cells[5 * 80 + 10], (31 << 8) | ' ') << int(k.ch) << "/" << int(k.scan);
    else
      EXPECT_EQ(pc.cells[5 * 80 + 10], 0x4F21) << int(k.ch) << "/" << int(k.scan);
    EXPECT_EQ(WindowRow(1), Padded("Line 1"));
  }
}

TEST_F(ViewerTest, ShortDocumentsAndTheTwentyTwoLineDocument) {
  Doc(testing::CrLfLines(10));
  ViewKeys({key::kDown, key::kPageDown, key::kUp});
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(WindowRow(k), Padded("Line " + std::to_string(k)));
  for (int k = 11; k <= 22; ++k) EXPECT_EQ(WindowRow(k), Padded("")) << k;
  // Ten numbered lines give 12, not 11: one more line is counted after the last, just as 200 lines
  // count as 201 in the marker test. With 22 lines the window is already full, and the value stops
  // at 23.
  EXPECT_EQ(v.window.nextLine, 12);

  Doc(testing::CrLfLines(22));
  ViewKeys({key::kDown, key::kPageDown}, kModeKeep);
  EXPECT_EQ(WindowRow(1), Padded("Line 1"));
  EXPECT_EQ(WindowRow(22), Padded("Line 22"));
  EXPECT_EQ(v.window.nextLine, 23);
}

TEST_F(ViewerTest, EndOfALongDocumentShowsLine779Last) {
  Doc(testing::CrLfLines(1000));
  ViewKeys({key::kEnd, key::kDown});
  EXPECT_EQ(WindowRow(1), Padded("Line 758"));
  EXPECT_EQ(WindowRow(22), Padded("Line 779"));
  EXPECT_EQ(v.window.scanFrontier, 780);
  EXPECT_EQ(v.window.scanComplete, -1);
}

TEST_F(ViewerTest, VerticalMarkerFollowsTheWindowOnceTheScanIsComplete) {
  Doc(testing::CrLfLines(200));
  ViewKeys({key::kEnd});
  // Window on lines 179-200, index complete at 201 lines: 20 * 179 / 201 = 17, row 20.
  EXPECT_EQ(VerticalMarker(), 20);
  ViewKeys({key::kHome}, kModeResume);
  EXPECT_EQ(VerticalMarker(), 3);
  // The cell the marker left must be filled with the bar pattern again, or two markers would show.
  EXPECT_EQ(Char(20, 80), 177);
}

TEST_F(ViewerTest, VerticalMarkerWaitsForTheScan) {
  Doc(testing::CrLfLines(200));
  // The first key comes before the scan reached the end: the marker stays at the top.
  ViewKeys({key::kPageDown, key::kPageDown});
  EXPECT_EQ(v.window.scanComplete, 0);
  EXPECT_EQ(VerticalMarker(), 3);
}

TEST_F(ViewerTest, HorizontalMarkerPositions) {
  struct Case {
    int widest;
    int rights;
    int column;
  } cases[] = {{60, 0, 4}, {100, 0, 3}, {300, 149, 41}};
  for (const auto& c : cases) {
    Doc(std::string(static_cast<size_t>(c.widest), 'x') + "\r\nshort\r\n");
    for (int i = 0; i < c.rights; ++i) backend.Key(key::kRight);
    // F1 moves nothing but redraws the window, so the marker is checked after a redraw at the
    // final position.
    ViewKeys({key::kF1});
    EXPECT_EQ(HorizontalMarker(), c.column) << c.widest << " " << c.rights;
    mode = kModeEnd;
    ViewDocument(v, fileName, width, rows, attr, clean, mode);
  }
}

TEST_F(ViewerTest, PrintKeyRunsTheMenuThenStartsAgainFromTheTop) {
  Doc(testing::CrLfLines(60));
  int menus = 0;
  v.printMenu = [&] {
    ++menus;
    // The menu leaves its own picture on the screen.
    std::fill(pc.cells.begin(), pc.cells.begin() + 24 * 80, 0x1F2E);
  };
  // One key queue serves all the restarts: Down is read by the view that follows the first menu,
  // then the capital P opens the second menu and Escape ends the third view.
  Keys({key::kPageDown, key::kRight, {'p', 25}, key::kDown});
  ViewKeys({{'P', 25}}, kModeFull);
  EXPECT_EQ(menus, 2);
  // Escape ended a fresh full view: the screen under the frame is the menu's.
  for (int i = 0; i < 24 * 80; ++i) ASSERT_EQ(pc.cells[i], 0x1F2E) << i;
  EXPECT_EQ(pc.files.OpenCount(), 0);
}

TEST_F(ViewerTest, ACharacterTypedBeyondTheCodePageWithTheStandInPIsNotThePrintKey) {
  Doc(testing::CrLfLines(60));
  int menus = 0;
  v.printMenu = [&] { ++menus; };
  // The first field holds a plain letter, but the scan code is 0 and the third field holds the
  // character really typed. Comparing the first field alone would run the menu twice here.
  const platform::KeyEvent circledP{'p', 0, 0x24DF};  // as the key decoder makes it
  ViewKeys({circledP, {'P', 0, 0x2119}}, kModeKeep);
  EXPECT_EQ(menus, 0);
}

TEST_F(ViewerTest, RestartAfterPrintingShowsLineOneAtColumnOne) {
  Doc(testing::CrLfLines(60, "Row number "));
  testing::LookLog log(*this);
  // SIZE_MAX also makes the ASSERT_LT below fail if the menu never ran.
  size_t looksBeforeMenu = SIZE_MAX;  // the first look after the menu is the restarted view's
  v.printMenu = [&] { looksBeforeMenu = log.looks().size(); };
  ViewKeys({key::kPageDown, key::kRight, key::kRight, {'p', 25}}, kModeKeep);
  ASSERT_LT(looksBeforeMenu, log.looks().size());
  EXPECT_EQ(v.view.firstColumn, 1);
  EXPECT_EQ(mode, 0);  // the restarted view is a full view
  // The restarted full view has already restored the screen on Escape, so its window can only be
  // seen in the recorded look.
  pc.cells = log.looks()[looksBeforeMenu].cells;
  EXPECT_EQ(WindowRow(1), Padded("Row number 1"));
  EXPECT_EQ(WindowRow(22), Padded("Row number 22"));
}

TEST_F(ViewerTest, KeepThenResumeShowsTheSameWindow) {
  Doc(testing::CrLfLines(60));
  ViewKeys({key::kPageDown, key::kRight}, kModeKeep);
  EXPECT_EQ(mode, 3);
  Cells kept = pc.cells;
  pc.cells[0] = 0x0741;  // the frame is not drawn again on a resume
  ViewKeys({}, kModeResume);
  EXPECT_EQ(pc.cells[0], 0x0741);
  EXPECT_EQ(WindowRow(1), std::string("ine 23") + std::string(72, ' '));
  EXPECT_EQ(pc.cells[5 * 80 + 5], kept[5 * 80 + 5]);
  mode = kModeEnd;
  ViewDocument(v, fileName, width, rows, attr, clean, mode);
  EXPECT_EQ(pc.files.OpenCount(), 0);
}

TEST_F(ViewerTest, MissingDocumentReturnsAtOnceLeavingTheEmptyFrame) {
  // No document is written, and no Escape is queued: the call has to return by itself, with this
  // key still unread.
  backend.Key(key::kDown);
  View(kModeFull);
  EXPECT_FALSE(backend.ScriptDone());  // no key was read
  EXPECT_EQ(Char(1, 1), 201);
  EXPECT_EQ(WindowRow(1), Padded(""));
  EXPECT_EQ(toolkit::FileError(tk), 53);
}

TEST_F(ViewerTest, LowStringSpaceEndsTheViewAtOnce) {
  // Each line is 97 or 98 characters long, so a full window of 22 lines needs 2147 characters,
  // more than the space set below leaves for text.
  Doc(testing::CrLfLines(60, std::string(95, '=') + " "));
  // Room to draw and to read a few lines, not to fill the window.
  con.space.SetSize(con.space.Used() + 400 + 2048 + 1000);
  Keys({key::kPageDown, key::kPageDown, key::kEnd});
  View(kModeFull);
  EXPECT_EQ(toolkit::FileError(tk), 14);
  EXPECT_FALSE(backend.ScriptDone());  // it gave up before reading a key
  EXPECT_EQ(Char(1, 1), 201);          // nothing was taken down
  EXPECT_TRUE(v.view.open);
}

TEST_F(ViewerTest, DocumentBytesLandInCellsUnchanged) {
  // The spaces before B and C end the hex escapes, which would otherwise take those letters as
  // further digits. Byte 27 inside the document is text and must not act as the Escape key.
  std::string hostile = "A\x1b]0;owned\x07 B\x01\x7f\xff\xc9 C";
  Doc(hostile + "\r\n");
  ViewKeys({});
  for (size_t i = 0; i < hostile.size(); ++i)
    EXPECT_EQ(Char(2, 2 + static_cast<int>(i)), static_cast<uint8_t>(hostile[i])) << i;
}

// The bracketed name of 64 letters is 68 wide and starts at offset 5, inside the offsets 2 to 12
// that the key label needs, so the label is left out. With 50 letters it starts at offset 12, and
// the label fits at the cost of one bracket.
TEST_F(ViewerTest, TitleLineForLongNames) {
  console::Str name64(std::string(64, 'N'));
  console::Str t = BuildTitleLine(name64, 78);
  EXPECT_EQ(t.size(), 80);
  EXPECT_EQ(t.str().substr(5, 68), "[ " + std::string(64, 'N') + " ]");
  EXPECT_EQ(t.str().find("[F3-Search]"), std::string::npos);
  console::Str t50 = BuildTitleLine(console::Str(std::string(50, 'M')), 78);
  EXPECT_EQ(t50.str().substr(2, 11), "[F3-Search]");
  // "[F3-Search]" covers the "[" of the bracketed name.
  EXPECT_EQ(t50.str().substr(13, 53), " " + std::string(50, 'M') + " ]");
}

// With two rows the right side has no arrows, bar or marker, just the frame character in the
// frame's attribute. The bottom border moves up to row 4, which is rows + 2.
TEST_F(ViewerTest, TwoRowWindowHasPlainRightBorder) {
  Doc(testing::CrLfLines(5));
  rows = 2;
  ViewKeys({key::kDown});
  EXPECT_EQ(Char(2, 80), 186);
  EXPECT_EQ(Char(3, 80), 186);
  EXPECT_EQ(Attr(2, 80), 31);
  EXPECT_EQ(Char(4, 1), 200);
}

}  // namespace
}  // namespace manual::viewer
