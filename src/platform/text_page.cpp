#include "platform/text_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace manual::platform {

namespace {

constexpr double kPointsPerInch = 72;
constexpr double kSlack = 0.25;       // of a line and of a column
constexpr double kWidestPitch = 10;   // characters per inch
constexpr double kSmallestArea = 72;  // points: below this a sheet cannot hold the layout
const Sheet kLetter{612, 792, 18, 18, 36, 36};

// With a decimal point whatever the locale, as the formatter reads numbers.
std::string Number(double value) {
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 4);
  return error == std::errc() ? std::string(text, end) : std::string("0");
}

}  // namespace

TextPage TextPageFor(const Sheet& given) {
  Sheet sheet = given;
  auto margin = [](double m) { return static_cast<int>(std::ceil(std::max(m, 0.0))); };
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
