// The PC colour palette on a terminal: which terminal colours, colour pairs and video attributes
// show a cell's attribute byte, for each kind of terminal colour support.
#pragma once

#include <cstdint>

namespace manual::platform {

// What the terminal offers, best first.
enum class ColorDepth {
  k256,        // the xterm 256-colour palette: fixed colours close to the real VGA ones
  k16,         // the 16 ANSI colours (their look depends on the terminal's theme)
  k8,          // 8 ANSI colours; bold stands for the bright half of the foregrounds
  kMonochrome  // no colour: bold and reverse video only
};

// Picks the depth from what the terminal reports: whether it has colours at all, its number of
// colours and of colour pairs. A depth needs a pair for every foreground / background mix it
// shows (16 x 8 or 8 x 8); pair 0 may stand for one of them.
ColorDepth ChooseColorDepth(bool hasColors, int colors, int pairs);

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

// The terminal colour number that shows PC colour 0-15 at a depth. At 8 colours only the low
// three bits count (bold supplies the rest). Not used for monochrome.
int TerminalColor(int pcColor, ColorDepth depth);

// How one attribute byte is shown.
struct CellStyle {
  int pair = 0;          // colour pair number (0 for monochrome)
  bool bold = false;     // bright foreground at 8 colours / in monochrome
  bool reverse = false;  // light background in monochrome
  bool blink = false;    // attribute bit 7
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// The colour pairs a depth uses and how they are numbered. Every foreground / background mix
// has its own pair; when the terminal has one pair too few, pair 0 (whose colours are set with
// the terminal's default-colour call) stands for light grey on black. Otherwise no mix uses
// pair 0, which keeps the terminal's own colours for whatever is blank outside the PC screen.
struct PairPlan {
  ColorDepth depth = ColorDepth::kMonochrome;
  int foregrounds = 0;          // 16 or 8 (0 for monochrome)
  bool pairZeroIsGrey = false;  // pair 0 shows light grey (7) on black (0)
  // The pair of PC foreground fg (0-15) on background bg (0-7).
  int PairFor(int fg, int bg) const;
  // The highest pair number used.
  int HighestPair() const;
};
PairPlan PlanPairs(ColorDepth depth, int pairs);

// The style of attribute byte `attr` (bits 0-3 foreground, 4-6 background, 7 blink).
CellStyle StyleFor(uint8_t attr, const PairPlan& plan);

}  // namespace manual::platform
