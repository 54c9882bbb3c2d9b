#include "platform/palette.h"

#include <gtest/gtest.h>

#include <set>

namespace manual::platform {
namespace {

TEST(ColorDepth, FollowsWhatTheTerminalOffers) {
  struct Case {
    bool hasColors;
    int colors;
    int pairs;
    ColorDepth expected;
  };
  const Case cases[] = {
      {true, 256, 65536, ColorDepth::k256},  // xterm-256color, tmux-256color
      {true, 256, 32767, ColorDepth::k256},  // rxvt-unicode-256color
      {true, 256, 128, ColorDepth::k256},    // just enough pairs with pair 0
      {true, 256, 127, ColorDepth::k8},      // too few pairs for 16 x 8
      {true, 16, 256, ColorDepth::k16},
      {true, 88, 7744, ColorDepth::k16},  // 88-colour terminals: no 256 palette
      {true, 8, 64, ColorDepth::k8},      // xterm, screen, linux
      {true, 8, 63, ColorDepth::kMonochrome},
      {true, 4, 16, ColorDepth::kMonochrome},
      {false, 0, 0, ColorDepth::kMonochrome},        // vt100
      {false, 256, 65536, ColorDepth::kMonochrome},  // colours reported but unusable
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseColorDepth(c.hasColors, c.colors, c.pairs), c.expected)
        << c.colors << " colours, " << c.pairs << " pairs";
  }
}

TEST(Xterm256, NearestColoursToTheVgaPalette) {
  // Worked out by hand from the colour cube (0, 95, 135, 175, 215, 255) and the grey ramp
  // (8, 18, ..., 238): VGA 170 is nearest 175, VGA 85 nearest 95, grey 170 nearest ramp 168.
  const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                            240, 63, 83, 87, 203, 207, 227, 231};
  for (int pc = 0; pc < 16; ++pc)
    EXPECT_EQ(TerminalColor(pc, ColorDepth::k256), expected[pc]) << "PC colour " << pc;
}

TEST(Xterm256, NeverPicksTheThemeColours) {
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 51)
      for (int b = 0; b < 256; b += 85) {
        int index = NearestXterm256({uint8_t(r), uint8_t(g), uint8_t(b)});
        EXPECT_GE(index, 16);
        EXPECT_LE(index, 255);
      }
}

TEST(AnsiColours, BlueAndRedSwapPlaces) {
  struct Case {
    int pc;
    int at16;
    int at8;
  };
  const Case cases[] = {
      {0, 0, 0}, {1, 4, 4}, {2, 2, 2},  {3, 6, 6},  {4, 1, 1},   {5, 5, 5},   {6, 3, 3},
      {7, 7, 7}, {8, 8, 0}, {9, 12, 4}, {12, 9, 1}, {14, 11, 3}, {15, 15, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalColor(c.pc, ColorDepth::k16), c.at16) << "PC colour " << c.pc;
    EXPECT_EQ(TerminalColor(c.pc, ColorDepth::k8), c.at8) << "PC colour " << c.pc;
  }
}

// Every foreground / background mix gets a pair of its own, within what the terminal has.
TEST(PairPlan, EveryMixHasItsOwnPairWithinTheLimit) {
  struct Case {
    ColorDepth depth;
    int pairs;
  };
  const Case cases[] = {{ColorDepth::k256, 65536},
                        {ColorDepth::k256, 128},
                        {ColorDepth::k16, 256},
                        {ColorDepth::k8, 64},
                        {ColorDepth::k8, 256}};
  for (const Case& c : cases) {
    PairPlan plan = PlanPairs(c.depth, c.pairs);
    std::set<int> used;
    int foregrounds = c.depth == ColorDepth::k8 ? 8 : 16;
    for (int fg = 0; fg < foregrounds; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        int pair = plan.PairFor(fg, bg);
        EXPECT_GE(pair, 0);
        EXPECT_LT(pair, c.pairs);
        EXPECT_LE(pair, plan.HighestPair());
        used.insert(pair);
      }
    }
    EXPECT_EQ(static_cast<int>(used.size()), foregrounds * 8) << c.pairs << " pairs";
    // Pair 0 is taken only when there is no other way, and then for light grey on black.
    bool pairZeroUsed = used.count(0) != 0;
    EXPECT_EQ(pairZeroUsed, c.pairs <= foregrounds * 8) << c.pairs << " pairs";
    if (pairZeroUsed) {
      EXPECT_TRUE(plan.pairZeroIsGrey);
      EXPECT_EQ(plan.PairFor(7, 0), 0);
    }
  }
}

