// Sequences from the terminal description go out without their padding.
#include "host/curses_terminal.h"

#include <gtest/gtest.h>

namespace manual::host {
namespace {

TEST(WithoutPadding, DropsEveryDelayAndKeepsTheRest) {
  const struct {
    const char* sequence;
    const char* expected;
  } cases[] = {
      {nullptr, ""},
      {"", ""},
      {"\033[H\033[2J", "\033[H\033[2J"},
      {"\033[H\033[2J$<50>", "\033[H\033[2J"},
      {"$<5*/>\033[L", "\033[L"},  // proportional and mandatory padding
      {"\033[%i%p1%d;%p2%dH$<5>x$<2>", "\033[%i%p1%d;%p2%dHx"},
      {"$ and <", "$ and <"},          // not padding
      {"\033[1m$<10", "\033[1m$<10"},  // a padding that never ends is text
  };
  for (const auto& c : cases)
    EXPECT_EQ(WithoutPadding(c.sequence), c.expected) << (c.sequence ? c.sequence : "(none)");
}

}  // namespace
}  // namespace manual::host
