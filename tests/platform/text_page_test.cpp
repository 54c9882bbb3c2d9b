#include "platform/text_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace manual::platform {
namespace {

// How the text formatter reads the options: margins in points from the edges of its own idea
// of the sheet (which may differ from the destination's by a fraction of a point), cpi and lpi
// as decimal numbers; then it counts whole lines and columns, in single precision.
struct Formatted {
  int lines;
  int columns;
  float top;   // of the first line, from the bottom edge
  float left;  // of the first column
  float lineHeight;
};

Formatted Format(const TextPage& page, double width, double length) {
  std::map<std::string, std::string> options;
  for (const auto& [name, value] : TextPageOptions(page)) options[name] = value;
  for (const auto& [name, value] : options)
    EXPECT_EQ(value.find(','), std::string::npos) << name << "=" << value;
  float left = std::strtof(options["page-left"].c_str(), nullptr);
  float right = static_cast<float>(width) - std::strtof(options["page-right"].c_str(), nullptr);
  float bottom = std::strtof(options["page-bottom"].c_str(), nullptr);
  float top = static_cast<float>(length) - std::strtof(options["page-top"].c_str(), nullptr);
  float cpi = static_cast<float>(std::atof(options["cpi"].c_str()));
  float lpi = static_cast<float>(std::atof(options["lpi"].c_str()));
  Formatted f;
  f.columns = static_cast<int>((right - left) / 72.0 * cpi);
  f.lines = static_cast<int>((top - bottom) / 72.0 * lpi);
  f.top = top;
  f.left = left;
  f.lineHeight = 72.0f / lpi;
  return f;
}

TEST(TextPageTest, SixtySixLinesOfEightyColumnsFillThePrintableArea) {
  const struct {
    const char* name;
    Sheet sheet;
    double formatterWidth;  // the sheet as the formatter's driver description has it
    double formatterLength;
  } cases[] = {
      {"Letter", {612, 792, 18, 18, 36, 36}, 612, 792},
      {"A4", {595.28, 841.89, 18, 18, 36, 36}, 595, 842},
      {"Legal", {612, 1008, 18, 18, 36, 36}, 612, 1008},
      {"A4, margins of a quarter inch", {595.28, 841.89, 18, 18, 18, 18}, 595.28, 841.89},
      {"Letter without margins", {612, 792, 0, 0, 0, 0}, 612, 792},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    TextPage page = TextPageFor(tc.sheet);
    // Never into the margins the printer cannot print in.
    EXPECT_GE(page.left, tc.sheet.left);
    EXPECT_GE(page.right, tc.sheet.right);
    EXPECT_GE(page.top, tc.sheet.top);
    EXPECT_GE(page.bottom, tc.sheet.bottom);
    for (double width : {tc.formatterWidth, tc.sheet.width}) {
      for (double length : {tc.formatterLength, tc.sheet.length}) {
        Formatted f = Format(page, width, length);
        EXPECT_EQ(f.lines, 66);
        EXPECT_EQ(f.columns, 80);
        // The 66 lines reach down to within half a line of the bottom margin.
        float used = 66 * f.lineHeight;
        EXPECT_GT(used, (f.top - page.bottom) - f.lineHeight / 2);
      }
    }
  }
}

TEST(TextPageTest, TallerSheetsSpreadTheLines) {
  TextPage letter = TextPageFor({612, 792, 18, 18, 36, 36});
  TextPage a4 = TextPageFor({595.28, 841.89, 18, 18, 36, 36});
  TextPage legal = TextPageFor({612, 1008, 18, 18, 36, 36});
  EXPECT_NEAR(letter.lpi, 6.625, 0.001);  // 720 points for 66.25 lines
  EXPECT_NEAR(legal.lpi, 5.096, 0.001);
  EXPECT_GT(letter.lpi, a4.lpi);
  EXPECT_GT(a4.lpi, legal.lpi);
  // A4 is narrower than Letter: its columns are closer together.
  EXPECT_NEAR(letter.cpi, 10.031, 0.001);
  EXPECT_GT(a4.cpi, letter.cpi);
}

TEST(TextPageTest, OnAWideSheetTheColumnsStandInTheMiddleAtTenAnInch) {
  TextPage page = TextPageFor({1224, 792, 18, 18, 36, 36});  // Ledger
  EXPECT_EQ(page.cpi, 10);
  EXPECT_NEAR(page.left, page.right, 1);
  Formatted f = Format(page, 1224, 792);
  EXPECT_EQ(f.columns, 80);
  EXPECT_EQ(f.lines, 66);
}

TEST(TextPageTest, ASheetWithoutRoomIsTakenForLetter) {
  TextPage letter = TextPageFor({612, 792, 18, 18, 36, 36});
  for (Sheet sheet : {Sheet{}, Sheet{612, 792, 300, 300, 36, 36}, Sheet{612, 60, 0, 0, 0, 0}}) {
    TextPage page = TextPageFor(sheet);
    EXPECT_EQ(page.top, letter.top);
    EXPECT_EQ(page.left, letter.left);
    EXPECT_EQ(page.lpi, letter.lpi);
    EXPECT_EQ(page.cpi, letter.cpi);
  }
}

}  // namespace
}  // namespace manual::platform

namespace manual::platform {
namespace {

// A destination whose default is landscape (or reverse landscape) would turn the sheet, and the
// 66 lines laid out for its height would run over two sheets: the options keep it upright.
TEST(TextPageTest, TheSheetStaysUprightWhateverTheDefaultOrientation) {
  std::map<std::string, std::string> options;
  for (const auto& [name, value] : TextPageOptions(TextPageFor(Sheet{595, 842, 18, 18, 36, 36})))
    options[name] = value;
  EXPECT_EQ(options["orientation-requested"], "3");
}

// cpi and lpi go out with four decimals and a decimal point, rounded to the nearest
// ten-thousandth (a half to the even one), as the formatter reads them. Letter's cpi is 10.03125.
TEST(TextPageTest, NumbersAreWrittenWithFourDecimals) {
  const struct {
    double value;
    const char* written;
  } cases[] = {
      {10, "10.0000"},     {6, "6.0000"},   {6.2727272727, "6.2727"}, {7.99996, "8.0000"},
      {0.00004, "0.0000"}, {0.5, "0.5000"}, {123.45678, "123.4568"},  {10.03125, "10.0312"},
  };
  for (const auto& c : cases) {
    TextPage page;
    page.cpi = c.value;
    std::map<std::string, std::string> options;
    for (const auto& [name, value] : TextPageOptions(page)) options[name] = value;
    EXPECT_EQ(options["cpi"], c.written) << c.value;
  }
}

}  // namespace
}  // namespace manual::platform
