// UTF-8 manuals: which documents are read as UTF-8, the decoding of their sequences, and their
// lines as screen cells with glyphs beyond code page 437.
#include "platform/document_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace manual::platform {
namespace {

std::string Bytes(const char* s, size_t n) {
  return std::string(s, n);
}

TEST(DecodeUtf8, ValidInvalidAndCutSequences) {
  const struct {
    std::string bytes;
    int length;
    char32_t ch;
  } cases[] = {
      {"A", 1, U'A'},
      {Bytes("\0", 1), 1, 0},
      {"\xC2\x80", 2, 0x80},
      {"\xC3\xA9", 2, U'é'},
      {"\xDF\xBF", 2, 0x7FF},
      {"\xE0\xA0\x80", 3, 0x800},
      {"\xE2\x80\x94", 3, 0x2014},
      {"\xED\x9F\xBF", 3, 0xD7FF},  // the last character before the surrogates
      {"\xEE\x80\x80", 3, 0xE000},  // the first after them
      {"\xEF\xBF\xBD", 3, 0xFFFD},
      {"\xF0\x90\x80\x80", 4, 0x10000},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\xC3\xA9xyz", 2, U'é'},  // what follows is not looked at
      // stray continuation bytes and bytes that never appear
      {"\x80", 0, 0},
      {"\xBF", 0, 0},
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
      {"\xFE", 0, 0},
      // overlong forms
      {"\xC0\x80", 0, 0},
      {"\xC1\xBF", 0, 0},
      {"\xE0\x80\xAF", 0, 0},
      {"\xE0\x9F\xBF", 0, 0},
      {"\xF0\x8F\xBF\xBF", 0, 0},
      // surrogates, and beyond 10FFFFh
      {"\xED\xA0\x80", 0, 0},
      {"\xED\xBF\xBF", 0, 0},
      {"\xF4\x90\x80\x80", 0, 0},
      // a sequence broken off by a byte that does not continue it
      {"\xC3(", 0, 0},
      {"\xE2\x80(", 0, 0},
      {"\xF0\x9F\x98(", 0, 0},
      // cut off by the end of the bytes
      {"\xC3", -1, 0},
      {"\xE2\x80", -1, 0},
      {"\xF0\x9F\x98", -1, 0},
      {"\xED", -1, 0},
  };
  for (const auto& c : cases) {
    char32_t ch = 0;
    EXPECT_EQ(DecodeUtf8(c.bytes, ch), c.length) << testing::PrintToString(c.bytes);
    if (c.length > 0) {
      EXPECT_EQ(static_cast<uint32_t>(ch), static_cast<uint32_t>(c.ch))
          << testing::PrintToString(c.bytes);
    }
  }
}

TEST(DecodeUtf8, EveryCharacterComesBackFromItsOwnBytes) {
  for (char32_t ch = 0; ch <= 0x10FFFF; ch += (ch < 0x3000 ? 1 : 97)) {
    if (ch >= 0xD800 && ch <= 0xDFFF) continue;
    const std::string bytes = Utf8(ch);
    char32_t back = 0;
    ASSERT_EQ(DecodeUtf8(bytes, back), static_cast<int>(bytes.size()))
        << std::hex << static_cast<uint32_t>(ch);
    ASSERT_EQ(static_cast<uint32_t>(back), static_cast<uint32_t>(ch));
  }
}

struct DetectCase {
  const char* name;
  std::string start;
  bool whole;
  EncodingGuess guess;
};

void PrintTo(const DetectCase& c, std::ostream* os) {
  *os << c.name;
}

class DetectEncodingTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectEncodingTest, Decides) {
  const DetectCase& c = GetParam();
  EXPECT_EQ(DetectEncoding(c.start, c.whole), c.guess);
}

const EncodingGuess kCp437{};
const EncodingGuess kUtf8{TextEncoding::kUtf8, 0};
const EncodingGuess kUtf8Marked{TextEncoding::kUtf8, 3};

