// Manuals written in UTF-8: shown as written, measured and scrolled in cells, searched by
// characters; code page 437 manuals as before.
#include <string>
#include <utility>
#include <vector>

#include "platform/document_text.h"
#include "platform/pc_keyboard.h"
#include "support/screen.h"
#include "viewer_fixture.h"

namespace manual::viewer {
namespace {

const std::string kReportLine =
    "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 \xC2\xA9 2026 Acme\xE2\x84\xA2 "
    "na\xC3\xAFve";
const std::string kMark = "\xEF\xBB\xBF";

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Lines joined with CR LF, and 30 numbered lines after them.
std::string Document(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& line : lines) s += line + "\r\n";
  for (int i = 1; i <= 30; ++i) s += "Line " + std::to_string(i) + "\r\n";
  return s;
}

class Utf8ManualTest : public ViewerTest {
 protected:
  // Text area row k (1-22) as a terminal that shows UTF-8 shows it.
  std::string Shown(int k) const { return testing::RowAsShown(pc.cells, pc.glyphs, k + 1, 2, 79); }
  // The text of row k up to its last non-space.
  std::string ShownTrimmed(int k) const {
    std::string s = Shown(k);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  std::vector<std::pair<int, int>> Highlighted() const {
    std::vector<std::pair<int, int>> cells;
    for (int r = 2; r <= 23; ++r)
      for (int c = 2; c <= 79; ++c)
        if (Attr(r, c) == kDialogAttr) cells.push_back({r, c});
    return cells;
  }
  static std::vector<std::pair<int, int>> Span(int row, int first, int n) {
    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < n; ++i) cells.push_back({row, first + i});
    return cells;
  }
  void Search(const std::string& text) {
    backend.Key(key::kF3);
    backend.Text(text);
    backend.Key(key::kEnter);
  }
  bool AnyGlyph() const {
    for (platform::Cell c : pc.cells)
      if (platform::CellExtension(c) != 0) return true;
    return false;
  }
};

TEST_F(Utf8ManualTest, ShowsAsWrittenWithAndWithoutTheMark) {
  for (const std::string& start : {std::string(), kMark}) {
    Doc(Document({start + kReportLine, "second"}));
    ViewKeys({});
    EXPECT_EQ(v.window.encoding, platform::TextEncoding::kUtf8);
    EXPECT_EQ(ShownTrimmed(1), kReportLine) << "mark: " << !start.empty();
    EXPECT_EQ(ShownTrimmed(2), "second");
    EXPECT_EQ(v.window.widestLine, 34);
  }
}

// The encoding is told from the first 64 KiB of the file, read in pieces: a character cut by the
// end of a piece counts whole, one cut by the end of the sample counts as valid, and what comes
// after the sample does not count.
TEST_F(Utf8ManualTest, TheEncodingIsToldFromTheFirst64KiB) {
  const std::string e = "\xC3\xA9";  // é
  // `start`, ASCII lines (CR LF ended) up to byte `offset`, `bytes` there, then more ASCII.
  auto doc = [](const std::string& start, size_t offset, const std::string& bytes) {
    std::string d = start;
    while (d.size() + 40 < offset) d += std::string(38, 'a') + "\r\n";
    d += std::string(offset - d.size(), 'b') + bytes + "\r\n";
    for (int i = 0; i < 50; ++i) d += "tail\r\n";
    return d;
  };
  const std::string early = "x" + e + "\r\n";
  const struct {
    const char* what;
    std::string doc;
    platform::TextEncoding encoding;
  } cases[] = {
      {"a character across two pieces", doc("", 32767, e), platform::TextEncoding::kUtf8},
      {"a character cut by the sample's end", doc(early, 65535, e), platform::TextEncoding::kUtf8},
      {"the first character after the sample", doc("", 65536, e), platform::TextEncoding::kCp437},
      {"a stray byte late in the sample", doc(early, 60000, "\xFF"),
       platform::TextEncoding::kCp437},
      {"a stray byte after the sample", doc(early, 70000, "\xFF"), platform::TextEncoding::kUtf8},
  };
  for (const auto& c : cases) {
    Doc(c.doc);
    ViewKeys({});
    EXPECT_EQ(v.window.encoding, c.encoding) << c.what;
  }
}

TEST_F(Utf8ManualTest, ACodePage437ManualStaysByteForByte) {
  // Box drawing, accented letters of the code page, and bytes that would be UTF-8 lead bytes.
  const std::string frame = "\xC9\xCD\xCD\xCD\xBB Caf\x82 \xE9t\xE9 \xC3";
  Doc(Document({frame, "\xBA\xB3\xC4\xDB\xB0"}));
  ViewKeys({});
  EXPECT_EQ(v.window.encoding, platform::TextEncoding::kCp437);
  EXPECT_EQ(WindowRow(1), Padded(frame));
  EXPECT_EQ(WindowRow(2), Padded("\xBA\xB3\xC4\xDB\xB0"));
  EXPECT_FALSE(AnyGlyph());
}

TEST_F(Utf8ManualTest, ControlsAndFormatCharactersNeverReachTheScreenAsThemselves) {
  Doc(
      Document({"a\xC2\x85"
                "b\xE2\x80\xAE"
                "c\xE2\x81\xA6"
                "d\xE2\x80\x8B"
                "e \xC3\xA9"}));
  ViewKeys({});
  EXPECT_EQ(WindowRow(1), Padded("a\xFE"
                                 "b\xFE"
                                 "c\xFE"
                                 "d\xFE"
                                 "e \x82"));
  EXPECT_FALSE(AnyGlyph());
}

// The same text in UTF-8 and in code page 437 (every character is in the code page): the same
// screens after the same keys, so widths, the sideways scroll and its marker count characters.
TEST_F(Utf8ManualTest, ScrollsSidewaysByCharactersAsTheSameTextInCodePage437) {
  const std::string utf8Line = Repeat("\xC3\xA9\xC3\xBC", 50);  // é ü, 100 characters
  const std::string cp437Line = Repeat("\x82\x81", 50);
  const std::vector<std::vector<platform::KeyEvent>> keySets = {
      {}, {key::kRight}, {key::kRight, key::kRight, key::kRight}, {key::kEnd, key::kRight}};
  for (const auto& keys : keySets) {
    std::vector<std::string> rows[2];
    int markers[2] = {0, 0};
    int i = 0;
    for (const std::string& line : {utf8Line, cp437Line}) {
      Doc(Document({"a " + line + " z"}));
      for (platform::KeyEvent k : keys) backend.Key(k);
      for (int r = 0; r < 22; ++r) backend.Key(key::kRight);
      ViewKeys({});
      for (int k = 1; k <= 22; ++k) rows[i].push_back(WindowRow(k));
      markers[i] = HorizontalMarker();
      EXPECT_EQ(v.window.widestLine, 104) << i;
      ++i;
    }
    EXPECT_EQ(rows[0], rows[1]) << keys.size() << " keys";
    EXPECT_EQ(markers[0], markers[1]);
    EXPECT_NE(markers[0], 0);
  }
}

TEST_F(Utf8ManualTest, OneRightMovesTheWindowByOneCharacter) {
  const std::string line = Repeat("\xC5\x91\xE2\x80\x94", 50);  // ő —, neither in the code page
  Doc(Document({line}));
  ViewKeys({key::kRight});
  EXPECT_EQ(Shown(1), Repeat("\xE2\x80\x94\xC5\x91", 39));
  EXPECT_EQ(v.window.widestLine, 100);
}

TEST_F(Utf8ManualTest, AWideCharacterCutByTheLeftEdgeShowsAsASpace) {
  Doc(
      Document({"\xE6\xBC\xA2\xE5\xAD\x97"
                "ab"}));  // two wide characters, four cells
  ViewKeys({});
  EXPECT_EQ(ShownTrimmed(1),
            "\xE6\xBC\xA2\xE5\xAD\x97"
            "ab");
  ViewKeys({key::kRight});
  EXPECT_EQ(ShownTrimmed(1),
            " \xE5\xAD\x97"
            "ab");
}

TEST_F(Utf8ManualTest, FindsNaiveAndHighlightsItsFiveCells) {
  Doc(Document({kReportLine}));
  Search("na\x8Bve");  // typed as the code page has it
  backend.Key(key::kEscape);
  View();
  EXPECT_EQ(Highlighted(), Span(2, 31, 5));
  EXPECT_EQ(ShownTrimmed(1), kReportLine);
}

// A search that runs ahead of the background scan takes the lines the scan indexes as it goes:
// they are searched as cells too, and the scan's count of cells sets the widest line.
TEST_F(Utf8ManualTest, ASearchAheadOfTheScanFindsByCharacters) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 60; ++i) lines.push_back("line " + std::to_string(i));
  lines[39] = "\xE2\x80\x94 na\xC3\xAFve \xE6\xBC\xA2 end";  // line 40: a dash, naive, a wide one
  Doc(Document(lines));
  Search("na\x8Bve");
  backend.Key(key::kEscape);
  View();
  ASSERT_GE(v.window.scanFrontier, 41) << "the search went through the scan";
  EXPECT_EQ(Highlighted(), Span(3, 4, 5));  // the hit's line stands on the window's second row
  EXPECT_EQ(ShownTrimmed(2), "\xE2\x80\x94 na\xC3\xAFve \xE6\xBC\xA2 end");
  EXPECT_EQ(v.window.widestLine, 14) << "dash, space, 5, space, 2 cells, space, 3";
}

