/*
 * Checks the console's string type, the text functions on it, the room strings take from a
 * StringSpace, the retry loop of RunWithHandler and the glyph numbers a string can carry beside
 * its bytes. Most text functions are run over tables of inputs with the edge cases included.
 * Errors are compared by number, with ErrorOf turning a thrown ServiceError into a value. Tests
 * that count room set up a StringSpace::Use before they make any string. Later glyph tests write
 * glyphs as a pattern of stars and dots, so that text and glyphs can be checked separately.
 */
#include "console/str.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "support/files.h"

namespace manual::console {
namespace {

// Returns the number of the ServiceError that f throws, or 0 when it returns normally, so an
// expected 5 also fails if nothing was thrown. Exceptions of other types pass through to the test
// framework.
int ErrorOf(auto&& f) {
  try {
    f();
  } catch (const ServiceError& e) {
    return e.number;
  }
  return 0;
}

// Codes compare as unsigned bytes: 0x80 is 128 and sorts after z (122), where a signed char would
// put it before.
TEST(StrOps, CompareTextOrdersByCodeWithPrefixLess) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  } cases[] = {{"", "", 0},       {"", "A", -1},     {"A", "", 1},    {"ABC", "ABD", -1},
               {"AB", "ABC", -1}, {"abc", "ABC", 1}, {"\x80", "z", 1}};
  for (const auto& c : cases) EXPECT_EQ(CompareText(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

TEST(StrOps, UpperCaseTouchesOnlyAToZ) {
  // The characters {, ` and @ are direct neighbours of the two letter ranges, so a bound that is
  // off by one would change them.
  EXPECT_EQ(UpperCase("abz{`@AZ"), "ABZ{`@AZ");
  std::string high = "\x81\xa0\xe1q";  // code page 437 letters above 127 stay as they are
  EXPECT_EQ(UpperCase(Str(high)), Str(std::string("\x81\xa0\xe1Q")));
}

TEST(StrOps, TrimRemovesSpacesOnly) {
  EXPECT_EQ(TrimLeft("  \tA  "), "\tA  ");
  EXPECT_EQ(TrimRight("  A \t  "), "  A \t");
  // NumberText(9) starts with a space in the place of the sign; trimming takes it off.
  EXPECT_EQ(TrimLeft(NumberText(9)), "9");
}

TEST(StrOps, LeftRightMid) {
  EXPECT_EQ(LeftText("HELLO", 2), "HE");
  EXPECT_EQ(LeftText("HELLO", 99), "HELLO");
  EXPECT_EQ(RightText("HELLO", 2), "LO");
  EXPECT_EQ(RightText("HELLO", 99), "HELLO");
  // Positions count from 1. A start just past the end gives an empty string, and a count that is
  // too large is cut to what is there, but a start of 0 or a negative count raises error 5.
  EXPECT_EQ(MidText("HELLO", 2, 3), "ELL");
  EXPECT_EQ(MidText("HELLO", 4), "LO");
  EXPECT_EQ(MidText("HELLO", 6), "");
  EXPECT_EQ(MidText("HELLO", 2, 0), "");
  EXPECT_EQ(ErrorOf([] { LeftText("A", -1); }), 5);
  EXPECT_EQ(ErrorOf([] { RightText("A", -1); }), 5);
  EXPECT_EQ(ErrorOf([] { MidText("A", 0); }), 5);
  EXPECT_EQ(ErrorOf([] { MidText("A", 1, -1); }), 5);
}

TEST(StrOps, FindTextEdges) {
  // The result is a position in the whole text, not one relative to start: from 3, BC in ABCABC is
  // found at 5. An empty pattern matches at start itself while start is inside the text, so 3
  // gives 3 but 4 gives 0 for ABC.
  struct Case {
    int start;
    const char* text;
    const char* pattern;
    int want;
  } cases[] = {
      {1, "ABCABC", "BC", 2}, {3, "ABCABC", "BC", 5}, {6, "ABCABC", "BC", 0},
      {1, "ABC", "abc", 0},   {3, "ABC", "", 3},      {4, "ABC", "", 0},
      {1, "", "", 0},         {1, "", "A", 0},        {9, "ABC", "A", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindText(c.start, c.text, c.pattern), c.want)
        << c.start << " '" << c.text << "' '" << c.pattern << "'";
  EXPECT_EQ(ErrorOf([] { FindText(0, "ABC", "A"); }), 5);
}

TEST(StrOps, CharAndNumberConversions) {
  EXPECT_EQ(CharText(0).size(), 1);
  EXPECT_EQ(CharText(255).at(0), 255);
  EXPECT_EQ(ErrorOf([] { CharText(256); }), 5);
  // The code is read as unsigned, so 0xC9 gives 201 rather than a negative number.
  EXPECT_EQ(CharCode("\xc9x"), 201);
  EXPECT_EQ(ErrorOf([] { CharCode(""); }), 5);
  EXPECT_EQ(SpaceText(3), "   ");
  // Only the first character of the pattern is repeated.
  EXPECT_EQ(RepeatText(4, "=-"), "====");
  EXPECT_EQ(NumberText(9), " 9");
  EXPECT_EQ(NumberText(0), " 0");
  EXPECT_EQ(NumberText(-12), "-12");
}

TEST(StrOps, NumberValueReadsLeadingNumber) {
  // An extended key's text starts with NUL, which is no digit, so its value is 0. The length is
  // given because the literal would otherwise end at that NUL.
  std::string extended("\0P", 2);
  struct Case {
    Str text;
    double want;
  } cases[] = {{"1", 1},     {"2", 2},           {"3", 3},          {"", 0},
               {"Q", 0},     {Str(extended), 0}, {"  \t\n42x", 42}, {"-1.5", -1.5},
               {"1E2", 100}, {".", 0},           {"+7", 7},         {"12abc", 12}};
  // Leading blanks, tabs and line feeds are skipped, and reading stops at the first character that
  // cannot belong to the number, so 12abc is 12. Text without a number gives 0 instead of an
  // error.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(NumberValue(c.text), c.want) << c.text.str();
}

TEST(StrOps, PadAssignKeepsTargetLength) {
  Str target("#####");
  // The source comes first and the target second. The target's current length of 5 decides the
  // result: AB gets three spaces, and ABCDEFG loses its last two characters.
  PadAssign("AB", target);
  EXPECT_EQ(target, "AB   ");
  PadAssign("ABCDEFG", target);
  EXPECT_EQ(target, "ABCDE");
  Str empty;
  PadAssign("XYZ", empty);
  EXPECT_EQ(empty, "");
}

TEST(StrOps, ReplaceAtOverwritesInPlace) {
  // Without a count, the source's length and the room left set the limit: from position 4 of five
  // only X and Y fit. A count can only lower that, and 0 changes nothing.
  struct Case {
    int start;
    std::optional<int> count;
    const char* source;
    const char* want;
  } cases[] = {
      {1, std::nullopt, "XY", "XYCDE"}, {4, std::nullopt, "XYZ", "ABCXY"},
      {2, 1, "XYZ", "AXCDE"},           {5, std::nullopt, "", "ABCDE"},
      {3, 0, "XYZ", "ABCDE"},
  };
  for (const auto& c : cases) {
    Str target("ABCDE");
    ReplaceAt(target, c.start, c.count, c.source);
    EXPECT_EQ(target, c.want) << c.start;
  }
  Str target("ABCDE");
  EXPECT_EQ(ErrorOf([&] { ReplaceAt(target, 0, "X"); }), 5);
  // Position 6 of a five-character target is an error here, although MidText accepts a start just
  // past the end.
  EXPECT_EQ(ErrorOf([&] { ReplaceAt(target, 6, "X"); }), 5);
  EXPECT_EQ(ErrorOf([&] { ReplaceAt(target, 1, -1, "X"); }), 5);
  EXPECT_EQ(target, "ABCDE");
}

TEST(StringSpaceTest, ChargesLiveCharactersAndRaisesWhenFull) {
  StringSpace space(100);
  StringSpace::Use use(space);
  try {
    Str a(std::string(60, 'a'));
    EXPECT_EQ(space.Free(), 40);
    // The copy needs 60 characters and 40 are free, so error 14 is raised here and FAIL is not
    // reached.
    Str b = a;  // a copy takes room of its own
    FAIL() << "copy should not fit";
  } catch (const ServiceError& e) {
    EXPECT_EQ(e.number, 14);
  }
  EXPECT_EQ(space.Used(), 0);  // everything given back on the way out
  Str s("abc");
  s.append("def");
  // The charge follows the current length: 3 + 3 = 6 after the append, then 1 once the shorter
  // text replaces it.
  EXPECT_EQ(space.Used(), 6);
  s.assign("x");
  EXPECT_EQ(space.Used(), 1);
  Str moved = std::move(s);
  // A move hands the charge over with the text. The swap below likewise leaves the total alone, at
  // 1 + 5 = 6.
  EXPECT_EQ(space.Used(), 1);
  Str other("12345");
  moved.swap(other);
  EXPECT_EQ(space.Used(), 6);
}

TEST(StringSpaceTest, FailedGrowthLeavesStringUnchanged) {
  StringSpace space(10);
  StringSpace::Use use(space);
  Str s("12345678");
  // Growing to 8 + 3 = 11 exceeds the 10 available. The string must keep both its old text and its
  // old charge.
  EXPECT_EQ(ErrorOf([&] { s.append("abc"); }), 14);
  EXPECT_EQ(s, "12345678");
  EXPECT_EQ(space.Used(), 8);
}

TEST(StringSpaceTest, LengthLimitIs32767) {
  Str s(std::string(kMaxStringLength, 'x'));
  EXPECT_EQ(s.size(), kMaxStringLength);
  // One character beyond the limit raises the same error number as a full string space, whether
  // the string grows in place or Concat builds a new one.
  EXPECT_EQ(ErrorOf([&] { s.append("y"); }), 14);
  EXPECT_EQ(ErrorOf([&] { Concat(s, "y"); }), 14);
  EXPECT_EQ(Concat("ab", "cd"), "abcd");
}

TEST(ErrorDispatch, ProcedureHandlerResumesAndStaysArmed) {
  std::vector<std::string> trace;
  int failures = 2;
  // The body first runs with point 0. When it throws, the handler's return value becomes the point
  // of the next run, so both failures pass through the same handler before the third run finishes.
  RunWithHandler(
      0,
      [&](int point) {
        trace.push_back("run from " + std::to_string(point));
        // The counter is tested before it drops: 2 and 1 throw, 0 lets the run complete.
        if (failures-- > 0) throw ServiceError(27);
        trace.push_back("done");
      },
      [&](ErrorNumber e) -> std::optional<int> {
        trace.push_back("handle " + std::to_string(e));
        return 1;
      });
  EXPECT_EQ(trace, (std::vector<std::string>{"run from 0", "handle 27", "run from 1", "handle 27",
                                             "run from 1", "done"}));
}

TEST(ErrorDispatch, HandlerMayLeaveTheProcedure) {
  int runs = 0;
  // An empty result from the handler ends the call normally, without running the body again.
  RunWithHandler(
      0, [&](int) { ++runs, throw ServiceError(24); },
      [](ErrorNumber) -> std::optional<int> { return std::nullopt; });
  EXPECT_EQ(runs, 1);
}

TEST(ErrorDispatch, MemoryRunningOutIsError7ForTheHandler) {
  std::vector<ErrorNumber> handled;
  // The body throws a std::bad_alloc, not a ServiceError; the handler sees it as number 7.
  RunWithHandler(
      0, [](int) { throw std::bad_alloc(); },
      [&](ErrorNumber e) -> std::optional<int> {
        handled.push_back(e);
        return std::nullopt;
      });
  EXPECT_EQ(handled, std::vector<ErrorNumber>{7});
}

TEST(ErrorDispatch, ErrorInsideHandlerGoesToTheCaller) {
  int handled = 0;
  // The handler's own error 5 replaces the 25 it was called for and leaves RunWithHandler. It is
  // not given back to the same handler, which would raise the count above 1.
  EXPECT_EQ(ErrorOf([&] {
              RunWithHandler(
                  0, [](int) { throw ServiceError(25); },
                  [&](ErrorNumber) -> std::optional<int> {
                    ++handled;
                    throw ServiceError(5);
                  });
            }),
            5);
  EXPECT_EQ(handled, 1);
}

// The glyph extensions a line of a UTF-8 document carries go wherever its text goes, and writing
// plain characters leaves none behind.
TEST(StrGlyphs, TravelWithTheTextAndGoWithPlainWrites) {
  Str line("a-b");
  // One entry per character, where 0 means no glyph.
  line.SetGlyphs({0, 5, 0});
  Str copy(line);
  EXPECT_EQ(copy.glyphs(), (std::vector<uint16_t>{0, 5, 0}));
  Str assigned;
  assigned = line;
  EXPECT_EQ(assigned, line);
  Str other("a-b");
  EXPECT_FALSE(other == line) << "the same stand-ins with other glyphs are another text";
  // The glyphs change sides with the text, so copy ends up with the plain string and an empty
  // list.
  other.swap(copy);
  EXPECT_EQ(other.glyphAt(1), 5);
  EXPECT_TRUE(copy.glyphs().empty());
  Str moved(std::move(other));
  EXPECT_EQ(moved.glyphAt(1), 5);

  moved.append("cd");
  // Appended plain characters get zero entries, which keeps the list as long as the text.
  EXPECT_EQ(moved.glyphs(), (std::vector<uint16_t>{0, 5, 0, 0, 0}));
  moved.resize(2);
  EXPECT_EQ(moved.glyphs(), (std::vector<uint16_t>{0, 5}));
  moved.set(1, '=');
  EXPECT_EQ(moved.glyphAt(1), 0);
  line.assign("plain");
  EXPECT_TRUE(line.glyphs().empty());
  EXPECT_EQ(line, "plain");
}

}  // namespace
}  // namespace manual::console

namespace manual::console {
namespace {

// A string whose characters marked '*' in `marks` carry glyph 7 (a character beyond the code page
// shown by its stand-in).
Str WithGlyphs(const std::string& text, const std::string& marks) {
  Str s(text);
  // Characters that marks does not reach stay 0. The list has the length of text, so marks must
  // not be longer.
  std::vector<uint16_t> glyphs(text.size(), 0);
  for (size_t i = 0; i < marks.size(); ++i)
    if (marks[i] == '*') glyphs[i] = 7;
  s.SetGlyphs(glyphs);
  return s;
}

// The glyph marks of a string, as WithGlyphs takes them ("" when it has none).
std::string Marks(const Str& s) {
  // An empty list gives "", while a list of zeros would give dots; the tests can thus tell a
  // string that dropped its glyphs from one that still holds a list.
  if (s.glyphs().empty()) return "";
  std::string marks;
  for (int i = 0; i < s.size(); ++i) marks += s.glyphAt(i) != 0 ? '*' : '.';
  return marks;
}

// The sample has glyphs at positions 3 and 5. Cutting it to two characters leaves none, and the
// expected "" means the list is dropped rather than kept as zeros.
TEST(StrGlyphsTest, TheStringOperationsKeepEachCharactersGlyph) {
  const Str s = WithGlyphs(" a?b? ", "..*.*.");
  const struct {
    const char* what;
    Str result;
    std::string text;
    std::string marks;
  } cases[] = {
      {"LeftText", LeftText(s, 3), " a?", "..*"},
      {"LeftText without a glyph", LeftText(s, 2), " a", ""},
      {"RightText", RightText(s, 2), "? ", "*."},
      {"MidText", MidText(s, 3, 2), "?b", "*."},
      {"MidText to the end", MidText(s, 5), "? ", "*."},
      {"TrimLeft", TrimLeft(s), "a?b? ", ".*.*."},
      {"TrimRight", TrimRight(s), " a?b?", "..*.*"},
      {"UpperCase folds plain letters only", UpperCase(WithGlyphs("ao", ".*")), "Ao", ".*"},
      {"Concat of a plain and a marked string", Concat(Str("x"), s), "x a?b? ", "...*.*."},
      {"Concat of a marked and a plain string", Concat(s, Str("y")), " a?b? y", "..*.*.."},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(tc.result.str(), tc.text) << tc.what;
    EXPECT_EQ(Marks(tc.result), tc.marks) << tc.what;
  }
}

TEST(StrGlyphsTest, AMarkedStringIsNotItsStandIns) {
  // What a key press of a character beyond the code page gives is never the letter key.
  EXPECT_FALSE(UpperCase(WithGlyphs("q", "*")) == "Q");
  EXPECT_TRUE(UpperCase(Str("q")) == "Q");
}

TEST(StrGlyphsTest, PadAssignAndReplaceAtCarryTheGlyphs) {
  Str field = SpaceText(5);
  // The three padding spaces come without glyphs, and the plain assignment after it clears the
  // star left in the field.
  PadAssign(WithGlyphs("?x", "*."), field);
  EXPECT_EQ(field.str(), "?x   ");
  EXPECT_EQ(Marks(field), "*....");
  PadAssign(Str("ab"), field);
  EXPECT_EQ(Marks(field), "");
  Str target = WithGlyphs("?????", "*****");
  // Positions 2 and 3 are overwritten with plain characters and lose their glyphs; the others keep
  // theirs. The next call puts one glyph back at position 2.
  ReplaceAt(target, 2, Str("ab"));
  EXPECT_EQ(Marks(target), "*..**");
  ReplaceAt(target, 2, WithGlyphs("?", "*"));
  EXPECT_EQ(Marks(target), "**.**");
}

}  // namespace
}  // namespace manual::console
