// Terminal input into PC key presses and answers, from byte strings and the times they arrive:
// keys of every common terminal, typed characters, the Alt forms, the Escape wait, sequences cut
// short, answers to queries, and what must never become a key (mouse and focus reports, paste
// markers, bytes that are not valid in the locale).
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace manual::platform {
namespace {

using Keys = std::vector<KeyEvent>;

std::string Show(const Keys& keys) {
  std::string s;
  for (const KeyEvent& k : keys)
    s += "(" + std::to_string(k.ch) + "," + std::to_string(k.scan) +
         (k.character != 0 ? ",U+" + std::to_string(static_cast<uint32_t>(k.character)) : "") + ")";
  return s;
}

// Bytes shown with their control characters visible, for failure messages.
std::string Visible(std::string_view bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c == 0x1b)
      s += "ESC ";
    else if (c < 0x20 || c >= 0x7F)
      s += "\\x" + std::to_string(c) + " ";
    else
      s += static_cast<char>(c);
  }
  return s;
}

constexpr KeyEvent kEscape{27, 1}, kUp{0, 72}, kDown{0, 80}, kLeft{0, 75}, kRight{0, 77},
    kHome{0, 71}, kEnd{0, 79}, kPgUp{0, 73}, kPgDn{0, 81}, kInsert{0, 82}, kDelete{0, 83},
    kCenter{0, 76}, kEnter{13, 28}, kCtrlLeft{0, 115}, kCtrlRight{0, 116}, kF1{0, 59}, kF3{0, 61},
    kAltX{0, 45};

// The key strings of a terminal's description, as terminfo gives them.
using Description = std::vector<std::pair<const char*, const char*>>;

const Description kXterm = {
    {"kcuu1", "\x1bOA"},  {"kcud1", "\x1bOB"},  {"kcub1", "\x1bOD"},   {"kcuf1", "\x1bOC"},
    {"khome", "\x1bOH"},  {"kend", "\x1bOF"},   {"kpp", "\x1b[5~"},    {"knp", "\x1b[6~"},
    {"kich1", "\x1b[2~"}, {"kdch1", "\x1b[3~"}, {"ka1", "\x1bOw"},     {"ka3", "\x1bOy"},
    {"kb2", "\x1bOu"},    {"kc1", "\x1bOq"},    {"kc3", "\x1bOs"},     {"kf1", "\x1bOP"},
    {"kf3", "\x1bOR"},    {"kent", "\x1bOM"},   {"kLFT5", "\x1b[1;5D"}};
const Description kRxvtUnicode = {{"kcuu1", "\x1b[A"}, {"kcud1", "\x1b[B"},  {"kcub1", "\x1b[D"},
                                  {"kcuf1", "\x1b[C"}, {"khome", "\x1b[7~"}, {"kend", "\x1b[8~"},
                                  {"ka1", "\x1bOw"},   {"ka3", "\x1bOy"},    {"kb2", "\x1bOu"},
                                  {"kc1", "\x1bOq"},   {"kc3", "\x1bOs"},    {"kf1", "\x1b[11~"}};
const Description kSt = {{"kcub1", "\x1bOD"}, {"kcuf1", "\x1bOC"}, {"ka1", "\x1b[1~"},
                         {"ka3", "\x1b[5~"},  {"kb2", "\x1bOu"},   {"kc1", "\x1b[4~"},
                         {"kc3", "\x1b[6~"},  {"khome", "\x1b[1~"}};
// mlterm names the keypad's keys by their VT100 places: its 1 (End on a PC) is called the
// upper left key, its 3 (PgDn) the upper right one.
const Description kMlterm = {{"kcub1", "\x1bOD"}, {"kcuf1", "\x1bOC"}, {"ka1", "\x1bOq"},
                             {"ka3", "\x1bOs"},   {"kb2", "\x1bOr"},   {"kc1", "\x1bOp"},
                             {"kc3", "\x1bOn"},   {"khome", "\x1bOH"}, {"kend", "\x1bOF"}};
const Description kPutty = {{"kcuu1", "\x1bOA"},  {"kcud1", "\x1bOB"}, {"kcub1", "\x1bOD"},
                            {"kcuf1", "\x1bOC"},  {"ka1", "\x1bOq"},   {"ka3", "\x1bOs"},
                            {"kb2", "\x1bOr"},    {"kc1", "\x1bOp"},   {"kc3", "\x1bOn"},
                            {"khome", "\x1b[1~"}, {"kend", "\x1b[4~"}, {"kf1", "\x1b[11~"}};
const Description kLinux = {
    {"kcub1", "\x1b[D"}, {"kcuf1", "\x1b[C"}, {"kb2", "\x1b[G"}, {"kf1", "\x1b[[A"}};