// Plain text searched for in lines that hold other characters: the hit's cells count characters,
// whatever the line's bytes are (a line whose bytes lack the search text's longest run of ASCII
// is passed by without making its cells).
TEST_F(Utf8ManualTest, PlainTextIsFoundInTheCellsOfAnyLine) {
  const struct {
    const char* line;
    const char* search;
    int column;  // of the hit in the text area; 0 for none
    int length;
  } cases[] = {
      {"na\xC3\xAFve and NAIVE", "naive", 11, 5},  // the i with diaeresis is not an i
      {"\xE2\x80\x94"
       "dash",
       "DASH", 2, 4},  // a dash beyond the code page: one cell
      {"\xE6\xBC\xA2"
       "ab",
       "ab", 3, 2},                 // a wide character: two cells
      {"x\xCC\x81yz", "xy", 0, 0},  // x with a mark is not the plain x
      {"x\xCC\x81yz", "yz", 2, 2},
      {"a\tb c", "b c", 9, 3},      // a TAB: the cells as expanded
      {"abcdefg\th", "g h", 7, 3},  // ... whose space is in no byte
      // Letters of the code page typed as the code page has them, around ASCII.
      {"caf\xC3\xA9 au lait", "caf\x82 au", 1, 7},
      {"\xC3\xA9t\xC3\xA9", "\x82t\x82", 1, 3},
      {"\xC2\xAD"
       "soft",
       "soft", 2, 4},  // a soft hyphen shows as a stand-in cell
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + c.search);
    v.search = viewer::SearchState{};  // the search field starts empty, not with the last text
    Doc(Document({"f\xC3\xAFrst", c.line, "last"}));  // a UTF-8 manual whatever the line is
    Search(c.search);
    backend.Key(key::kEscape);
    if (c.column == 0) backend.Key(key::kEscape);  // the box that says nothing was found
    View();
    EXPECT_EQ(Highlighted(), c.column == 0 ? Span(0, 0, 0) : Span(3, c.column + 1, c.length))
        << c.line << " / " << c.search;
  }
}