INSTANTIATE_TEST_SUITE_P(
    , DetectEncodingTest,
    ::testing::Values(
        DetectCase{"Empty", "", true, kCp437},
        DetectCase{"AsciiAlone", "Chapter 1\r\n\tplain text\r\n", true, kCp437},
        DetectCase{"MarkAlone", "\xEF\xBB\xBF", true, kUtf8Marked},
        DetectCase{"MarkDecidesEvenWithInvalidBytesAfterIt",
                   "\xEF\xBB\xBF"
                   "ab\xFF\x82",
                   true, kUtf8Marked},
        DetectCase{"OneAccentedLetter", "Caf\xC3\xA9\r\n", true, kUtf8},
        DetectCase{"TheWholeLineOfTheReport",
                   "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 \xC2\xA9 2026 "
                   "Acme\xE2\x84\xA2 na\xC3\xAFve\r\n",
                   true, kUtf8},
        DetectCase{"ValidThenOneInvalidByte", "\xC3\xA9 then \xE9t\xE9", true, kCp437},
        DetectCase{"Cp437AccentedLetters", "Caf\x82 na\x8Bve", true, kCp437},
        DetectCase{"OverlongSlash",
                   "a\xC0\xAF"
                   "b \xC3\xA9",
                   true, kCp437},
        DetectCase{"Surrogate", "\xED\xA0\x80 \xC3\xA9", true, kCp437},
        DetectCase{"BeyondTheLastCharacter", "\xF4\x90\x80\x80", true, kCp437},
        DetectCase{"CutByTheEndOfASample", "ab\xC3\xA9 \xE2\x80", false, kUtf8},
        DetectCase{"CutByTheEndOfTheFile", "ab\xC3\xA9 \xE2\x80", true, kCp437},
        DetectCase{"OnlyACutSequenceInASample", "ab \xE2\x80", false, kCp437},
        // Line drawing: runs of the same and neighbouring codes, which never pair up into valid
        // sequences (a lead byte from C2h on followed by a continuation byte from 80h to BFh).
        DetectCase{"Cp437DoubleFrame",
                   "\xC9\xCD\xCD\xCD\xBB\r\n\xBA Box \xBA\r\n\xC8\xCD\xCD\xCD\xBC\r\n", true,
                   kCp437},
        DetectCase{"Cp437SingleFrameWithTees",
                   "\xDA\xC4\xC2\xC4\xBF\r\n\xB3 \xB3 \xB3\r\n\xC3\xC4\xC5\xC4\xB4\r\n"
                   "\xC0\xC4\xC1\xC4\xD9\r\n",
                   true, kCp437},
        DetectCase{"Cp437ShadesAndBlocks", "\xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF", true, kCp437},
        // A code page 437 text whose every high byte happens to pair up (a left tee before a
        // vertical line, a top tee before an accented capital) is valid UTF-8 and read as such:
        // nothing in the bytes tells the two apart.
        DetectCase{"Cp437PairsThatFormValidSequences", "\xC3\xB3 and \xC2\x80", true, kUtf8}));

// The text a UTF-8 terminal shows for cells.
std::string Shown(const std::string& chars, const std::vector<uint16_t>& glyphs,
                  const ExtraGlyphs& table) {
  std::string s;
  for (size_t i = 0; i < chars.size(); ++i) {
    const uint16_t extension = glyphs.empty() ? 0 : glyphs[i];
    if (extension & kRightHalf) continue;
    if (const ExtraGlyph* glyph = table.Find(extension))
      s += glyph->text;
    else
      AppendUtf8(Cp437ToUnicode(static_cast<uint8_t>(chars[i])), s);
  }
  return s;
}

class LineCellsTest : public ::testing::Test {
 protected:
  void Decode(const std::string& bytes, bool skipMark = false) {
    DecodeLineCells(bytes, 8, skipMark, table, chars, glyphs);
    if (!glyphs.empty()) {
      ASSERT_EQ(glyphs.size(), chars.size());
    }
    // The scan counts a line's cells without making them: always as many.
    EXPECT_EQ(LineCellCount(bytes, 8, skipMark), chars.size()) << "counted cells";
  }
  uint16_t GlyphAt(size_t i) const { return glyphs.empty() ? 0 : glyphs[i]; }
  std::vector<size_t> GlyphCells() const {
    std::vector<size_t> at;
    for (size_t i = 0; i < glyphs.size(); ++i)
      if (glyphs[i] != 0) at.push_back(i);
    return at;
  }

  ExtraGlyphs table;
  std::string chars;
  std::vector<uint16_t> glyphs;
};

TEST_F(LineCellsTest, TheReportedLineShowsAsWrittenOneCellACharacter) {
  const std::string line =
      "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 \xC2\xA9 2026 Acme\xE2\x84\xA2 "
      "na\xC3\xAFve";
  Decode(line);
  // The code page's own letters (e with acute, i with diaeresis) are plain cells; the quotes, the
  // dash, the copyright and trade mark signs are glyphs with their stand-ins.
  EXPECT_EQ(chars, "Caf\x82 \"quoted\" - c 2026 AcmeT na\x8Bve");
  EXPECT_EQ(GlyphCells(), (std::vector<size_t>{5, 12, 14, 16, 27}));
  EXPECT_EQ(Shown(chars, glyphs, table), line);
}

