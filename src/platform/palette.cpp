#include "platform/palette.h"

#include <array>
#include <climits>
#include <cstddef>

namespace manual::platform {

namespace {

constexpr Rgb kVga[16] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// ANSI colour order is black, red, green, yellow, blue, magenta, cyan, white: PC blue (1) and
// red (4) swap places, and so do cyan (3) and brown (6).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The six levels of each channel of the xterm colour cube.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

constexpr Rgb Xterm256Color(int index) {
  if (index >= 232) {
    auto v = static_cast<uint8_t>(8 + 10 * (index - 232));
    return {v, v, v};
  }
  int i = index - 16;
  return {static_cast<uint8_t>(kCubeLevels[i / 36]), static_cast<uint8_t>(kCubeLevels[i / 6 % 6]),
          static_cast<uint8_t>(kCubeLevels[i % 6])};
}

constexpr int Distance(Rgb a, Rgb b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

constexpr int NearestInCube(Rgb rgb) {
  int best = 16;
  int bestDistance = INT_MAX;
  for (int i = 16; i < 256; ++i) {
    int d = Distance(rgb, Xterm256Color(i));
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// The 256-colour numbers of the 16 PC colours, worked out by the compiler.
constexpr auto kVgaIn256 = [] {
  std::array<int, 16> nearest{};
  for (size_t c = 0; c < nearest.size(); ++c) nearest[c] = NearestInCube(kVga[c]);
  return nearest;
}();

// Perceived brightness, 0-255.
int Luma(Rgb c) {
  return (299 * c.r + 587 * c.g + 114 * c.b) / 1000;
}

// Backgrounds at least this bright count as light: cyan and light grey (green and brown are
// darker).
constexpr int kLightLuma = 110;

}  // namespace

ColorDepth ColorDepthFor(int colors, bool rgb) {
  if (colors >= kDirectColors || (rgb && colors >= 8)) return ColorDepth::kDirect;
  if (colors >= 256) return ColorDepth::k256;
  if (colors >= 16) return ColorDepth::k16;
  if (colors >= 8) return ColorDepth::k8;
  return ColorDepth::kMonochrome;
}

Rgb VgaColor(int pcColor) {
  return kVga[pcColor & 15];
}

int NearestXterm256(Rgb rgb) {
  return NearestInCube(rgb);
}

int TerminalColor(int pcColor, ColorDepth depth) {
  pcColor &= 15;
  switch (depth) {
    case ColorDepth::kDirect: {
      Rgb c = kVga[pcColor];
      return (c.r << 16) | (c.g << 8) | c.b;
    }
    case ColorDepth::k256:
      return kVgaIn256[static_cast<size_t>(pcColor)];
    case ColorDepth::k16:
      return kPcToAnsi[pcColor & 7] + (pcColor & 8);
    case ColorDepth::k8:
      return kPcToAnsi[pcColor & 7];
    case ColorDepth::kMonochrome:
      break;
  }
  return 0;
}

CellStyle StyleFor(uint8_t attr, ColorDepth depth) {
  int fg = attr & 15;
  int bg = (attr >> 4) & 7;
  CellStyle style;
  style.blink = (attr & 0x80) != 0;
  switch (depth) {
    case ColorDepth::kDirect:
    case ColorDepth::k256:
    case ColorDepth::k16:
      break;
    case ColorDepth::k8:
      style.bold = fg >= 8;
      break;
    case ColorDepth::kMonochrome:
      // Light backgrounds (light grey, cyan) show as reverse video, like the inverse attributes
      // of a monochrome adapter.
      style.reverse = Luma(kVga[bg]) >= kLightLuma;
      style.bold = fg >= 8;
      break;
  }
  return style;
}

}  // namespace manual::platform