TEST(CellStyle, AttributeBytesAtEachDepth) {
  PairPlan p256 = PlanPairs(ColorDepth::k256, 65536);
  PairPlan p16 = PlanPairs(ColorDepth::k16, 256);
  PairPlan p8 = PlanPairs(ColorDepth::k8, 64);
  PairPlan mono = PlanPairs(ColorDepth::kMonochrome, 0);
  struct Case {
    const PairPlan* plan;
    uint8_t attr;
    CellStyle expected;
  };
  const Case cases[] = {
      // Bright white on blue (frame and text): its own pair, no bold where colours suffice.
      {&p256, 0x1F, {p256.PairFor(15, 1), false, false, false}},
      {&p16, 0x1F, {p16.PairFor(15, 1), false, false, false}},
      // At 8 colours the bright half is bold over the dark colour.
      {&p8, 0x1F, {p8.PairFor(7, 1), true, false, false}},
      {&p8, 0x08, {p8.PairFor(0, 0), true, false, false}},  // drop shadow: dark grey
      {&p8, 0x07, {0, false, false, false}},                // light grey on black is pair 0
      // Blink bit.
      {&p256, 0x9E, {p256.PairFor(14, 1), false, false, true}},
      {&p8, 0xF0, {p8.PairFor(0, 7), false, false, true}},
      // Monochrome: reverse video for light backgrounds, bold for bright foregrounds.
      {&mono, 0x70, {0, false, true, false}},  // black on light grey (dialogs)
      {&mono, 0x71, {0, false, true, false}},  // blue on light grey (scroll bars)
      {&mono, 0x30, {0, false, true, false}},  // on cyan
      {&mono, 0x1F, {0, true, false, false}},  // bright white on blue
      {&mono, 0x07, {0, false, false, false}},
      {&mono, 0x20, {0, false, false, false}},  // green is a dark background
      {&mono, 0x60, {0, false, false, false}},  // so is brown
      {&mono, 0xF8, {0, true, true, true}},
  };
  for (const Case& c : cases) {
    CellStyle s = StyleFor(c.attr, *c.plan);
    EXPECT_EQ(s, c.expected) << "attribute " << int(c.attr) << ": pair " << s.pair << " bold "
                             << s.bold << " reverse " << s.reverse << " blink " << s.blink;
  }
}

// Pair 0 keeps the terminal's own colours whenever a pair is to spare, so no attribute byte may
// be drawn with it then: the cell would take the colours of the terminal's theme.
TEST(CellStyle, NoAttributeUsesPairZeroWhenAPairIsToSpare) {
  struct Case {
    ColorDepth depth;
    int pairs;
  };
  const Case cases[] = {{ColorDepth::k256, 65536},
                        {ColorDepth::k256, 129},
                        {ColorDepth::k16, 256},
                        {ColorDepth::k8, 65},
                        {ColorDepth::k8, 256}};
  for (const Case& c : cases) {
    PairPlan plan = PlanPairs(c.depth, c.pairs);
    EXPECT_FALSE(plan.pairZeroIsGrey) << c.pairs << " pairs";
    for (int attr = 0; attr < 256; ++attr)
      EXPECT_NE(StyleFor(static_cast<uint8_t>(attr), plan).pair, 0)
          << "attribute " << attr << " with " << c.pairs << " pairs";
  }
}

TEST(CellStyle, TwoAttributesShareAPairOnlyWhenTheyLookAlike) {
  // At 16 and 256 colours every foreground / background mix differs; the blink bit does not
  // change the pair.
  PairPlan plan = PlanPairs(ColorDepth::k16, 65536);
  std::set<int> pairs;
  for (int attr = 0; attr < 128; ++attr) {
    pairs.insert(StyleFor(static_cast<uint8_t>(attr), plan).pair);
    EXPECT_EQ(StyleFor(static_cast<uint8_t>(attr), plan).pair,
              StyleFor(static_cast<uint8_t>(attr | 0x80), plan).pair);
  }
  EXPECT_EQ(pairs.size(), 128u);
}

}  // namespace
}  // namespace manual::platform