TEST_F(LineCellsTest, AWideCharacterTakesTwoCellsOfOneGlyph) {
  Decode(
      "a\xE6\xBC\xA2"
      "b");
  ASSERT_EQ(chars.size(), 4u);
  const uint16_t n = GlyphAt(1);
  ASSERT_NE(n, 0);
  EXPECT_EQ(GlyphAt(2), n | kRightHalf);
  EXPECT_EQ(table.Find(n)->width, 2);
  EXPECT_EQ(chars, "a? b");
  EXPECT_EQ(GlyphAt(3), 0);
  EXPECT_EQ(Shown(chars, glyphs, table),
            "a\xE6\xBC\xA2"
            "b");
}

TEST_F(LineCellsTest, CombiningMarksGoOnTheCharacterBeforeThem) {
  // e + combining acute, a wide character + a combining mark, a mark with nothing before it.
  Decode("e\xCC\x81x\xE6\xBC\xA2\xCC\x81y");
  ASSERT_EQ(chars.size(), 5u);
  const ExtraGlyph* composed = table.Find(GlyphAt(0));
  ASSERT_NE(composed, nullptr);
  EXPECT_EQ(composed->text, "e\xCC\x81");
  EXPECT_EQ(chars[0], 'e') << "the base letter stands in";
  EXPECT_EQ(composed->character, 0u);
  EXPECT_EQ(GlyphAt(1), 0);
  const ExtraGlyph* wide = table.Find(GlyphAt(2));
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->text, "\xE6\xBC\xA2\xCC\x81");
  EXPECT_EQ(wide->width, 2);
  EXPECT_EQ(GlyphAt(3), GlyphAt(2) | kRightHalf);

  Decode(
      "\xCC\x81"
      "a");
  ASSERT_EQ(chars, " a");
  EXPECT_EQ(table.Find(GlyphAt(0))->text, " \xCC\x81");
}

TEST_F(LineCellsTest, MarksBeyondTheClusterLimitGoOnASpaceAndNoneIsLost) {
  std::string line = "e";
  for (int i = 0; i < 20; ++i) line += "\xCC\x81";
  Decode(line);
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_LE(table.Find(GlyphAt(0))->text.size(), kMaxClusterBytes);
  EXPECT_EQ(chars[1], ' ');
  EXPECT_EQ(Shown(chars, glyphs, table), "e" + line.substr(1, 30) + " " + line.substr(31));
}

TEST_F(LineCellsTest, CharactersOfTheCodePageArePlainCells) {
  // A bullet and a smiley (the glyphs of codes 7 and 1), a box corner, a dash beside them.
  Decode("\xE2\x80\xA2\xE2\x98\xBA\xE2\x95\x94\xE2\x80\x93");
  EXPECT_EQ(chars, "\x07\x01\xC9-");
  EXPECT_EQ(GlyphCells(), std::vector<size_t>{3});
}

TEST_F(LineCellsTest, ControlsAndFormatCharactersShowAsStandIns) {
  // NEL (a C1 control), a right-to-left override, a zero-width space, a byte-order mark inside
  // the text, a line separator.
  Decode(
      "a\xC2\x85"
      "b\xE2\x80\xAE"
      "c\xE2\x80\x8B"
      "d\xEF\xBB\xBF"
      "e\xE2\x80\xA8");
  EXPECT_EQ(chars,
            "a\xFE"
            "b\xFE"
            "c\xFE"
            "d\xFE"
            "e\xFE");
  EXPECT_TRUE(glyphs.empty());
}

TEST_F(LineCellsTest, InvalidBytesShowAsTheirCodePageCharacters) {
  const std::string line = "a\xFF\xC3(\xC0\xAF\xED\xA0\x80\x82z\xE2\x80";
  Decode(line);
  EXPECT_EQ(chars, line);
  EXPECT_TRUE(glyphs.empty());
}

TEST_F(LineCellsTest, TheMarkIsDroppedOnlyWhenAsked) {
  Decode(
      "\xEF\xBB\xBF"
      "ab",
      true);
  EXPECT_EQ(chars, "ab");
  Decode(
      "\xEF\xBB\xBF"
      "ab",
      false);
  EXPECT_EQ(chars,
            "\xFE"
            "ab");
}

TEST_F(LineCellsTest, TabsExpandByCells) {
  Decode("\xC3\xA9\tx");
  EXPECT_EQ(chars, "\x82       x");
  Decode("\xE6\xBC\xA2\tx\xE2\x80\x94\ty");
  EXPECT_EQ(chars.size(), 17u);
  EXPECT_EQ(chars[8], 'x');
  EXPECT_EQ(chars[16], 'y');
  EXPECT_EQ(GlyphAt(9), GlyphAt(9) & kExtraGlyphMask);
  EXPECT_NE(GlyphAt(9), 0);
  // As for code page 437 text, a line with TABs ends before its first character 0.
  Decode(std::string("\xC3\xA9\tb\0c", 6));
  EXPECT_EQ(chars, "\x82       b");
}

