// Where the printed lines go on a sheet that the print spooler's text formatter lays out.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace manual::platform {

// The printed layout repeats every 66 lines of 80 columns: one sheet of the paper it was made
// for.
constexpr int kSheetLines = 66;
constexpr int kSheetColumns = 80;

// A medium as the destination describes it, in points (1/72 inch): its size and the margins
// the printer cannot print in.
struct Sheet {
  double width = 0;
  double length = 0;
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
};

// The options of a formatter that places text in points (page-left, page-right, page-top and
// page-bottom in whole points from the edges of the sheet, cpi characters and lpi lines per
// inch) that put kSheetLines lines of kSheetColumns columns in the printable area of a sheet:
// the lines spread over its whole height and the columns over its width, at no more than 10
// characters an inch (on a wider sheet the columns stand in the middle). A quarter of a line
// and of a column is left over, so that the formatter, which counts whole lines and columns in
// the area, never finds one too few.
struct TextPage {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  double cpi = 10;
  double lpi = 6;
};
TextPage TextPageFor(const Sheet& sheet);

// The page as formatter options (name, value), the numbers written as the formatter reads them,
// with the sheet upright (portrait), whatever orientation the destination defaults to.
std::vector<std::pair<std::string, std::string>> TextPageOptions(const TextPage& page);

}  // namespace manual::platform