KeyDecoder Taught(const Description& description, KeyDecoder::Options options = {}) {
  KeyDecoder decoder(options);
  for (const auto& [name, bytes] : description)
    EXPECT_TRUE(decoder.LearnKeyString(name, bytes)) << name;
  return decoder;
}

struct Case {
  const char* bytes;
  Keys expected;
};

void ExpectKeys(KeyDecoder& decoder, const std::vector<Case>& cases, const char* terminal) {
  for (const Case& c : cases)
    EXPECT_EQ(Show(decoder.Decode(c.bytes)), Show(c.expected))
        << terminal << ": " << Visible(c.bytes);
}

// The fixed forms of the common terminals, known without any description.
TEST(KeyDecoder, FixedForms) {
  KeyDecoder decoder;
  ExpectKeys(decoder,
             {
                 {"\x1b[A", {kUp}},
                 {"\x1bOB", {kDown}},
                 {"\x1b[D", {kLeft}},
                 {"\x1b[C", {kRight}},
                 {"\x1b[H", {kHome}},
                 {"\x1bOF", {kEnd}},
                 {"\x1b[1;5D", {kCtrlLeft}},
                 {"\x1b[1;5C", {kCtrlRight}},
                 {"\x1b[1;5H", {{0, 119}}},  // Ctrl+Home
                 {"\x1b[1;5F", {{0, 117}}},  // Ctrl+End
                 {"\x1bO5D", {kCtrlLeft}},   // old xterm
                 {"\x1bOd", {kCtrlLeft}},    // rxvt
                 {"\x1b[d", {kLeft}},        // rxvt Shift+Left
                 {"\x1b[7^", {{0, 119}}},    // rxvt Ctrl+Home
                 {"\x1b[8^", {{0, 117}}},    // rxvt Ctrl+End
                 {"\x1b[5@", {{0, 132}}},    // rxvt Ctrl+Shift+PgUp
                 {"\x1b[1;3A", {{0, 152}}},  // Alt+Up
                 {"\x1b[1;2B", {kDown}},     // Shift+Down is Down
                 {"\x1b[5~", {kPgUp}},
                 {"\x1b[6~", {kPgDn}},
                 {"\x1b[5;5~", {{0, 132}}},  // Ctrl+PgUp
                 {"\x1b[1~", {kHome}},
                 {"\x1b[7~", {kHome}},
                 {"\x1b[4~", {kEnd}},
                 {"\x1b[8~", {kEnd}},
                 {"\x1b[2~", {kInsert}},
                 {"\x1b[3~", {kDelete}},
                 {"\x1bOP", {kF1}},
                 {"\x1bOR", {kF3}},
                 {"\x1b[13~", {kF3}},
                 {"\x1b[[C", {kF3}},  // Linux console
                 {"\x1b[[E", {{0, 63}}},
                 {"\x1b[15~", {{0, 63}}},
                 {"\x1b[17~", {{0, 64}}},
                 {"\x1b[21~", {{0, 68}}},
                 {"\x1b[23~", {{0, 133}}},
                 {"\x1b[24~", {{0, 134}}},
                 {"\x1b[1;2P", {{0, 84}}},   // Shift+F1
                 {"\x1b[13;5~", {{0, 96}}},  // Ctrl+F3
                 {"\x1bO1;5R", {{0, 96}}},   // Ctrl+F3, modifier second
                 {"\x1b[Z", {{0, 15}}},      // Shift+Tab
                 {"\x1b[E", {kCenter}},
                 {"\x1b[99~x", {{'x', 45}}},  // an unknown sequence is dropped whole
                 {"ab\x1b[A\x1b[1;5D\x1b", {{'a', 30}, {'b', 48}, kUp, kCtrlLeft, kEscape}},
             },
             "no description");
}

// The keypad in application mode (NumLock off) is the PC's keypad in every terminal, whatever
// its description calls the keys.
TEST(KeyDecoder, KeypadApplicationCodesInEveryTerminal) {
  const std::vector<Case> keypad = {
      {"\x1bOx", {kUp}},
      {"\x1bOr", {kDown}},
      {"\x1bOt", {kLeft}},
      {"\x1bOv", {kRight}},
      {"\x1bOw", {kHome}},
      {"\x1bOq", {kEnd}},
      {"\x1bOy", {kPgUp}},
      {"\x1bOs", {kPgDn}},
      {"\x1bOp", {kInsert}},
      {"\x1bOn", {kDelete}},
      {"\x1bOu", {kCenter}},
      {"\x1bOM", {kEnter}},
      {"\x1bOk", {{'+', 13}}},
      {"\x1bOm", {{'-', 12}}},
      // Escape before a keypad key is Alt with it.
      {"\x1b\x1bOs", {{0, 161}}},
  };
  const std::pair<const char*, Description> terminals[] = {
      {"xterm", kXterm}, {"rxvt-unicode", kRxvtUnicode},
      {"st", kSt},       {"mlterm", kMlterm},
      {"PuTTY", kPutty}, {"none", {}}};
  for (const auto& [name, description] : terminals) {
    KeyDecoder decoder = Taught(description);
    ExpectKeys(decoder, keypad, name);
  }
}

