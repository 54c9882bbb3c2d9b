#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace manual::platform {
namespace {

std::vector<TermInput> Chars(std::u32string_view text) {
  std::vector<TermInput> burst;
  for (char32_t c : text) burst.push_back(TermInput::Char(c));
  return burst;
}

std::string Show(const std::vector<KeyEvent>& keys) {
  std::string s;
  for (const KeyEvent& k : keys)
    s += "(" + std::to_string(k.ch) + "," + std::to_string(k.scan) + ")";
  return s;
}

using Keys = std::vector<KeyEvent>;

// Key codes of the input layer stand for what the decoder was taught; Escape before a named
// key's code adds Alt, a fixed key stays as it is, and a code nobody taught gives nothing.
TEST(KeyDecoder, TaughtKeyCodes) {
  enum : int { kUpCode = 300, kCtrlLeftCode, kF3Code, kEnterCode, kTabBackCode, kUnknownCode };
  KeyDecoder decoder;
  decoder.LearnKeyCode(kUpCode, NamedKey::kUp, 0);
  decoder.LearnKeyCode(kCtrlLeftCode, NamedKey::kLeft, kCtrl);
  decoder.LearnKeyCode(kF3Code, FunctionKey(3), 0);
  decoder.LearnKeyCode(kEnterCode, FixedKey::kEnter);
  decoder.LearnKeyCode(kTabBackCode, FixedKey::kShiftTab);
  struct Case {
    const char* what;
    std::vector<TermInput> input;
    Keys expected;
  };
  const TermInput esc = TermInput::Char(27);
  const Case cases[] = {
      {"Up", {TermInput::Key(kUpCode)}, {{0, 72}}},
      {"Ctrl+Left", {TermInput::Key(kCtrlLeftCode)}, {{0, 115}}},
      {"F3", {TermInput::Key(kF3Code)}, {{0, 61}}},
      {"Enter", {TermInput::Key(kEnterCode)}, {{13, 28}}},
      {"Shift+Tab", {TermInput::Key(kTabBackCode)}, {{0, 15}}},
      {"Alt+Up", {esc, TermInput::Key(kUpCode)}, {{0, 152}}},
      {"Ctrl before Alt", {esc, TermInput::Key(kCtrlLeftCode)}, {{0, 115}}},
      {"Alt+F3", {esc, TermInput::Key(kF3Code)}, {{0, 106}}},
      {"Escape then Enter is Enter", {esc, TermInput::Key(kEnterCode)}, {{13, 28}}},
      {"unknown code", {TermInput::Key(kUnknownCode)}, {}},
      {"Escape then an unknown code", {esc, TermInput::Key(kUnknownCode)}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(decoder.Decode(c.input)), Show(c.expected)) << c.what;
  // A code taught again means what it was taught last.
  decoder.LearnKeyCode(kUpCode, FixedKey::kBackspace);
  decoder.LearnKeyCode(kEnterCode, NamedKey::kDown, 0);
  EXPECT_EQ(Show(decoder.Decode(std::vector{TermInput::Key(kUpCode), TermInput::Key(kEnterCode)})),
            Show({{8, 14}, {0, 80}}));
}

// Modified cursor keys get key codes at run time; the decoder learns them by terminfo name.
TEST(KeyDecoder, LearnedExtendedKeys) {
  struct Case {
    const char* name;
    KeyEvent expected;
  };
  const Case cases[] = {
      {"kLFT5", {0, 115}}, {"kRIT5", {0, 116}}, {"kHOM5", {0, 119}}, {"kEND5", {0, 117}},
      {"kPRV5", {0, 132}}, {"kNXT5", {0, 118}}, {"kUP5", {0, 141}},  {"kDN5", {0, 145}},
      {"kLFT3", {0, 155}}, {"kUP2", {0, 72}},   {"kDC6", {0, 147}},  {"kIC7", {0, 146}},
  };
  KeyDecoder decoder;
  int code = 1000;
  for (const Case& c : cases) {
    ASSERT_TRUE(decoder.LearnExtendedKey(c.name, code)) << c.name;
    std::vector<TermInput> burst{TermInput::Key(code)};
    EXPECT_EQ(Show(decoder.Decode(burst)), Show({c.expected})) << c.name;
    ++code;
  }
  EXPECT_FALSE(decoder.LearnExtendedKey("kFOO5", code));
  EXPECT_FALSE(decoder.LearnExtendedKey("kLFT9", code));
  EXPECT_FALSE(decoder.LearnExtendedKey("kLFT", code));
  EXPECT_FALSE(decoder.LearnExtendedKey("", code));
  // Every name the terminal is asked for is one the decoder can learn.
  for (const std::string& name : KeyDecoder::ExtendedKeyNames())
    EXPECT_TRUE(decoder.LearnExtendedKey(name, code)) << name;
}

// Escape sequences the curses layer passed on as characters.
TEST(KeyDecoder, RawEscapeSequences) {
  struct Case {
    std::u32string input;
    Keys expected;
  };
  const Case cases[] = {
      {U"\x1b[A", {{0, 72}}},     {U"\x1bOB", {{0, 80}}},
      {U"\x1b[D", {{0, 75}}},     {U"\x1b[C", {{0, 77}}},
      {U"\x1b[H", {{0, 71}}},     {U"\x1bOF", {{0, 79}}},
      {U"\x1b[1;5D", {{0, 115}}},  // Ctrl+Left
      {U"\x1b[1;5C", {{0, 116}}},  // Ctrl+Right
      {U"\x1b[1;5H", {{0, 119}}},  // Ctrl+Home
      {U"\x1b[1;5F", {{0, 117}}},  // Ctrl+End
      {U"\x1bO5D", {{0, 115}}},    // old xterm Ctrl+Left
      {U"\x1bOd", {{0, 115}}},     // rxvt Ctrl+Left
      {U"\x1b[d", {{0, 75}}},      // rxvt Shift+Left
      {U"\x1b[7^", {{0, 119}}},    // rxvt Ctrl+Home
      {U"\x1b[8^", {{0, 117}}},    // rxvt Ctrl+End
      {U"\x1b[1;3A", {{0, 152}}},  // Alt+Up
      {U"\x1b[1;2B", {{0, 80}}},   // Shift+Down is Down
      {U"\x1b[5~", {{0, 73}}},    {U"\x1b[6~", {{0, 81}}},
      {U"\x1b[5;5~", {{0, 132}}},  // Ctrl+PgUp
      {U"\x1b[1~", {{0, 71}}},    {U"\x1b[7~", {{0, 71}}},
      {U"\x1b[4~", {{0, 79}}},    {U"\x1b[8~", {{0, 79}}},
      {U"\x1b[2~", {{0, 82}}},    {U"\x1b[3~", {{0, 83}}},
      {U"\x1bOP", {{0, 59}}},     {U"\x1bOR", {{0, 61}}},
      {U"\x1b[13~", {{0, 61}}},   {U"\x1b[[C", {{0, 61}}},  // Linux console F3
      {U"\x1b[[E", {{0, 63}}},                              // Linux console F5
      {U"\x1b[15~", {{0, 63}}},   {U"\x1b[17~", {{0, 64}}},
      {U"\x1b[21~", {{0, 68}}},   {U"\x1b[23~", {{0, 133}}},
      {U"\x1b[24~", {{0, 134}}},  {U"\x1b[1;2P", {{0, 84}}},  // Shift+F1
      {U"\x1b[13;5~", {{0, 96}}},                             // Ctrl+F3
      {U"\x1b[Z", {{0, 15}}},                                 // Shift+Tab
      {U"\x1bOM", {{13, 28}}},                                // keypad Enter
      {U"\x1bOp", {{'0', 11}}},                               // keypad 0 in application mode
      {U"\x1bOk", {{'+', 13}}},
  };
  KeyDecoder decoder;
  for (const Case& c : cases) {
    EXPECT_EQ(Show(decoder.Decode(Chars(c.input))), Show(c.expected))
        << "sequence ESC" << std::string(c.input.begin() + 1, c.input.end());
  }
}

// Typed characters: control keys with their scan codes, ASCII with the scan code of its key,
// other characters through code page 437.
TEST(KeyDecoder, Characters) {
  struct Case {
    char32_t c;
    Keys expected;
  };
  const Case cases[] = {
      {U'a', {{'a', 30}}}, {U'A', {{'A', 30}}}, {U'q', {{'q', 16}}}, {U'P', {{'P', 25}}},
      {U'm', {{'m', 50}}}, {U'1', {{'1', 2}}},  {U'0', {{'0', 11}}}, {U'!', {{'!', 2}}},
      {U' ', {{' ', 57}}}, {U'/', {{'/', 53}}}, {U'~', {{'~', 41}}}, {U'\\', {{'\\', 43}}},
      {13, {{13, 28}}},  // Enter
      {8, {{8, 14}}},    // Backspace as ^H
      {127, {{8, 14}}},  // Backspace as DEL
      {9, {{9, 15}}},    // Tab
      {10, {{10, 36}}},  // Ctrl+J
      {3, {{3, 46}}},    // Ctrl+C
      {26, {{26, 44}}},  // Ctrl+Z
      {19, {{19, 31}}},  // Ctrl+S
      {17, {{17, 16}}},  // Ctrl+Q
      {1, {{1, 30}}},    // Ctrl+A
      {0, {{0, 3}}},     // Ctrl+Space
      {28, {{28, 43}}},  // Ctrl+Backslash
      {U'é', {{0x82, 0}}}, {U'Ç', {{0x80, 0}}}, {U'£', {{0x9C, 0}}}, {U'│', {{0xB3, 0}}},
      {U'☺', {{0x01, 0}}}, {U'€', {}},  // not in code page 437
      {U'\u0085', {}},                  // a C1 control character
      {U'\U0001F600', {}},              // an emoji
  };
  KeyDecoder decoder;
  for (const Case& c : cases) {
    std::vector<TermInput> burst{TermInput::Char(c.c)};
    EXPECT_EQ(Show(decoder.Decode(burst)), Show(c.expected)) << "character " << uint32_t(c.c);
  }
}

// Escape on its own, Escape as the Alt prefix, several keys in one burst, and input that must
// never turn into an Escape the program would act on.
TEST(KeyDecoder, EscapeAltAndBursts) {
  enum : int { kLeftCode = 300, kUpCode };
  struct Case {
    const char* what;
    std::vector<TermInput> input;
    Keys expected;
  };
  const Case cases[] = {
      {"lone Escape", Chars(U"\x1b"), {{27, 1}}},
      {"Escape twice", Chars(U"\x1b\x1b"), {{27, 1}, {27, 1}}},
      {"Alt+X", Chars(U"\x1bx"), {{0, 45}}},
      {"Alt+Q", Chars(U"\x1bQ"), {{0, 16}}},
      {"Alt+P", Chars(U"\x1bp"), {{0, 25}}},
      {"Alt+1",
       Chars(U"\x1b"
             U"1"),
       {{0, 120}}},
      {"Alt+0",
       Chars(U"\x1b"
             U"0"),
       {{0, 129}}},
      {"Alt+Backspace", Chars(U"\x1b\x7f"), {{0, 14}}},
      {"Alt+[ alone", Chars(U"\x1b["), {{0, 26}}},
      {"Alt+O alone", Chars(U"\x1bO"), {{0, 24}}},
      {"Alt+Left as ESC then a key code",
       {TermInput::Char(27), TermInput::Key(kLeftCode)},
       {{0, 155}}},
      {"Escape then a character without an Alt form", Chars(U"\x1b\u00e9"), {{27, 1}, {0x82, 0}}},
      {"keys in a row",
       Chars(U"ab\x1b[A\x1b[1;5D\x1b"),
       {{'a', 30}, {'b', 48}, {0, 72}, {0, 115}, {27, 1}}},
      {"paste start marker", Chars(U"\x1b[200~"), {}},
      {"mouse report", Chars(U"\x1b[<0;10;5M"), {}},
      {"device attributes reply", Chars(U"\x1b[?1;2c"), {}},
      {"unknown sequence then a key", Chars(U"\x1b[99~x"), {{'x', 45}}},
      {"sequence cut short", Chars(U"\x1b[1;5"), {}},
      {"sequence broken by a key code",
       {TermInput::Char(27), TermInput::Char('['), TermInput::Char('1'), TermInput::Key(kUpCode)},
       {{0, 72}}},
  };
  KeyDecoder decoder;
  decoder.LearnKeyCode(kLeftCode, NamedKey::kLeft, 0);
  decoder.LearnKeyCode(kUpCode, NamedKey::kUp, 0);
  for (const Case& c : cases) EXPECT_EQ(Show(decoder.Decode(c.input)), Show(c.expected)) << c.what;
}

// Alt with a letter in the 8-bit form (the letter's code plus 128) where that form is known to
// be Alt; elsewhere the same characters are typed letters.
TEST(KeyDecoder, EightBitMeta) {
  struct Case {
    char32_t c;
    Keys asAlt;
    Keys asTyped;
  };
  const Case cases[] = {
      {0xE3, {{0, 46}}, {}},            // Alt+C; "ã" is not in code page 437
      {0xF2, {{0, 19}}, {{0x95, 0}}},   // Alt+R; "ò"
      {0xC3, {{0, 46}}, {}},            // Alt+Shift+C
      {0xB1, {{0, 120}}, {{0xF1, 0}}},  // Alt+1; "±"
      {0xA0, {{32, 57}}, {{0xFF, 0}}},  // Alt+Space; no-break space
      {0xFF, {{0, 14}}, {{0x98, 0}}},   // Alt+Backspace; "ÿ"
      {0x9B, {}, {}},                   // a C1 control is neither
      {U'a', {{'a', 30}}, {{'a', 30}}},
  };
  KeyDecoder meta;
  meta.SetEightBitMeta(true);
  KeyDecoder typed;
  for (const Case& c : cases) {
    std::vector<TermInput> burst{TermInput::Char(c.c)};
    EXPECT_EQ(Show(meta.Decode(burst)), Show(c.asAlt)) << "character " << uint32_t(c.c);
    EXPECT_EQ(Show(typed.Decode(burst)), Show(c.asTyped)) << "character " << uint32_t(c.c);
  }
}

// The terminal's answers to the queries for the cursor's shape (DECRQSS) and the device
// attributes (DA1) never become keys; the shape is taken from the answer.
TEST(KeyDecoder, AnswersToQueries) {
  struct Case {
    const char* what;
    std::u32string input;
    Keys expected;
    std::optional<int> cursorStyle;
    bool deviceAttributes;
  };
  const Case cases[] = {
      {"both answers", U"\x1bP1$r4 q\x1b\\\x1b[?64;1;2c", {}, 4, true},
      {"keys around them",
       U"a\x1bP1$r2 q\x1b\\b\x1b[?1;2cc",
       {{'a', 30}, {'b', 48}, {'c', 46}},
       2,
       true},
      {"the shape refused", U"\x1bP0$r\x1b\\\x1b[?1;2c", {}, std::nullopt, true},
      {"no DECRQSS: device attributes only", U"\x1b[?62;22c", {}, std::nullopt, true},
      {"a two-digit shape", U"\x1bP1$r12 q\x1b\\", {}, 12, false},
      {"some other setting", U"\x1bP1$r0m\x1b\\", {}, std::nullopt, false},
      {"an answer cut short is dropped", U"\x1bP1$r4 ", {}, std::nullopt, false},
      {"Escape after the answer", U"\x1bP1$r4 q\x1b\\\x1b", {{27, 1}}, 4, false},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    decoder.AwaitReplies();
    EXPECT_EQ(Show(decoder.Decode(Chars(c.input))), Show(c.expected)) << c.what;
    EXPECT_EQ(decoder.replies().cursorStyle, c.cursorStyle) << c.what;
    EXPECT_EQ(decoder.replies().deviceAttributes, c.deviceAttributes) << c.what;
    // Once the device attributes are in, nothing more is awaited.
    EXPECT_EQ(decoder.AwaitingReplies(), !c.deviceAttributes) << c.what;
  }
}

// Only while answers are awaited is ESC P the start of one; otherwise it is Alt+Shift+P.
TEST(KeyDecoder, EscapePIsAltPWhenNothingIsAwaited) {
  KeyDecoder decoder;
  EXPECT_EQ(Show(decoder.Decode(Chars(U"\x1bP1"))), Show({{0, 25}, {'1', 2}}));
  decoder.AwaitReplies();
  EXPECT_EQ(Show(decoder.Decode(Chars(U"\x1b[?1;2c"))), "");
  EXPECT_FALSE(decoder.AwaitingReplies());
  EXPECT_EQ(Show(decoder.Decode(Chars(U"\x1bP1"))), Show({{0, 25}, {'1', 2}}));
}

TEST(KeyDecoder, EndsInsideReply) {
  struct Case {
    std::u32string input;
    bool expected;
  };
  const Case cases[] = {
      {U"", false},
      {U"\x1bP", true},
      {U"\x1bP1$r4 q", true},
      {U"\x1bP1$r4 q\x1b", true},  // the ESC of its end came alone
      {U"\x1bP1$r4 q\x1b\\", false},
      {U"\x1bP1$r4 q\x1b\\\x1b[?6", true},
      {U"\x1b[?64;1", true},
      {U"\x1b[?64;1;2c", false},
      {U"\x1b[1;5", false},  // a key's sequence, not an answer
      {U"x\x1b", false},
  };
  KeyDecoder idle;
  KeyDecoder awaiting;
  awaiting.AwaitReplies();
  for (const Case& c : cases) {
    std::string shown(c.input.begin(), c.input.end());
    EXPECT_EQ(awaiting.EndsInsideReply(Chars(c.input)), c.expected) << shown;
    EXPECT_FALSE(idle.EndsInsideReply(Chars(c.input))) << shown;
  }
}

TEST(KeyDecoder, EndsInsideSequence) {
  struct Case {
    std::u32string input;
    bool expected;
  };
  const Case cases[] = {
      {U"", false},       {U"a", false},          {U"\x1b", false},  // curses waited
      {U"\x1b[", true},   {U"\x1b[1;5", true},    {U"\x1bO", true},    {U"\x1b[[", true},
      {U"x\x1b[1", true}, {U"\x1b[A", false},     {U"\x1b[[A", false}, {U"\x1b[1;5Dq", false},
      {U"\x1bx", false},  {U"\x1b[A\x1b[", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyDecoder::EndsInsideSequence(Chars(c.input)), c.expected)
        << "input of " << c.input.size()
        << " characters: " << std::string(c.input.begin(), c.input.end());
  }
}

}  // namespace
}  // namespace manual::platform
