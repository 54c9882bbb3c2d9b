#include "platform/text_page.h"

#include <algorithm>

namespace manual::platform {

namespace {

constexpr double kPointsPerInch = 72;
constexpr double kSlack = 0.25;       // of a line and of a column
constexpr double kWidestPitch = 10;   // characters per inch
constexpr double kSmallestArea = 72;  // points: below this a sheet cannot hold the layout
const Sheet kLetter{612, 792, 18, 18, 36, 36};

// With a decimal point whatever the locale, as the formatter reads numbers: four decimals,
// rounded to the nearest ten-thousandth, a half to the even one. Worked out in whole numbers,
// so that the reader carries no floating-point formatting (which would also load the maths
// library).
std::string Number(double value) {
  constexpr double kLargest = 1e13;  // far beyond any page setting; whole ten-thousandths fit
  if (!(value > -kLargest && value < kLargest)) return "0";
  const bool negative = value < 0;
  const double scaled = (negative ? -value : value) * 10000;
  auto units = static_cast<unsigned long long>(scaled);
  const double fraction = scaled - static_cast<double>(units);
  if (fraction > 0.5 || (fraction == 0.5 && (units & 1) != 0)) ++units;
  std::string digits = std::to_string(units);
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
  return std::string(negative && units != 0 ? "-" : "") + digits.substr(0, digits.size() - 4) +
         "." + digits.substr(digits.size() - 4);
}

// A margin in whole units, rounded up (negative margins count as none). Worked out here rather
// than with std::ceil, so that the reader does not load the maths library for it.
int WholeMargin(double m) {
  if (!(m > 0)) return 0;
  if (m >= 1e9) return 1000000000;
  int whole = static_cast<int>(m);
  return whole < m ? whole + 1 : whole;
}

}  // namespace

TextPage TextPageFor(const Sheet& given) {
  Sheet sheet = given;
  auto margin = WholeMargin;
  auto areaOf = [&](const Sheet& s, bool across) {
    return across ? s.width - margin(s.left) - margin(s.right)
                  : s.length - margin(s.top) - margin(s.bottom);
  };
  // A medium the destination describes without room for text is not one it can print on;
  // the commonest sheet stands in for it.
  if (areaOf(sheet, true) < kSmallestArea || areaOf(sheet, false) < kSmallestArea) sheet = kLetter;

  TextPage page;
  page.left = margin(sheet.left);
  page.right = margin(sheet.right);
  page.top = margin(sheet.top);
  page.bottom = margin(sheet.bottom);
  double height = areaOf(sheet, false);
  double width = areaOf(sheet, true);
  page.lpi = (kSheetLines + kSlack) * kPointsPerInch / height;
  page.cpi = (kSheetColumns + kSlack) * kPointsPerInch / width;
  if (page.cpi < kWidestPitch) {
    page.cpi = kWidestPitch;
    int spare = static_cast<int>(width - (kSheetColumns + kSlack) * kPointsPerInch / page.cpi);
    page.left += spare / 2;
    page.right += spare - spare / 2;
  }
  return page;
}

std::vector<std::pair<std::string, std::string>> TextPageOptions(const TextPage& page) {
  return {
      {"page-left", std::to_string(page.left)},
      {"page-right", std::to_string(page.right)},
      {"page-top", std::to_string(page.top)},
      {"page-bottom", std::to_string(page.bottom)},
      {"cpi", Number(page.cpi)},
      {"lpi", Number(page.lpi)},
      // The page stands upright on the sheet: a destination whose default is landscape (or
      // reverse landscape) would otherwise turn the sheet and spread each page over two.
      {"orientation-requested", "3"},
  };
}

}  // namespace manual::platform