// Each terminal's own key strings, where they differ from the fixed forms, and PuTTY's Ctrl with
// the arrows: with Left and Right in application mode it sends the normal form for Ctrl.
TEST(KeyDecoder, KeysOfEachTerminal) {
  struct Terminal {
    const char* name;
    Description description;
    std::vector<Case> cases;
  };
  const Terminal terminals[] = {
      {"xterm",
       kXterm,
       {{"\x1bOD", {kLeft}},
        {"\x1b[D", {kCtrlLeft}},  // as with PuTTY; xterm itself sends it only in normal mode
        {"\x1b[1;5D", {kCtrlLeft}},
        {"\x1bOH", {kHome}}}},
      {"rxvt-unicode",
       kRxvtUnicode,
       {{"\x1b[D", {kLeft}},
        {"\x1b[C", {kRight}},
        {"\x1bOd", {kCtrlLeft}},
        {"\x1b[7~", {kHome}},
        {"\x1b[11~", {kF1}}}},
      {"st", kSt, {{"\x1bOD", {kLeft}}, {"\x1b[1~", {kHome}}, {"\x1b[4~", {kEnd}}}},
      {"mlterm", kMlterm, {{"\x1bOH", {kHome}}, {"\x1bOF", {kEnd}}}},
      {"PuTTY",
       kPutty,
       {{"\x1bOD", {kLeft}},
        {"\x1bOC", {kRight}},
        {"\x1b[D", {kCtrlLeft}},
        {"\x1b[C", {kCtrlRight}},
        {"\x1b[A", {kUp}},
        {"\x1b\x1b[D", {kCtrlLeft}},  // Ctrl before Alt
        {"\x1b[11~", {kF1}},
        {"\x1b[4~", {kEnd}}}},
      {"Linux console", kLinux, {{"\x1b[D", {kLeft}}, {"\x1b[G", {kCenter}}, {"\x1b[[A", {kF1}}}},
  };
  for (const Terminal& t : terminals) {
    KeyDecoder decoder = Taught(t.description);
    ExpectKeys(decoder, t.cases, t.name);
  }
}

// What a description can teach: every key the reader knows by its capability, a later string
// for the same bytes winning, and nothing that is not a key string the decoder can read.
TEST(KeyDecoder, LearningKeyStrings) {
  KeyDecoder decoder;
  struct Learned {
    const char* name;
    const char* bytes;
    Keys expected;
  };
  const Learned learned[] = {
      {"kf15", "\x1b[99;1~", {{0, 86}}},                                          // F15 is Shift+F3
      {"kf27", "\x1b[99;2~", {{0, 96}}},                                          // F27 is Ctrl+F3
      {"kf51", "\x1b[99;3~", {{0, 106}}},                                         // F51 is Alt+F3
      {"kLFT5", "\x1b[99;4~", {kCtrlLeft}}, {"kRIT3", "\x1b[99;5~", {{0, 157}}},  // Alt+Right
      {"kNXT5", "\x1b[99;6~", {{0, 118}}},                                        // Ctrl+PgDn
      {"kcbt", "\x1b[99;7~", {{0, 15}}},                                          // Shift+Tab
      {"kri", "\x1b[99;8~", {kUp}},                                               // Shift+Up
      {"kent", "\x1b[99;9~", {kEnter}},
  };
  for (const Learned& l : learned) {
    ASSERT_TRUE(decoder.LearnKeyString(l.name, l.bytes)) << l.name;
    EXPECT_EQ(Show(decoder.Decode(l.bytes)), Show(l.expected)) << l.name;
  }
  // Escape before a learned key adds Alt; a fixed key stays as it is.
  EXPECT_EQ(Show(decoder.Decode("\x1b\x1b[99;4~")), Show({kCtrlLeft}));
  EXPECT_EQ(Show(decoder.Decode("\x1b\x1b[99;6~")), Show({{0, 118}}));
  // The same bytes learned again mean what they were learned as last.
  ASSERT_TRUE(decoder.LearnKeyString("kf3", "\x1b[99;1~"));
  EXPECT_EQ(Show(decoder.Decode("\x1b[99;1~")), Show({kF3}));
  EXPECT_FALSE(decoder.LearnKeyString("kmous", "\x1b[M"));  // a mouse report is never a key
  EXPECT_FALSE(decoder.LearnKeyString("kfoo", "\x1b[98~"));
  EXPECT_FALSE(decoder.LearnKeyString("kbs", "\x7f"));  // typed characters are decoded as such
  EXPECT_FALSE(decoder.LearnKeyString("kcuu1", ""));
  // Every capability asked for can be learned.
  for (const std::string& name : KeyDecoder::KeyCapabilities())
    EXPECT_TRUE(decoder.LearnKeyString(name, "\x1b[98~")) << name;
}

