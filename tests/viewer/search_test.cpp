#include <algorithm>
#include <array>
#include <iterator>
#include <tuple>
#include <vector>

#include "support/looks.h"
#include "viewer_fixture.h"

namespace manual::viewer {
namespace {

using Cells = platform::CellArray;

// A document of `count` plain lines with `text` put on the given lines.
std::string With(int count, const std::vector<std::pair<int, std::string>>& special) {
  std::string s;
  for (int i = 1; i <= count; ++i) {
    std::string line = "Line " + std::to_string(i);
    for (const auto& [n, text] : special)
      if (n == i) line = text;
    s += line + "\r\n";
  }
  return s;
}

class SearchTest : public ViewerTest {
 protected:
  // F3, the text, Enter.
  void Search(const std::string& text) {
    backend.Key(key::kF3);
    backend.Text(text);
    backend.Key(key::kEnter);
  }
  // F3 and Enter on the text the dialog offers.
  void SearchAgain() {
    backend.Key(key::kF3);
    backend.Key(key::kEnter);
  }
  // Screen rows (2-23) and columns (2-79) that carry the highlight colour.
  std::vector<std::pair<int, int>> Highlighted() const {
    std::vector<std::pair<int, int>> cells;
    for (int r = 2; r <= 23; ++r)
      for (int c = 2; c <= 79; ++c)
        if (Attr(r, c) == kDialogAttr) cells.push_back({r, c});
    return cells;
  }
  // Runs the view and returns the highlight as it stood when the last key was read.
  std::vector<std::pair<int, int>> HighlightAfter(int viewMode = kModeKeep) {
    backend.Key(key::kEscape);
    View(viewMode);
    return Highlighted();
  }
  static std::vector<std::pair<int, int>> Span(int row, int first, int n) {
    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < n; ++i) cells.push_back({row, first + i});
    return cells;
  }
};

// Searches that end in one hit, one fresh view each: the document (plain numbered lines with some
// lines replaced), the keys before the search, the text typed into the dialog, the keys after
// it; then the highlight, window rows and search text that must follow.
struct HitCase {
  const char* name;
  int lines;
  std::vector<std::pair<int, std::string>> special;
  std::vector<platform::KeyEvent> before;
  std::string text;
  std::vector<platform::KeyEvent> after;
  std::tuple<int, int, int> highlight;             // screen row, first column, cells
  std::vector<std::pair<int, std::string>> shows;  // window rows (1-22) and their text
  std::string searchText;                          // as kept; empty: not looked at
};

void PrintTo(const HitCase& c, std::ostream* os) {
  *os << c.name;
}

class SearchHitTest : public SearchTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(SearchHitTest, HighlightsTheHit) {
  const HitCase& c = GetParam();
  Doc(With(c.lines, c.special));
  for (platform::KeyEvent k : c.before) backend.Key(k);
  Search(c.text);
  for (platform::KeyEvent k : c.after) backend.Key(k);
  auto [row, first, n] = c.highlight;
  EXPECT_EQ(HighlightAfter(), Span(row, first, n));
  if (!c.searchText.empty()) {
    EXPECT_EQ(v.search.searchText, c.searchText);
  }
  for (const auto& [k, text] : c.shows) EXPECT_EQ(WindowRow(k), Padded(text)) << "row " << k;
}

INSTANTIATE_TEST_SUITE_P(
    , SearchHitTest,
    ::testing::Values(HitCase{"FindsWithoutRegardToCaseOfAToZ",
                              30,
                              {{5, "the Calibration step"}},
                              {},
                              "cALIBRATION",
                              {},
                              {6, 6, 11},
                              // characters keep their case; the window did not move
                              {{5, "the Calibration step"}, {1, "Line 1"}},
                              "CALIBRATION"},
                      HitCase{"LeadingSpacesCountTrailingDoNot",
                              30,
                              {{4, "xx  ab"}, {6, "ab"}},
                              {},
                              "  ab   ",
                              {},
                              {5, 4, 4},
                              {},
                              "  AB"},
                      // The window moved after the first hit, so F3 and Enter again start a new
                      // search from the window's top line (2): it finds line 3 again, on the
                      // window's second row, instead of going on to line 40.
                      HitCase{"AWindowMoveStartsANewSearch",
                              60,
                              {{3, "ab"}, {40, "ab"}},
                              {},
                              "ab",
                              {key::kDown, key::kF3, key::kEnter},
                              {3, 2, 2},
                              {{1, "Line 2"}, {2, "ab"}},
                              ""},
                      HitCase{"WrapsAroundToLinesAboveTheWindow",
                              60,
                              {{3, "needle"}},
                              {key::kPageDown},
                              "needle",
                              {},
                              {3, 2, 6},
                              {{1, "Line 2"}},
                              ""},
                      HitCase{"HitInShortDocumentStaysOnItsRow",
                              20,
                              {{5, "five"}},
                              {},
                              "five",
                              {},
                              {6, 2, 4},
                              {},
                              ""}),
    [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

TEST_F(SearchTest, HighLettersMatchOnlyThemselves) {
  Doc(With(30, {{3, "caf\x82 CAF\x90"}}));  // e-acute and E-acute of code page 437
  Search("caf\x82");
  EXPECT_EQ(HighlightAfter(), Span(4, 2, 4));
  Search("CAF\x90");
  EXPECT_EQ(HighlightAfter(kModeResume), Span(4, 7, 4));
}

TEST_F(SearchTest, HighlightLastsUntilTheNextHandledKey) {
  Doc(With(30, {{5, "abc"}}));
  Search("abc");
  backend.Key('x', 45);  // an ignored key does not redraw
  EXPECT_EQ(HighlightAfter(), Span(6, 2, 3));
  backend.Key(key::kF1);
  EXPECT_TRUE(HighlightAfter(kModeResume).empty());
}

TEST_F(SearchTest, RepeatVisitsEveryHitInOrderThenWraps) {
  Doc(With(30, {{3, "ab ab"}, {9, "zab"}}));
  Search("ab");
  EXPECT_EQ(HighlightAfter(), Span(4, 2, 2));
  SearchAgain();
  EXPECT_EQ(HighlightAfter(kModeResume), Span(4, 5, 2));
  SearchAgain();
  EXPECT_EQ(HighlightAfter(kModeResume), Span(10, 3, 2));
  SearchAgain();
  EXPECT_EQ(HighlightAfter(kModeResume), Span(4, 2, 2));
}

TEST_F(SearchTest, SmallLettersAfterAHitStartANewSearchFromTheTop) {
  Doc(With(30, {{3, "ab ab"}}));
  Search("ab");
  SearchAgain();
  EXPECT_EQ(HighlightAfter(), Span(4, 5, 2));
  // Typing the text in small letters differs from the capitalised text: a new search.
  backend.Key(key::kF3);
  backend.Key(key::kAltC);  // clears the field
  backend.Text("ab");
  backend.Key(key::kEnter);
  EXPECT_EQ(HighlightAfter(kModeResume), Span(4, 2, 2));
}

TEST_F(SearchTest, HitFarBelowComesToTheSecondRowHitOnLastLineToTheLastRow) {
  Doc(With(300, {{222, "far away"}, {300, "the end"}}));
  Search("far");
  EXPECT_EQ(HighlightAfter(), Span(3, 2, 3));
  EXPECT_EQ(WindowRow(1), Padded("Line 221"));
  Search("the end");
  EXPECT_EQ(HighlightAfter(kModeResume), Span(23, 2, 7));
  EXPECT_EQ(WindowRow(22), Padded("the end"));
}

TEST_F(SearchTest, SidewaysShiftBringsTheHitIntoView) {
  Doc(With(30, {{4, std::string(99, '.') + "HIT"}, {6, std::string(29, '-') + "HIT"}}));
  Search("hit");
  EXPECT_EQ(HighlightAfter(), Span(5, 41, 3));  // window column 40
  EXPECT_EQ(v.view.firstColumn, 61);
  // A hit at position 30 while the window is scrolled to column 50 goes back to column 1.
  for (int i = 0; i < 40; ++i) backend.Key(key::kRight);  // 61 + 40 = ... capped below
  backend.Key(key::kCtrlLeft);
  for (int i = 0; i < 49; ++i) backend.Key(key::kRight);
  Search("---HIT");
  EXPECT_EQ(HighlightAfter(kModeResume), Span(7, 28, 6));
  EXPECT_EQ(v.view.firstColumn, 1);
}

TEST_F(SearchTest, NotFoundShowsTheBoxAndPutsTheScreenBack) {
  Doc(testing::CrLfLines(40));
  testing::LookLog log(*this);
  Search("nowhere");
  backend.Key('k', 37);  // the key that takes the box away
  backend.Key(key::kEscape);
  View(kModeKeep);
  // The box as the last blocking key read saw it; the screen as the view first showed it.
  ASSERT_FALSE(log.Blocking().empty());
  const testing::LookLog::Look& box = *log.Blocking().back();
  const Cells& before = log.looks().front().cells;
  EXPECT_EQ(box.Row(5, 32, 47), "Match not found!");
  EXPECT_EQ(box.Cell(4, 30), (kDialogAttr << 8) | 201);
  EXPECT_EQ(box.Cell(6, 49), (kDialogAttr << 8) | 188);
  EXPECT_EQ(box.Attr(5, 50), kShadowAttr);
  EXPECT_EQ(box.Attr(7, 51), kShadowAttr);
  EXPECT_EQ(box.Char(7, 51), before[6 * 80 + 50] & 0xFF);  // shadows keep the characters
  // Afterwards the screen is as before: nothing moved, no highlight.
  for (int i = 0; i < 24 * 80; ++i) {
    if (i / 80 == 23) continue;  // the bottom bar's marker moves with the first handled key
    ASSERT_EQ(pc.cells[i], before[i]) << i;
  }
  EXPECT_EQ(v.search.searchText, "NOWHERE");
}

TEST_F(SearchTest, DialogLayoutAndEscapeLeaveEverythingAsItWas) {
  Doc(testing::CrLfLines(40));
  testing::LookLog log(*this);
  backend.Key(key::kF3);
  backend.Text("abc");
  backend.Key(key::kEscape);
  backend.Key(key::kEscape);
  View(kModeKeep);
  // The dialog at its first key read; the screen at the key loop's last poll before it.
  const auto& looks = log.looks();
  auto first = std::find_if(looks.begin(), looks.end(), [](const auto& l) { return l.waitMs < 0; });
  ASSERT_NE(first, looks.end());
  auto poll = std::find_if(std::make_reverse_iterator(first), looks.rend(),
                           [](const auto& l) { return l.waitMs >= 0; });
  ASSERT_NE(poll, looks.rend());
  const testing::LookLog::Look& dialog = *first;
  const Cells& before = poll->cells;
  EXPECT_EQ(dialog.Row(6, 11, 30), " Enter Search Text: ");
  EXPECT_EQ(dialog.Cell(4, 10), (kDialogAttr << 8) | 201);
  EXPECT_EQ(dialog.Cell(8, 70), (kDialogAttr << 8) | 188);
  EXPECT_EQ(dialog.Cell(5, 31), (kDialogAttr << 8) | 218);
  EXPECT_EQ(dialog.Cell(7, 69), (kDialogAttr << 8) | 217);
  for (int c = 32; c <= 68; ++c) EXPECT_EQ(dialog.Cell(6, c), (kDialogAttr << 8) | ' ') << c;
  for (int r = 5; r <= 8; ++r) EXPECT_EQ(dialog.Attr(r, 71), kShadowAttr) << r;
  for (int c = 12; c <= 72; ++c) EXPECT_EQ(dialog.Attr(9, c), kShadowAttr) << c;
  EXPECT_EQ(dialog.Attr(9, 11), 31);
  EXPECT_TRUE(pc.CursorVisible() == false);
  for (int i = 0; i < 23 * 80; ++i) ASSERT_EQ(pc.cells[i], before[i]) << i;
  EXPECT_EQ(v.search.searchText, "");  // Escape searched nothing
}

TEST_F(SearchTest, CursorIsVisibleInTheFieldAndHiddenAgainAfter) {
  Doc(testing::CrLfLines(40));
  testing::LookLog log(*this);
  Search("zzz");
  backend.Key(key::kEnter);  // the not-found box
  backend.Key(key::kEscape);
  View(kModeKeep);
  // The first key read with the cursor showing is the field's.
  std::vector<const testing::LookLog::Look*> blocking = log.Blocking();
  auto editing = std::find_if(blocking.begin(), blocking.end(),
                              [](const auto* l) { return l->cursorVisible; });
  ASSERT_NE(editing, blocking.end());
  EXPECT_EQ((*editing)->cursorRow, 6);
  EXPECT_EQ((*editing)->cursorColumn, 32);
  EXPECT_FALSE(pc.CursorVisible());
}

TEST_F(SearchTest, TheDialogOffersTheLastTextInCapitals) {
  Doc(With(30, {{7, "tango"}}));
  Search("tan");
  testing::LookLog log(*this);
  SearchAgain();
  HighlightAfter();
  // The second dialog's first key read: the first dialog read 4 keys.
  ASSERT_GE(log.Blocking().size(), 5u);
  EXPECT_EQ(log.Blocking()[4]->Row(6, 32, 36), "TAN  ");
}

TEST_F(SearchTest, ALineBeyondTheLastShownLineIsNeverAHit) {
  // Line 780 has a start in the index but cannot be shown; the search does not stop there.
  Doc(With(1000, {{780, "only here"}, {779, "last shown"}}));
  Search("only here");
  backend.Key('k', 37);
  HighlightAfter();
  EXPECT_TRUE(Highlighted().empty());
  EXPECT_EQ(v.window.lineStart.size(), 781u);
  Search("last shown");
  EXPECT_EQ(HighlightAfter(kModeResume), Span(23, 2, 10));
  EXPECT_EQ(WindowRow(22), Padded("last shown"));
}

TEST_F(SearchTest, SearchIndexesLinesBeyondTheScan) {
  Doc(With(400, {{350, "deep"}}));
  Search("deep");
  HighlightAfter();
  EXPECT_GE(v.window.scanFrontier, 351);
  EXPECT_EQ(WindowRow(2), Padded("deep"));
}

TEST_F(SearchTest, SearchStateSurvivesANewView) {
  Doc(With(30, {{7, "tango"}}));
  Search("tango");
  backend.Key(key::kEscape);
  View(kModeFull);
  EXPECT_EQ(v.search.searchText, "TANGO");
  EXPECT_TRUE(v.search.matchFound);
}

}  // namespace
}  // namespace manual::viewer
