#include "app/print_menu.h"

#include <array>

#include "app/print_job.h"
#include "app/program.h"
#include "console/console.h"

namespace manual::app {

using console::Str;

namespace {

constexpr const char* kMenuTexts[4] = {
    "1. Print complete manual.",
    "2. Print Registration / Order form.",
    "3. Return to document.",
    "(Set your up your printer and paper then make a selection)",
};
constexpr char kEscape[] = "\x1b";

// The whole number nearest to x, a half going to the even one, as the menu's number conversion
// rounds; worked out here so that the reader does not load the maths library for it.
double NearestWhole(double x) {
  constexpr double kAllWhole = 4503599627370496.0;  // 2^52: from here on every double is whole
  if (!(x > -kAllWhole && x < kAllWhole)) return x;
  auto below = static_cast<long long>(x);
  if (static_cast<double>(below) > x) --below;  // truncation went up for a negative x
  double fraction = x - static_cast<double>(below);
  if (fraction > 0.5 || (fraction == 0.5 && (below & 1) != 0)) ++below;
  return static_cast<double>(below);
}

}  // namespace

void PrintMenu(Program& p) {
  console::Console& c = p.con;
  console::SetTextMode(c);
  console::SetColor(c, 15, 1);
  console::ClearScreen(c);

  std::array<Str, 5> menuLines;  // slot 0 is not used
  for (int slot = 1; slot <= 4; ++slot) menuLines[slot] = Str(kMenuTexts[slot - 1]);
  for (int slot = 1; slot <= 3; ++slot) {
    console::Locate(c, slot + 7, 10);
    console::PrintLine(c, menuLines[slot]);
  }
  console::Locate(c, 12, 10);
  console::PrintLine(c, menuLines[4]);

  Str printFile;
  for (;;) {
    Str menuKey = console::UpperCase(console::PollKey(c));
    if (menuKey == "1") printFile = Str("MANUAL.TXT");
    if (menuKey == "2") printFile = Str("ORDERFRM.TXT");
    if (menuKey == "3" || menuKey == kEscape) return;
    // Keys that are not digits are worth 0, so they are read and dropped like 0 and 4 to 9.
    double menuChoice = NearestWhole(console::NumberValue(menuKey));
    if (menuChoice >= 1 && menuChoice <= 2) break;
  }
  PrintDocument(p, printFile);
}

}  // namespace manual::app
