#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <cwctype>
#include <map>
#include <set>
#include <string>

namespace manual::platform {
namespace {

// Runs a test body in the UTF-8 locale the terminal backend draws in.
class Utf8Locale : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr) << "the C.UTF-8 locale is missing";
  }
  void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }

 private:
  std::string previous_;
};

// Each code shows as one printable character one column wide, so a row of 80 codes fills
// exactly 80 terminal columns, and no code reaches the terminal as a control character.
TEST_F(Utf8Locale, EveryCodeIsOnePrintableColumn) {
  for (int code = 0; code < 256; ++code) {
    char32_t u = Cp437ToUnicode(static_cast<uint8_t>(code));
    EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0)) << "code " << code << " is a control";
    EXPECT_TRUE(std::iswprint(static_cast<wint_t>(u))) << "code " << code;
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(u)), 1)
        << "code " << code << " U+" << std::hex << uint32_t(u);
  }
}

TEST(Cp437, ControlCodesShowTheirGlyphs) {
  const std::u32string glyphs = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  ASSERT_EQ(glyphs.size(), 32u);
  for (int code = 0; code < 32; ++code)
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(code)), glyphs[code]) << "code " << code;
  EXPECT_EQ(Cp437ToUnicode(127), U'⌂');
}

TEST(Cp437, PrintableAsciiIsItself) {
  for (int code = 32; code < 127; ++code)
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(code)), static_cast<char32_t>(code));
}

TEST(Cp437, LineDrawingShadesAndLetters) {
  struct Case {
    uint8_t code;
    char32_t expected;
  };
  const Case cases[] = {
      {0xC9, U'╔'}, {0xBB, U'╗'}, {0xC8, U'╚'}, {0xBC, U'╝'},      {0xCD, U'═'}, {0xBA, U'║'},
      {0xDA, U'┌'}, {0xBF, U'┐'}, {0xC0, U'└'}, {0xD9, U'┘'},      {0xC4, U'─'}, {0xB3, U'│'},
      {0xC3, U'├'}, {0xB4, U'┤'}, {0xC2, U'┬'}, {0xC1, U'┴'},      {0xC5, U'┼'}, {0xCE, U'╬'},
      {0xD5, U'╒'}, {0xB8, U'╕'}, {0xD6, U'╓'}, {0xB7, U'╖'},      {0xC6, U'╞'}, {0xB5, U'╡'},
      {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'}, {0xDB, U'█'},      {0xDC, U'▄'}, {0xDF, U'▀'},
      {0xDD, U'▌'}, {0xDE, U'▐'}, {0xFE, U'■'}, {0xFA, U'·'},      {0xF9, U'∙'}, {0x80, U'Ç'},
      {0x81, U'ü'}, {0x9B, U'¢'}, {0x9E, U'₧'}, {0xA8, U'¿'},      {0xE1, U'ß'}, {0xE6, U'µ'},
      {0xEA, U'Ω'}, {0xF8, U'°'}, {0xFD, U'²'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Cp437ToUnicode(c.code), c.expected) << "code " << int(c.code);
}

TEST(Cp437, TypedCharactersMapBack) {
  // Every code but 0 (a blank, like the space) has a character of its own.
  std::set<char32_t> seen;
  for (int code = 1; code < 256; ++code) {
    char32_t u = Cp437ToUnicode(static_cast<uint8_t>(code));
    EXPECT_TRUE(seen.insert(u).second) << "code " << code << " repeats a character";
    auto back = UnicodeToCp437(u);
    ASSERT_TRUE(back.has_value()) << "code " << code;
    EXPECT_EQ(*back, code);
  }
  EXPECT_EQ(UnicodeToCp437(U' '), 32);
  EXPECT_EQ(UnicodeToCp437(U'β'), 0xE1);
  EXPECT_EQ(UnicodeToCp437(U'μ'), 0xE6);
  EXPECT_EQ(UnicodeToCp437(U'\u2126'), 0xEA);
  EXPECT_FALSE(UnicodeToCp437(U'€').has_value());
  EXPECT_FALSE(UnicodeToCp437(U'\u0080').has_value());
  EXPECT_FALSE(UnicodeToCp437(U'\U0001F600').has_value());
}

// Every character up to the end of the Basic Multilingual Plane has the code whose glyph it is (or
// that of its look-alike) and no other, whether it is looked up directly or searched for.
TEST(Cp437, EveryCharacterHasItsCodeOrNone) {
  std::map<char32_t, int> expected{{U'β', 0xE1}, {U'μ', 0xE6}, {U'\u2126', 0xEA}};
  for (int code = 1; code < 256; ++code)
    expected[Cp437ToUnicode(static_cast<uint8_t>(code))] = code;
  for (char32_t ch = 0; ch < 0x10000; ++ch) {
    const auto it = expected.find(ch);
    ASSERT_EQ(Cp437CodeOf(ch), it == expected.end() ? -1 : it->second)
        << "U+" << std::hex << int(ch);
  }
}

// Without Unicode: plain ASCII, or a line-drawing character of the terminal's alternate set.
TEST(Cp437, AsciiFallback) {
  const std::string lineDrawingKeys = "`afgjklmnqtuvwxyz{|}~0+,-.";
  for (int code = 0; code < 256; ++code) {
    AsciiGlyph g = Cp437ToAscii(static_cast<uint8_t>(code));
    EXPECT_GE(g.ch, 0x20) << "code " << code;
    EXPECT_LT(g.ch, 0x7F) << "code " << code;
    if (g.lineDrawing) {
      EXPECT_NE(lineDrawingKeys.find(g.ch), std::string::npos) << "code " << code;
    }
  }
  struct Case {
    uint8_t code;
    AsciiGlyph expected;
  };
  const Case cases[] = {
      {'A', {'A', false}},  {'~', {'~', false}},  {0xC9, {'l', true}}, {0xBB, {'k', true}},
      {0xC8, {'m', true}},  {0xBC, {'j', true}},  {0xCD, {'q', true}}, {0xBA, {'x', true}},
      {0xC4, {'q', true}},  {0xB3, {'x', true}},  {0xC5, {'n', true}}, {0xB1, {'a', true}},
      {0xDB, {'0', true}},  {0x82, {'e', false}}, {0x1A, {'+', true}}, {0x00, {' ', false}},
      {0xFF, {' ', false}},
  };
  for (const Case& c : cases) {
    AsciiGlyph g = Cp437ToAscii(c.code);
    EXPECT_EQ(g, c.expected) << "code " << int(c.code) << " gave '" << g.ch << "' "
                             << g.lineDrawing;
  }
}

}  // namespace
}  // namespace manual::platform
