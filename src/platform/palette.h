// The PC colour palette on a terminal: which terminal colours and video attributes show a cell's
// attribute byte, for each kind of terminal colour support.
#pragma once

#include <cstdint>

namespace manual::platform {

// What the terminal offers, best first.
enum class ColorDepth {
  kDirect,     // any RGB colour (terminfo RGB, or 2^24 colours): the VGA palette exactly
  k256,        // the xterm 256-colour palette: fixed colours close to the real VGA ones
  k16,         // the 16 ANSI colours (their look depends on the terminal's theme)
  k8,          // 8 ANSI colours; bold stands for the bright half of the foregrounds
  kMonochrome  // no colour: bold and reverse video only
};

// The number of colours of a direct-colour terminal (2^24).
constexpr int kDirectColors = 1 << 24;

// Picks the depth from the terminal's number of colours (terminfo colors; negative when it has
// none) and whether its colour numbers are RGB values (terminfo RGB).
ColorDepth ColorDepthFor(int colors, bool rgb);

struct Rgb {
  uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colour a VGA shows for PC colour 0-15 (blue is 1, red is 4; 6 is brown).
Rgb VgaColor(int pcColor);

// The index of the colour of the xterm 256-colour palette nearest to `rgb`, taken from the
// colour cube and the grey ramp (16-255); the first 16 follow the terminal's theme and are
// never chosen.
int NearestXterm256(Rgb rgb);

// The terminal colour number that shows PC colour 0-15 at a depth: an RGB value (red in the high
// byte) on a direct-colour terminal, a palette index elsewhere. At 8 colours only the low three
// bits count (bold supplies the rest). Not used for monochrome.
int TerminalColor(int pcColor, ColorDepth depth);

// The video attributes that go with the colours of one attribute byte.
struct CellStyle {
  bool bold = false;     // bright foreground at 8 colours / in monochrome
  bool reverse = false;  // light background in monochrome
  bool blink = false;    // attribute bit 7
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// The style of attribute byte `attr` (bits 0-3 foreground, 4-6 background, 7 blink).
CellStyle StyleFor(uint8_t attr, ColorDepth depth);

}  // namespace manual::platform