TEST_F(Utf8ManualTest, FoldsAToZAndMatchesWhatTheCellsShow) {
  // A capital with an accent does not fold (as in code page 437 manuals); a quote mark beyond the
  // code page is not the plain quote that stands in for it.
  Doc(Document({"x \xE2\x80\x9Cquoted\xE2\x80\x9D CAF\xC3\x89 caf\xC3\xA9 \"plain\""}));
  Search("\"");
  backend.Key(key::kEscape);
  View();
  EXPECT_EQ(Highlighted(), Span(2, 23, 1));
  Search("CAF\x82");
  backend.Key(key::kEscape);
  View();
  EXPECT_EQ(Highlighted(), Span(2, 18, 4)) << "caf\xC3\xA9 only, not CAF\xC3\x89";
}

TEST_F(Utf8ManualTest, RepeatedSearchesGoOnFromHitToHit) {
  std::vector<std::string> lines = {"caf\xC3\xA9 \xE2\x80\x94 caf\xC3\xA9"};
  for (int i = 2; i <= 39; ++i) lines.push_back("Line " + std::to_string(i));
  lines.push_back("the caf\xC3\xA9");
  Doc(Document(lines));
  const std::vector<std::vector<std::pair<int, int>>> expected = {Span(2, 2, 4), Span(2, 9, 4),
                                                                  Span(3, 6, 4), Span(2, 2, 4)};
  for (size_t n = 1; n <= expected.size(); ++n) {
    Search("CAF\x82");
    for (size_t k = 1; k < n; ++k) {
      backend.Key(key::kF3);
      backend.Key(key::kEnter);
    }
    backend.Key(key::kEscape);
    View();
    EXPECT_EQ(Highlighted(), expected[n - 1]) << "search " << n;
    v.search = SearchState{};
  }
}