TEST_F(LineCellsTest, ATabOrAnAccentAnywhereInALongRunOfAscii) {
  for (size_t p = 0; p < 20; ++p) {
    Decode(std::string(p, 'a') + "\tbcdefghijklmnop\xC3\xA9q");
    EXPECT_EQ(chars, std::string(p, 'a') + std::string(8 - p % 8, ' ') + "bcdefghijklmnop\x82q")
        << p;
    Decode(std::string(p, 'a') + "\xE2\x80\x94" + std::string(20 - p, 'b'));
    EXPECT_EQ(chars, std::string(p, 'a') + "-" + std::string(20 - p, 'b')) << p;
    EXPECT_EQ(GlyphCells(), std::vector<size_t>{p});
  }
}

TEST_F(LineCellsTest, AFullTableLeavesTheStandIns) {
  for (char32_t ch = 0x4E00; table.Count() < kMaxExtraGlyphs; ++ch)
    table.Intern(Utf8(ch), 2, '?', ch);
  Decode("x\xE2\x80\x94y\xF0\xA0\x80\x80");
  EXPECT_EQ(chars, "x-y? ");
  EXPECT_TRUE(glyphs.empty());
  // Entries made before still serve.
  Decode("\xE4\xB8\x80");
  EXPECT_NE(GlyphAt(0), 0);
}

TEST(ExtraGlyphs, EachTextHasOneEntry) {
  ExtraGlyphs table;
  const uint16_t dash = table.Intern("\xE2\x80\x94", 1, '-', 0x2014);
  const uint16_t composed = table.Intern("e\xCC\x81", 1, 'e', 0);
  EXPECT_EQ(table.Intern("\xE2\x80\x94", 1, '-', 0x2014), dash);
  EXPECT_EQ(table.Intern("e\xCC\x81", 1, 'e', 0), composed);
  EXPECT_NE(dash, composed);
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(table.Find(dash)->text, "\xE2\x80\x94");
  EXPECT_EQ(table.Find(dash | kRightHalf), table.Find(dash));
  EXPECT_EQ(table.Find(0), nullptr);
  EXPECT_EQ(table.Find(3), nullptr);
}

TEST(CharacterClasses, WidthsAndHiddenCharacters) {
  const struct {
    char32_t ch;
    int width;
    bool hidden;
  } cases[] = {
      {U'A', 1, false},    {0xE9, 1, false},    {0xA0, 1, false},   {0x2014, 1, false},
      {0x20AC, 1, false},  {0x0301, 0, false},  {0x20D7, 0, false}, {0xFE0F, 0, false},
      {0x4E00, 2, false},  {0xAC00, 2, false},  {0x3000, 2, false}, {0xFF21, 2, false},
      {0x1F600, 2, false}, {0x20000, 2, false}, {0x0085, 1, true},  {0x009F, 1, true},
      {0x00AD, 1, true},   {0x200B, 1, true},   {0x200E, 1, true},  {0x202E, 1, true},
      {0x2066, 1, true},   {0x2069, 1, true},   {0x2028, 1, true},  {0xFEFF, 1, true},
      {0xFFFE, 1, true},   {0x1FFFF, 1, true},  {0xE0001, 1, true}, {0xFFFD, 1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CharacterWidth(c.ch), c.width) << std::hex << static_cast<uint32_t>(c.ch);
    EXPECT_EQ(IsHiddenCharacter(c.ch), c.hidden) << std::hex << static_cast<uint32_t>(c.ch);
  }
}

TEST(CellCharacter, WhatACellStandsFor) {
  ExtraGlyphs table;
  const uint16_t dash = table.Intern("\xE2\x80\x94", 1, '-', 0x2014);
  const uint16_t composed = table.Intern("e\xCC\x81", 1, 'e', 0);
  auto at = [&](uint8_t ch, int extension) {
    return static_cast<uint32_t>(CellCharacter(ch, static_cast<uint16_t>(extension), table));
  };
  EXPECT_EQ(at(0x82, 0), 0xE9u);
  EXPECT_EQ(at('-', dash), 0x2014u);
  EXPECT_EQ(at(' ', dash | kRightHalf), 0u);
  EXPECT_GT(at('e', composed), 0x10FFFFu);
}

}  // namespace
}  // namespace manual::platform
