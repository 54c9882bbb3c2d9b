/*
 * Checks the routines that clean and measure a line of text, mostly through tables of inputs and
 * expected results. ExpandTabs returns its result, while CleanLine, ReplaceControls and
 * StripHighBits change the string they are given. CleanLine brings the steps together: it expands
 * tabs and, when its flag is not zero, also clears high bits and blanks control codes. Literals
 * containing character 0 carry the s suffix, without which the string would end there.
 */
#include "viewer/line_clean.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/errors.h"
#include "console/str.h"

namespace manual::viewer {
namespace {

using namespace std::string_literals;
using console::Str;

// n must not be negative: the cast would turn it into a huge length.
std::string Spaces(int n) {
  return std::string(static_cast<size_t>(n), ' ');
}

TEST(ExpandTabs, TabsMoveToTheNextStop) {
  struct Case {
    std::string text;
    int width;
    std::string expanded;
  };
  // A TAB after n characters adds width - n % width spaces. In "a\tbc\td" the first adds 7 to
  // reach 8, and the second, after 10 characters, adds 6 to reach 16.
  const std::vector<Case> cases = {
      {"a\tb", 8, "a" + Spaces(7) + "b"},
      {"\t", 8, Spaces(8)},
      {"\t\t", 8, Spaces(16)},
      {"abcdefgh\t", 8, "abcdefgh" + Spaces(8)},  // a TAB on a stop still moves on
      {"12345678\tx", 8, "12345678" + Spaces(8) + "x"},
      {"abcdefg\tx", 8, "abcdefg x"},
      {"a\tbc\td", 8, "a" + Spaces(7) + "bc" + Spaces(6) + "d"},
      {"ab\tc", 4, "ab  c"},
      {"a\tb", 1, "a b"},
      {"no tabs at all", 8, "no tabs at all"},
      {"", 8, ""},
      // Without a TAB the text comes back as it is, character 0 included.
      {"a\0b"s, 8, "a\0b"s},
      // With a TAB the result ends before the first character 0.
      {"a\tb\0c\td"s, 8, "a" + Spaces(7) + "b"},
      {"\0\t"s, 8, ""},
  };
  for (const Case& c : cases) {
    Str result = ExpandTabs(Str(c.text), c.width);
    EXPECT_EQ(result.str(), c.expanded) << "width " << c.width << ": " << c.text;
    int tabs = 0;
    for (char ch : c.text) tabs += ch == '\t';
    // Each TAB gives way to at most width spaces, a gain of width - 1. Two TABs at width 8 reach
    // the bound exactly: 2 + 7 * 2 = 16.
    EXPECT_LE(result.size(), static_cast<int>(c.text.size()) + (c.width - 1) * tabs);
  }
}

TEST(ExpandTabs, AWidthBelowOneCountsAsOne) {
  EXPECT_EQ(ExpandTabs(Str("a\tb"), 0).str(), "a b");
  EXPECT_EQ(ExpandTabs(Str("\t\t"), -5).str(), "  ");
}

TEST(ExpandTabs, NeedsNoMoreStringSpaceThanItsBound) {
  // The text, then one working string of the largest possible size and the end mark.
  const std::string text = "x\tyy\tzzz\t" + std::string(50, 'w') + "\t";
  // The text has 60 characters, four of them TABs that may each add 7, so the bound is 88 and the
  // space 149 bytes. The actual result is shorter, 80 characters.
  const int bound = static_cast<int>(text.size()) + 7 * 4;
  console::StringSpace space(static_cast<int64_t>(text.size()) + bound + 1);
  console::StringSpace::Use use(space);
  Str line(text);
  Str expanded = ExpandTabs(line, 8);
  EXPECT_EQ(expanded.str(), "x" + Spaces(7) + "yy" + Spaces(6) + "zzz" + Spaces(5) +
                                std::string(50, 'w') + Spaces(6));
}

TEST(CleanLine, ExpandsTabsAndStripsOnlyWhenAsked) {
  struct Case {
    std::string text;
    int flag;
    std::string cleaned;
  };
  // With the flag set, tabs must still be expanded before control codes are blanked, or the TAB in
  // "a\tb\xc9" would shrink to a single space.
  const std::vector<Case> cases = {
      {"", 0, ""},
      {"", 1, ""},
      {"\x0c\x1b\xc9", 0, "\x0c\x1b\xc9"},
      {"\x0c\x1b\xc9", 1, "  I"},
      {"\x0c\x1b\xc9", -1, "  I"},
      {"a\tb", 0, "a" + Spaces(7) + "b"},
      {"a\tb\xc9", 1, "a" + Spaces(7) + "bI"},
      // Bytes 128 to 159 fall below 32 and become spaces; 127 and 255 stay as 127.
      {"\x80\x9f\xa0\x7f\xff", 1, "  \x20\x7f\x7f"},
      {"\x80\x9f\xa0\x7f\xff", 0, "\x80\x9f\xa0\x7f\xff"},
      {"\0x"s, 1, " x"},
  };
  for (const Case& c : cases) {
    Str text(c.text);
    CleanLine(text, c.flag);
    EXPECT_EQ(text.str(), c.cleaned) << "flag " << c.flag;
  }
}

TEST(CountMatches, CountsNonOverlappingMatches) {
  struct Case {
    std::string text;
    std::string pattern;
    int count;
  };
  // A '?' in the pattern matches any one character, even where the text has a '?' itself. The
  // search resumes behind each match, so "aaa" holds "aa" once.
  const std::vector<Case> cases = {
      {"aaaa", "aa", 2}, {"aaa", "aa", 1},        {"abab", "aba", 1}, {"xbyb", "?b", 2},
      {"bb", "?b", 1},   {"abcabc", "a?c", 2},    {"abc", "?", 3},    {"", "a", 0},
      {"abc", "", 0},    {"ABC", "abc", 0},       {"ab", "abc", 0},   {"a\tb\t", "\t", 2},
      {"x?y", "?", 3},   {"\xc9\xc9", "\xc9", 2}, {"cab", "ab", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CountMatches(Str(c.text), Str(c.pattern)), c.count) << c.text << " / " << c.pattern;
}

TEST(ReplaceControls, OverwritesEveryCharacterBelow32InPlace) {
  // The literal is split because a hex escape takes in every hex digit that follows: "\x01b" would
  // be the one character 0x1b.
  Str text(
      "a\x01"
      "b\x1f\x20\x7f\x80\t");
  // Just the first character of the replacement is used. 0x80 stays, so characters must be
  // compared as unsigned values.
  ReplaceControls(text, Str("*+"));
  EXPECT_EQ(text.str(), "a*b* \x7f\x80*");
  Str withSpace(
      "\x0d\x0a"
      "x");
  // An empty replacement stands for a space.
  ReplaceControls(withSpace, Str());
  EXPECT_EQ(withSpace.str(), "  x");
  Str empty;
  ReplaceControls(empty, Str("*"));
  EXPECT_EQ(empty.str(), "");
}

TEST(StripHighBits, ClearsBitSevenAndKeepsTheLength) {
  Str text(
      "\x80\xc9"
      "a\xff\x00"s);
  // 0x80 becomes character 0 and stays in the string; blanking it is left to ReplaceControls.
  StripHighBits(text);
  EXPECT_EQ(text.str(),
            "\x00I"
            "a\x7f\x00"s);
}

TEST(SmallRoutines, TextLengthAndMaxOf) {
  EXPECT_EQ(TextLength(Str()), 0);
  // A length above 255 would not fit in a single byte.
  EXPECT_EQ(TextLength(Str(std::string(300, 'x'))), 300);
  EXPECT_EQ(MaxOf(-3, 2), 2);
  EXPECT_EQ(MaxOf(2, -3), 2);
  EXPECT_EQ(MaxOf(-32768, -1), -1);
  EXPECT_EQ(MaxOf(7, 7), 7);
}

}  // namespace
}  // namespace manual::viewer