// A hit beyond the window's right edge shifts the window by cells: the same as for the same text
// in code page 437.
TEST_F(Utf8ManualTest, AHitBeyondColumn78ShiftsTheWindowByCells) {
  std::vector<std::pair<int, int>> highlights[2];
  std::string rows[2];
  int i = 0;
  for (const std::string& filler : {Repeat("\xC3\xA9", 90), Repeat("\x82", 90)}) {
    Doc(Document({"Line 0", filler + " target"}));
    Search("target");
    backend.Key(key::kEscape);
    View();
    highlights[i] = Highlighted();
    rows[i] = WindowRow(2);
    ++i;
  }
  EXPECT_EQ(highlights[0], highlights[1]);
  EXPECT_EQ(highlights[0], Span(3, 41, 6));
  EXPECT_EQ(rows[0], rows[1]);
}

}  // namespace
}  // namespace manual::viewer

namespace manual::viewer {
namespace {

// Searches typed in a UTF-8 locale, as the key decoder turns the characters into key presses.
class TypedSearchTest : public Utf8ManualTest {
 protected:
  void TypedSearch(const std::string& text) {
    backend.Key(key::kF3);
    backend.Key(key::kAltC);
    for (size_t i = 0; i < text.size();) {
      char32_t ch = 0;
      const int n = platform::DecodeUtf8(std::string_view(text).substr(i), ch);
      ASSERT_GT(n, 0);
      i += static_cast<size_t>(n);
      if (auto k = platform::TypedKey(ch)) backend.Key(*k);
    }
    backend.Key(key::kEnter);
  }
};

TEST_F(TypedSearchTest, CharactersBeyondTheCodePageFindTheirCells) {
  // Line 1: a stand-in of each character searched for stands before the character itself.
  Doc(
      Document({"? \" - e \xD1\x91\xD0\xBB\xD0\xBA\xD0\xB0 \xE2\x80\x9Cquoted\xE2\x80\x9D "
                "\xE2\x80\x94 \xC5\x91"}));
  const struct {
    const char* typed;
    std::vector<std::pair<int, int>> hit;
  } cases[] = {
      {"ёлка", Span(2, 10, 4)},
      {"“QUOTED”", Span(2, 15, 8)},  // a-z fold, the quotes must be the
                                     // quotes
      {"—", Span(2, 24, 1)},
      {"ő", Span(2, 26, 1)},
      {"E ё", Span(2, 8, 3)},
  };
  for (const auto& tc : cases) {
    TypedSearch(tc.typed);
    backend.Key(key::kEscape);
    View();
    EXPECT_EQ(Highlighted(), tc.hit) << tc.typed;
    v.search = SearchState{};
  }
}

TEST_F(TypedSearchTest, TheFieldShowsTheTypedCharactersAgainAtTheNextSearch) {
  Doc(Document({"x \xD1\x91\xD0\xB6 y"}));
  TypedSearch("ёж");
  backend.Key(key::kF3);
  backend.Key(key::kEnter);  // the same text again: the field shows it, as typed
  backend.Key(key::kEscape);
  View();
  EXPECT_EQ(Highlighted(), Span(2, 4, 2));
  EXPECT_EQ(v.search.searchText.size(), 2);
  EXPECT_NE(v.search.searchText.glyphAt(0), 0);
}

TEST_F(TypedSearchTest, InACodePage437ManualACharacterBeyondTheCodePageIsFoundNowhere) {
  // The stand-ins of ё and “ are in the text: they must not be taken for the characters.
  Doc(Document({"what? \"quoted\" - ?"}));
  for (const char* typed : {"ё", "“quoted", "—"}) {
    TypedSearch(typed);
    backend.Key(key::kEnter);  // the key that takes the "Match not found!" box away
    backend.Key(key::kEscape);
    View();
    EXPECT_EQ(v.window.encoding, platform::TextEncoding::kCp437);
    EXPECT_TRUE(Highlighted().empty()) << typed;
    v.search = SearchState{};
  }
}

}  // namespace
}  // namespace manual::viewer
