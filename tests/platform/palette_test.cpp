#include "platform/palette.h"

#include <gtest/gtest.h>

namespace manual::platform {
namespace {

TEST(ColorDepth, FollowsTheNumberOfColoursAlone) {
  struct Case {
    int colors;
    bool rgb;
    ColorDepth expected;
  };
  const Case cases[] = {
      {0x1000000, true, ColorDepth::kDirect},   // xterm-direct, tmux-direct
      {0x1000000, false, ColorDepth::kDirect},  // 2^24 colours say RGB by themselves
      {256, true, ColorDepth::kDirect},         // xterm-direct256: RGB values for setaf
      {256, false, ColorDepth::k256},           // xterm-256color, whatever its pairs
      {88, false, ColorDepth::k16},             // 88-colour terminals: no 256 palette
      {16, false, ColorDepth::k16},
      {8, false, ColorDepth::k8},  // xterm, screen, linux
      {8, true, ColorDepth::kDirect},
      {4, true, ColorDepth::kMonochrome},
      {-1, false, ColorDepth::kMonochrome},  // vt100: no colours at all
      {-2, true, ColorDepth::kMonochrome},   // the capability is cancelled
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColorDepthFor(c.colors, c.rgb), c.expected) << c.colors << " colours, RGB " << c.rgb;
}

TEST(DirectColour, TheVgaPaletteAsRgbValues) {
  const struct {
    int pc;
    int rgb;
  } cases[] = {{0, 0x000000}, {1, 0x0000AA},  {6, 0xAA5500},  {7, 0xAAAAAA},
               {8, 0x555555}, {14, 0xFFFF55}, {15, 0xFFFFFF}, {16 + 1, 0x0000AA}};
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalColor(c.pc, ColorDepth::kDirect), c.rgb) << "PC colour " << c.pc;
    Rgb vga = VgaColor(c.pc);
    EXPECT_EQ(TerminalColor(c.pc, ColorDepth::kDirect), (vga.r << 16) | (vga.g << 8) | vga.b);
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

TEST(CellStyle, AttributeBytesAtEachDepth) {
  struct Case {
    ColorDepth depth;
    uint8_t attr;
    CellStyle expected;
  };
  const Case cases[] = {
      // Bright white on blue (frame and text): no bold where colours suffice.
      {ColorDepth::kDirect, 0x1F, {false, false, false}},
      {ColorDepth::k256, 0x1F, {false, false, false}},
      {ColorDepth::k16, 0x1F, {false, false, false}},
      // At 8 colours the bright half is bold over the dark colour.
      {ColorDepth::k8, 0x1F, {true, false, false}},
      {ColorDepth::k8, 0x08, {true, false, false}},  // drop shadow: dark grey
      {ColorDepth::k8, 0x07, {false, false, false}},
      // Blink bit.
      {ColorDepth::k256, 0x9E, {false, false, true}},
      {ColorDepth::kDirect, 0x9E, {false, false, true}},
      {ColorDepth::k8, 0xF0, {false, false, true}},
      // Monochrome: reverse video for light backgrounds, bold for bright foregrounds.
      {ColorDepth::kMonochrome, 0x70, {false, true, false}},  // black on light grey (dialogs)
      {ColorDepth::kMonochrome, 0x71, {false, true, false}},  // blue on light grey (scroll bars)
      {ColorDepth::kMonochrome, 0x30, {false, true, false}},  // on cyan
      {ColorDepth::kMonochrome, 0x1F, {true, false, false}},  // bright white on blue
      {ColorDepth::kMonochrome, 0x07, {false, false, false}},
      {ColorDepth::kMonochrome, 0x20, {false, false, false}},  // green is a dark background
      {ColorDepth::kMonochrome, 0x60, {false, false, false}},  // so is brown
      {ColorDepth::kMonochrome, 0xF8, {true, true, true}},
  };
  for (const Case& c : cases) {
    CellStyle s = StyleFor(c.attr, c.depth);
    EXPECT_EQ(s, c.expected) << "attribute " << int(c.attr) << " at depth "
                             << static_cast<int>(c.depth) << ": bold " << s.bold << " reverse "
                             << s.reverse << " blink " << s.blink;
  }
}

}  // namespace
}  // namespace manual::platform