// Learning a whole description at once (as the terminal does at start) means what learning its
// strings one by one in the order of KeyCapabilities() means: a later capability with the same
// bytes wins, and application arrows make ESC [ D and ESC [ C the Ctrl forms.
TEST(KeyDecoder, LearningEveryStringAtOnce) {
  Description clash = kPutty;  // two capabilities with the same bytes: kf13 comes after kf3
  clash.push_back({"kf3", "\x1b[97;3~"});
  clash.push_back({"kf13", "\x1b[97;3~"});
  const std::pair<const char*, const Description*> terminals[] = {
      {"xterm", &kXterm}, {"urxvt", &kRxvtUnicode}, {"st", &kSt},      {"mlterm", &kMlterm},
      {"putty", &kPutty}, {"linux", &kLinux},       {"clash", &clash},
  };
  for (const auto& [terminal, description] : terminals) {
    KeyDecoder oneByOne;
    std::map<std::string, std::string> strings;
    for (const auto& [name, bytes] : *description) strings[name] = bytes;
    for (const std::string& name : KeyDecoder::KeyCapabilities())
      if (auto it = strings.find(name); it != strings.end())
        oneByOne.LearnKeyString(name, it->second);
    KeyDecoder atOnce;
    std::vector<std::string> asked;
    atOnce.LearnKeyStrings([&](const char* name) -> const char* {
      asked.push_back(name);
      auto it = strings.find(name);
      return it == strings.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(asked, KeyDecoder::KeyCapabilities()) << terminal;
    std::vector<std::string> inputs = {"\x1b[D", "\x1b[C",  "\x1bOD",  "\x1bOC", "\x1bOq",
                                       "\x1bOs", "\x1b[1~", "\x1b[4~", "\x1b[G"};
    for (const auto& [name, bytes] : *description) inputs.push_back(bytes);
    for (const std::string& in : inputs)
      EXPECT_EQ(Show(atOnce.Decode(in)), Show(oneByOne.Decode(in)))
          << terminal << ": " << Visible(in);
  }
  KeyDecoder shifted;
  shifted.LearnKeyStrings([](const char* name) -> const char* {
    return std::string_view(name) == "kf3" || std::string_view(name) == "kf13" ? "\x1b[97;3~"
                                                                               : nullptr;
  });
  EXPECT_EQ(Show(shifted.Decode("\x1b[97;3~")), Show({{0, 84}})) << "kf13 (Shift+F1) comes last";
}

// A key string of the description that is not a fixed form waits for its rest like any other.
TEST(KeyDecoder, LearnedStringsWaitForTheirRest) {
  KeyDecoder decoder;
  ASSERT_TRUE(decoder.LearnKeyString("kend", "\x1b[[Z"));
  // A focus report, unless more comes: the start of the F2 of this description.
  ASSERT_TRUE(decoder.LearnKeyString("kf2", "\x1b[I2"));
  decoder.Feed("\x1b[[");
  EXPECT_EQ(decoder.WaitLeft(0), 50);
  decoder.Feed("Z", 10);
  decoder.Feed("\x1b[I", 10);
  EXPECT_EQ(decoder.WaitLeft(0), 50);
  decoder.Feed("2", 10);
  EXPECT_EQ(Show(decoder.Take(0)), Show({kEnd, {0, 60}}));
  // Once the wait is over, what is there is what the fixed forms make of it.
  decoder.Feed("\x1b[I");
  decoder.Feed("2", 50);
  EXPECT_EQ(Show(decoder.Take(0)), Show({{'2', 3}}));
}

// Typed characters: control keys with their scan codes, ASCII with the scan code of its key,
// other characters through code page 437, in UTF-8.
TEST(KeyDecoder, TypedCharacters) {
  KeyDecoder decoder;
  ExpectKeys(decoder,
             {
                 {"a", {{'a', 30}}},
                 {"A", {{'A', 30}}},
                 {"P", {{'P', 25}}},
                 {"1", {{'1', 2}}},
                 {"!", {{'!', 2}}},
                 {" ", {{' ', 57}}},
                 {"~", {{'~', 41}}},
                 {"\r", {kEnter}},
                 {"\x08", {{8, 14}}},  // Backspace as ^H
                 {"\x7f", {{8, 14}}},  // Backspace as DEL
                 {"\t", {{9, 15}}},
                 {"\n", {{10, 36}}},             // Ctrl+J
                 {"\x03", {{3, 46}}},            // Ctrl+C
                 {"\x1a", {{26, 44}}},           // Ctrl+Z
                 {"\xc3\xa9", {{0x82, 0}}},      // é
                 {"\xc3\x87", {{0x80, 0}}},      // Ç
                 {"\xe2\x94\x82", {{0xB3, 0}}},  // │
                 {"\xe2\x98\xba", {{0x01, 0}}},  // ☺
                 // Beyond code page 437: the stand-in, with the character beside it.
                 {"\xe2\x82\xac", {{'?', 0, 0x20AC}}},  // €
                 {"\xd1\x91", {{'?', 0, 0x451}}},       // ё
                 {"\xe2\x80\x9c", {{'"', 0, 0x201C}}},  // “
                 {"\xe2\x80\x94", {{'-', 0, 0x2014}}},  // —
                 {"\xc5\x91", {{'o', 0, 0x151}}},       // ő
                 {"\xc2\x85", {}},                      // a C1 control character
                 {"\xe2\x80\xae", {}},      // a format character (a bidirectional override)
                 {"\xcc\x81", {}},          // a combining mark alone
                 {"\xe6\xbc\xa2", {}},      // a wide character
                 {"\xf0\x9f\x98\x80", {}},  // an emoji
             },
             "UTF-8");
  EXPECT_EQ(Show(decoder.Decode(std::string_view("\0", 1))), Show({{0, 3}}));  // Ctrl+Space
}

// Bytes that are not valid in the locale are dropped, one by one, and what follows them is read
// as it stands.
TEST(KeyDecoder, InvalidBytesAreDropped) {
  KeyDecoder utf8;
  ExpectKeys(utf8,
             {
                 {"\xe9", {}},                            // Latin-1 é
                 {"\xe9x", {{'x', 45}}},                  // ... before a letter
                 {"\x80\xbf", {}},                        // continuation bytes alone
                 {"\xc3x", {{'x', 45}}},                  // a lead byte broken off
                 {"\xc0\xa9", {}},                        // an overlong form
                 {"\xe0\x80\x80", {}},                    // another
                 {"\xed\xa0\x80", {}},                    // a surrogate
                 {"\xf4\x90\x80\x80", {}},                // past U+10FFFF
                 {"\xff\x1b[B", {kDown}},                 // before a key's sequence
                 {"\xe2\x94", {}},                        // cut short at the end
                 {"\x1b\xe9", {kEscape}},                 // Escape, then a byte dropped
                 {"\x1b\xc3\xa9", {kEscape, {0x82, 0}}},  // no Alt with é: Escape, then é
             },
             "UTF-8");
  KeyDecoder ascii({InputCharset::kSevenBit, false, {}});
  ExpectKeys(ascii, {{"\xe9", {}}, {"\xc3\xa9x", {{'x', 45}}}}, "seven-bit");
}

// Escape on its own, Escape as the Alt prefix, and Alt as the eighth bit in a seven-bit locale
// (only there: elsewhere such bytes are typed characters).
TEST(KeyDecoder, AltForms) {
  KeyDecoder decoder;
  ExpectKeys(decoder,
             {
                 {"\x1b", {kEscape}},
                 {"\x1b\x1b", {kEscape, kEscape}},
                 {"\x1bx", {kAltX}},
                 {"\x1bQ", {{0, 16}}},
                 {"\x1bp", {{0, 25}}},
                 {"\x1b"
                  "1",
                  {{0, 120}}},
                 {"\x1b"
                  "0",
                  {{0, 129}}},
                 {"\x1b\x7f", {{0, 14}}},     // Alt+Backspace
                 {"\x1b\r", {{0, 28}}},       // Alt+Enter
                 {"\x1b[", {{0, 26}}},        // Alt+[ alone
                 {"\x1bO", {{0, 24}}},        // Alt+O alone
                 {"\x1b\x1b[D", {{0, 155}}},  // Alt+Left
                 {"\x1b\x1bOR", {{0, 106}}},  // Alt+F3
                 {"\x1b\x1b\x1bx", {kEscape, kEscape, kAltX}},
                 {"\x1bP1", {{0, 25}, {'1', 2}}},  // ESC P is Alt+P while no answer is awaited
             },
             "ESC prefix");
  struct Meta {
    const char* bytes;
    Keys asAlt;  // seven-bit locale, terminal with a meta key
    Keys inUtf8;
  };
  const Meta meta[] = {
      {"\xe3", {{0, 46}}, {}},                        // Alt+C
      {"\xf2", {{0, 19}}, {}},                        // Alt+R
      {"\xc3", {{0, 46}}, {}},                        // Alt+Shift+C
      {"\xb1", {{0, 120}}, {}},                       // Alt+1
      {"\xa0", {{32, 57}}, {}},                       // Alt+Space
      {"\xff", {{0, 14}}, {}},                        // Alt+Backspace
      {"\x9b", {}, {}},                               // a C1 byte is neither
      {"\xc3\xa9", {{0, 46}, {0, 11}}, {{0x82, 0}}},  // Alt+C, Alt+); é in UTF-8
      {"a", {{'a', 30}}, {{'a', 30}}},
  };
  KeyDecoder withMeta({InputCharset::kSevenBit, true, {}});
  KeyDecoder utf8;
  for (const Meta& m : meta) {
    EXPECT_EQ(Show(withMeta.Decode(m.bytes)), Show(m.asAlt)) << Visible(m.bytes);
    EXPECT_EQ(Show(utf8.Decode(m.bytes)), Show(m.inUtf8)) << Visible(m.bytes);
  }
}

// Mouse reports in every form, focus reports and the paste markers are swallowed whole: never a
// key, nothing of them typed.
TEST(KeyDecoder, ReportsAreNeverKeys) {
  KeyDecoder decoder;
  ExpectKeys(decoder,
             {
                 {"\x1b[M p1", {}},                // X10: button, column, row as bytes
                 {"\x1b[M#!!x", {{'x', 45}}},      // ... and what follows is a key again
                 {"\x1b[M \xff\xfe", {}},          // X10 past column 95: bytes above 127
                 {"\x1b[M \xc4\x80\xc4\x81", {}},  // UTF-8 extended coordinates
                 {"\x1b[M \xc4\x80!q", {{'q', 16}}},
                 {"\x1b[32;80;25M", {}},                // urxvt
                 {"\x1b[<0;10;5M", {}},                 // SGR press
                 {"\x1b[<0;10;5m", {}},                 // SGR release
                 {"\x1b[<64;200;100M\x1b[B", {kDown}},  // SGR wheel, then a key
                 {"\x1b[I", {}},                        // focus in
                 {"\x1b[O", {}},                        // focus out
                 {"\x1b[200~", {}},                     // paste start
                 {"\x1b[201~", {}},                     // paste end
                 {"\x1b[?1;2c", {}},  // a device attributes answer nobody waits for
             },
             "reports");
  // Each report matches whole, as one item.
  for (const char* report : {"\x1b[M p1", "\x1b[<0;10;5M", "\x1b[32;80;25M", "\x1b[I"}) {
    const KeyDecoder::Matched m = decoder.MatchStart(report, false);
    EXPECT_EQ(m.match, KeyDecoder::Match::kComplete) << Visible(report);
    EXPECT_EQ(m.length, std::string_view(report).size()) << Visible(report);
    EXPECT_FALSE(m.key) << Visible(report);
  }
}

// Pasted text is typed as its printable characters; its line ends, Escape and keys' sequences
// never press a key.
TEST(KeyDecoder, PastedText) {
  KeyDecoder decoder;
  ExpectKeys(decoder,
             {
                 {"\x1b[200~ab\x1b[201~", {{'a', 30}, {'b', 48}}},
                 {"\x1b[200~q\r\n\t\x1b\x1b[A\x7f\xc3\xa9\x1b[201~\r",
                  {{'q', 16}, {0x82, 0}, kEnter}},  // the Enter after the paste is a key
             },
             "paste");
  // Cut into pieces: the end marker in two reads.
  decoder.Feed("\x1b[200~x\x1b[20");
  decoder.Feed("1~\x1b", 5);
  EXPECT_EQ(Show(decoder.Take(decoder.WaitLeft(0))), Show({{'x', 45}, kEscape}));
  // A paste whose end never comes ends at a pause as long as the answers' wait.
  decoder.Feed("\x1b[200~y\x1b");
  decoder.Feed("\x1b", 600);
  EXPECT_EQ(Show(decoder.Take(decoder.WaitLeft(0))), Show({{'y', 21}, kEscape}));
}

// Complete, partial or no match for what starts the input.
TEST(KeyDecoder, MatchAnswers) {
  using M = KeyDecoder::Match;
  struct Matching {
    const char* bytes;
    M match;
    size_t length;
  };
  const Matching cases[] = {
      {"\x1b", M::kPartial, 0},        {"\x1b[", M::kPartial, 0},
      {"\x1b[1;5", M::kPartial, 0},    {"\x1bO", M::kPartial, 0},
      {"\x1b[M", M::kPartial, 0},      {"\x1b[M ", M::kPartial, 0},
      {"\x1b[M \xc4", M::kPartial, 0}, {"\x1b[<0;1", M::kPartial, 0},
      {"\x1b[[", M::kPartial, 0},      {"\xc3", M::kPartial, 0},
      {"\xe2\x94", M::kPartial, 0},    {"\x1b\x1b", M::kPartial, 0},
      {"\x1b[A", M::kComplete, 3},     {"\x1b[Ax", M::kComplete, 3},
      {"x\x1b[A", M::kComplete, 1},    {"\xc3\xa9!", M::kComplete, 2},
      {"\x1b\x1b[A", M::kComplete, 4}, {"\x1bxy", M::kComplete, 2},
      {"\x1b\x1bx", M::kComplete, 1},  {"\x1b[99~", M::kNone, 5},
      {"\x1b[1;5\x01", M::kNone, 5},  // broken off by a control character: it is read next
      {"\xe9x", M::kNone, 1},          {"\xc3x", M::kNone, 1},
      {"\xff", M::kNone, 1},           {"\xe9", M::kPartial, 0},
      {"\x1b[[Z", M::kNone, 3},
  };
  KeyDecoder decoder;
  for (const Matching& c : cases) {
    const KeyDecoder::Matched m = decoder.MatchStart(c.bytes, false);
    EXPECT_EQ(m.match, c.match) << Visible(c.bytes);
    if (c.match != M::kPartial) {
      EXPECT_EQ(m.length, c.length) << Visible(c.bytes);
    }
  }
}

// Input that arrives `afterMs` after the input before it.
struct Arrival {
  int afterMs;
  std::string bytes;
};

// Time tells what belongs together: Escape alone or as the Alt prefix, sequences and answers that
// come in pieces or are cut short.
TEST(KeyDecoder, TimeTellsWhatBelongsTogether) {
  struct Timed {
    const char* what;
    std::vector<Arrival> arrivals;
    Keys expected;
    int wait;  // how long the decoder waits after the last arrival
    bool answersAwaited = false;
  };
  const Timed cases[] = {
      {"Escape alone, once its wait is over", {{0, "\x1b"}}, {kEscape}, 50},
      {"Escape and x together: Alt+X", {{0, "\x1bx"}}, {kAltX}, 0},
      {"x within Escape's wait: Alt+X", {{0, "\x1b"}, {49, "x"}}, {kAltX}, 0},
      {"x after Escape's wait: Escape, then x", {{0, "\x1b"}, {50, "x"}}, {kEscape, {'x', 45}}, 0},
      {"Escape twice, then x within the wait", {{0, "\x1b\x1b"}, {10, "x"}}, {kEscape, kAltX}, 0},
      {"keys that need no wait", {{0, "ab"}, {1, "c"}}, {{'a', 30}, {'b', 48}, {'c', 46}}, 0},
      {"Escape typed a while after a key", {{0, "a"}, {300, "\x1b"}}, {{'a', 30}, kEscape}, 50},
      {"a sequence in two pieces within the wait", {{0, "\x1b[1;"}, {30, "5D"}}, {kCtrlLeft}, 0},
      {"a sequence whose end comes too late: the rest is typed keys",
       {{0, "\x1b[1;"}, {50, "5D"}},
       {{'5', 6}, {'D', 32}},
       0},
      {"a character's bytes in two pieces", {{0, "\xc3"}, {10, "\xa9"}}, {{0x82, 0}}, 0},
      {"a character's bytes too far apart: both dropped", {{0, "\xc3"}, {60, "\xa9"}}, {}, 0},
      {"a mouse report in pieces", {{0, "\x1b[M"}, {5, " p"}, {5, "1x"}}, {{'x', 45}}, 0},
      {"ESC [ and nothing more: Alt+[", {{0, "\x1b["}}, {{0, 26}}, 50},
      {"an answer in pieces within its wait",
       {{0, "\x1bP1$r4"}, {300, " q\x1b\\\x1b[?64"}, {499, ";1c"}},
       {},
       0,
       true},
      {"an answer that stops half way is dropped, then what comes is typed",
       {{0, "\x1bP1$r4"}, {500, " q"}},
       {{' ', 57}, {'q', 16}},
       0,
       true},
      {"the ESC of an answer's end waits as long as the answer",
       {{0, "\x1bP1$r4 q\x1b"}, {400, "\\"}},
       {},
       0,
       true},
      {"without answers awaited ESC P is Alt+P",
       {{0, "\x1bP"}, {100, "1"}},
       {{0, 25}, {'1', 2}},
       0},
  };
  for (const Timed& c : cases) {
    KeyDecoder decoder;
    if (c.answersAwaited) decoder.AwaitReplies();
    for (const Arrival& a : c.arrivals) decoder.Feed(a.bytes, a.afterMs);
    EXPECT_EQ(decoder.WaitLeft(0), c.wait) << c.what;
    EXPECT_EQ(Show(decoder.Take(c.wait)), Show(c.expected)) << c.what;
  }
}

// Keys come out once nothing waits, not before; the wait counts from the last input.
TEST(KeyDecoder, KeysComeOnceNothingWaits) {
  KeyDecoder decoder;
  decoder.Feed("a\x1b");
  EXPECT_EQ(decoder.WaitLeft(0), 50);
  EXPECT_EQ(decoder.WaitLeft(20), 30);
  EXPECT_EQ(Show(decoder.Take(20)), Show({{'a', 30}}));  // Escape may still be Alt's
  EXPECT_EQ(Show(decoder.Take(50)), Show({kEscape}));
  EXPECT_TRUE(decoder.Take(1000).empty());
  EXPECT_EQ(decoder.WaitLeft(0), 0);
}

// The waits are the decoder's settings: ESCDELAY's Escape wait, for one.
TEST(KeyDecoder, WaitsAsSet) {
  struct Waited {
    int escapeMs;
    int afterMs;
    Keys expected;
  };
  const Waited cases[] = {
      {0, 0, {kAltX}},               // together is together, even without a wait
      {0, 1, {kEscape, {'x', 45}}},  // no wait: Escape at once
      {200, 150, {kAltX}},
      {200, 200, {kEscape, {'x', 45}}},
  };
  for (const Waited& c : cases) {
    KeyDecoder decoder({InputCharset::kUtf8, false, {c.escapeMs, 50, 500}});
    decoder.Feed("\x1b");
    decoder.Feed("x", c.afterMs);
    EXPECT_EQ(Show(decoder.Take(decoder.WaitLeft(0))), Show(c.expected))
        << "Escape wait " << c.escapeMs << ", x after " << c.afterMs;
  }
}

// Partial input has a longest length: an answer that never ends is dropped, and what follows is
// read again.
TEST(KeyDecoder, PartialInputHasALongestLength) {
  KeyDecoder decoder;
  decoder.AwaitReplies();
  decoder.Feed("\x1bP" + std::string(KeyDecoder::kMaxPending, 'a'));
  EXPECT_EQ(decoder.WaitLeft(0), 0);
  decoder.Feed("x");
  EXPECT_EQ(Show(decoder.Take(0)), Show({{'x', 45}}));
}

// The terminal's answers to the queries for the cursor's shape (DECRQSS) and the device
// attributes (DA1) never become keys; the shape is taken from the answer.
TEST(KeyDecoder, AnswersToQueries) {
  struct Answer {
    const char* what;
    const char* bytes;
    Keys expected;
    std::optional<int> cursorStyle;
    bool deviceAttributes;
  };
  const Answer cases[] = {
      {"both answers", "\x1bP1$r4 q\x1b\\\x1b[?64;1;2c", {}, 4, true},
      {"keys around them",
       "a\x1bP1$r2 q\x1b\\b\x1b[?1;2cc",
       {{'a', 30}, {'b', 48}, {'c', 46}},
       2,
       true},
      {"the shape refused", "\x1bP0$r\x1b\\\x1b[?1;2c", {}, std::nullopt, true},
      {"no DECRQSS: device attributes only", "\x1b[?62;22c", {}, std::nullopt, true},
      {"a two-digit shape", "\x1bP1$r12 q\x1b\\", {}, 12, false},
      {"some other setting", "\x1bP1$r0m\x1b\\", {}, std::nullopt, false},
      {"an answer cut short is dropped", "\x1bP1$r4 ", {}, std::nullopt, false},
      {"an answer broken off by a key", "\x1bP1$r4\x1b[A", {kUp}, std::nullopt, false},
      {"Escape after the answer", "\x1bP1$r4 q\x1b\\\x1b", {kEscape}, 4, false},
      {"a mouse report among the answers", "\x1b[<0;1;1M\x1b[?1c", {}, std::nullopt, true},
  };
  for (const Answer& c : cases) {
    KeyDecoder decoder;
    decoder.AwaitReplies();
    EXPECT_EQ(Show(decoder.Decode(c.bytes)), Show(c.expected)) << c.what;
    EXPECT_EQ(decoder.replies().cursorStyle, c.cursorStyle) << c.what;
    EXPECT_EQ(decoder.replies().deviceAttributes, c.deviceAttributes) << c.what;
    // Once the device attributes are in, nothing more is awaited.
    EXPECT_EQ(decoder.AwaitingReplies(), !c.deviceAttributes) << c.what;
  }
}

// Only while answers are awaited is ESC P the start of one; otherwise it is Alt+Shift+P.
TEST(KeyDecoder, EscapePIsAltPWhenNothingIsAwaited) {
  KeyDecoder decoder;
  EXPECT_EQ(Show(decoder.Decode("\x1bP1")), Show({{0, 25}, {'1', 2}}));
  decoder.AwaitReplies();
  EXPECT_EQ(Show(decoder.Decode("\x1b[?1;2c")), "");
  EXPECT_FALSE(decoder.AwaitingReplies());
  EXPECT_EQ(Show(decoder.Decode("\x1bP1")), Show({{0, 25}, {'1', 2}}));
}

TEST(EscapeDelay, ReadAsTheTerminalLibraryReadsIt) {
  struct Delay {
    const char* value;
    std::optional<int> expected;
  };
  const Delay cases[] = {
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"0", 0},
      {"25", 25},
      {"0x10", 16},
      {"010", 8},
      {"-5", std::nullopt},
      {"12ms", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const Delay& c : cases)
    EXPECT_EQ(EscapeDelayFrom(c.value), c.expected) << (c.value ? c.value : "(unset)");
}

}  // namespace
}  // namespace manual::platform
