// What belongs together in terminal input, told by the time it arrives: Escape alone or as the
// Alt prefix, escape sequences and answers that come in pieces or are cut short.
#include "platform/key_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace manual::platform {
namespace {

using Keys = std::vector<KeyEvent>;

std::vector<TermInput> Chars(std::u32string_view text) {
  std::vector<TermInput> items;
  for (char32_t c : text) items.push_back(TermInput::Char(c));
  return items;
}

std::string Show(const Keys& keys) {
  std::string s;
  for (const KeyEvent& k : keys)
    s += "(" + std::to_string(k.ch) + "," + std::to_string(k.scan) + ")";
  return s;
}

// Input that arrives together, `afterMs` after the input before it.
struct Arrival {
  int afterMs;
  std::u32string text;
};

void Feed(KeyParser& parser, const std::vector<Arrival>& arrivals) {
  for (const Arrival& arrival : arrivals) {
    int elapsed = arrival.afterMs;
    for (const TermInput& item : Chars(arrival.text)) {
      parser.Add(item, elapsed);
      elapsed = 0;
    }
  }
}

// Feeds the arrivals, then lets as much time pass as the parser waits; gives the keys.
Keys KeysOf(KeyParser& parser, const std::vector<Arrival>& arrivals) {
  Feed(parser, arrivals);
  return parser.Take(parser.WaitLeft(0));
}

constexpr KeyEvent kEscape{27, 1};
constexpr KeyEvent kAltX{0, 45};

TEST(KeyParser, TimeTellsWhatBelongsTogether) {
  struct Case {
    const char* what;
    std::vector<Arrival> arrivals;
    Keys expected;
    int wait;  // how long the parser waits after the last arrival
    bool answersAwaited = false;
  };
  const Case cases[] = {
      {"Escape alone, once its wait is over", {{0, U"\x1b"}}, {kEscape}, 50},
      {"Escape and x together: Alt+X", {{0, U"\x1bx"}}, {kAltX}, 0},
      {"x within Escape's wait: Alt+X", {{0, U"\x1b"}, {49, U"x"}}, {kAltX}, 0},
      {"x after Escape's wait: Escape, then x",
       {{0, U"\x1b"}, {50, U"x"}},
       {kEscape, {'x', 45}},
       0},
      {"Escape twice, then x within the wait", {{0, U"\x1b\x1b"}, {10, U"x"}}, {kEscape, kAltX}, 0},
      {"keys that need no wait", {{0, U"ab"}, {1, U"c"}}, {{'a', 30}, {'b', 48}, {'c', 46}}, 0},
      {"Escape typed a while after a key", {{0, U"a"}, {300, U"\x1b"}}, {{'a', 30}, kEscape}, 50},
      {"a sequence in two pieces within the wait",
       {{0, U"\x1b[1;"}, {30, U"5D"}},
       {{0, 115}},  // Ctrl+Left
       0},
      {"a sequence whose end comes too late: the rest is typed keys",
       {{0, U"\x1b[1;"}, {50, U"5D"}},
       {{'5', 6}, {'D', 32}},
       0},
      {"ESC [ and nothing more: Alt+[", {{0, U"\x1b["}}, {{0, 26}}, 50},
      {"an answer in pieces within its wait",
       {{0, U"\x1bP1$r4"}, {300, U" q\x1b\\\x1b[?64"}, {499, U";1c"}},
       {},
       0,
       true},
      {"an answer that stops half way is dropped, then what comes is typed",
       {{0, U"\x1bP1$r4"}, {500, U" q"}},
       {{' ', 57}, {'q', 16}},
       0,
       true},
      {"the ESC of an answer's end waits as long as the answer",
       {{0, U"\x1bP1$r4 q\x1b"}, {400, U"\\"}},
       {},
       0,
       true},
      {"without answers awaited ESC P is Alt+P",
       {{0, U"\x1bP"}, {100, U"1"}},
       {{0, 25}, {'1', 2}},
       0},
  };
  for (const Case& c : cases) {
    KeyParser parser;
    if (c.answersAwaited) parser.decoder().AwaitReplies();
    Feed(parser, c.arrivals);
    EXPECT_EQ(parser.WaitLeft(0), c.wait) << c.what;
    EXPECT_EQ(Show(parser.Take(c.wait)), Show(c.expected)) << c.what;
  }
}

// Keys come out once their burst is whole, not before; the wait counts from the last input.
TEST(KeyParser, KeysComeOnceTheBurstIsWhole) {
  KeyParser parser;
  parser.Add(TermInput::Char('a'));
  parser.Add(TermInput::Char(27));
  EXPECT_EQ(parser.WaitLeft(0), 50);
  EXPECT_EQ(parser.WaitLeft(20), 30);
  EXPECT_TRUE(parser.Take(20).empty());  // Escape may still be Alt's
  EXPECT_EQ(Show(parser.Take(50)), Show({{'a', 30}, kEscape}));
  EXPECT_TRUE(parser.Take(1000).empty());
  EXPECT_EQ(parser.WaitLeft(0), 0);  // nothing left to wait for
}

// The waits are the parser's settings: ESCDELAY's Escape wait, for one.
TEST(KeyParser, WaitsAsSet) {
  struct Case {
    int escapeMs;
    int afterMs;
    Keys expected;
  };
  const Case cases[] = {
      {0, 0, {kAltX}},               // together is together, even without a wait
      {0, 1, {kEscape, {'x', 45}}},  // no wait: Escape at once
      {200, 150, {kAltX}},
      {200, 200, {kEscape, {'x', 45}}},
  };
  for (const Case& c : cases) {
    KeyParser parser(KeyParser::Waits{c.escapeMs, 50, 500});
    EXPECT_EQ(Show(KeysOf(parser, {{0, U"\x1b"}, {c.afterMs, U"x"}})), Show(c.expected))
        << "Escape wait " << c.escapeMs << ", x after " << c.afterMs;
  }
}

// A burst is whole at its longest, whatever it ends in; what follows is a burst of its own.
TEST(KeyParser, ABurstHasALongestLength) {
  KeyParser parser;
  for (size_t i = 0; i + 1 < KeyParser::kMaxBurst; ++i) parser.Add(TermInput::Char('a'));
  parser.Add(TermInput::Char(27));
  EXPECT_TRUE(parser.Full());
  EXPECT_EQ(parser.WaitLeft(0), 0);
  parser.Add(TermInput::Char('x'));
  const Keys keys = parser.Take(parser.WaitLeft(0));
  ASSERT_EQ(keys.size(), KeyParser::kMaxBurst + 1);
  EXPECT_EQ(Show({keys[keys.size() - 2], keys.back()}), Show({kEscape, {'x', 45}}));
}

TEST(EscapeDelay, ReadAsTheTerminalLibraryReadsIt) {
  struct Case {
    const char* value;
    std::optional<int> expected;
  };
  const Case cases[] = {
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
  for (const Case& c : cases)
    EXPECT_EQ(EscapeDelayFrom(c.value), c.expected) << (c.value ? c.value : "(unset)");
}

}  // namespace
}  // namespace manual::platform
