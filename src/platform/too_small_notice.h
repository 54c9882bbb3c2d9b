// The notice shown while the terminal is smaller than the PC screen.
#pragma once

#include <string>
#include <vector>

namespace manual::platform {

constexpr const char* kTooSmallNotice = "manual needs a terminal of at least 80 x 23";

// The lines of the size notice on a terminal of columns x rows: the notice, then the size the
// terminal has, wrapped at spaces ("80 x 25" and the like stay whole) so that every line fits the
// width. Where the rows are too few the size goes first; nothing is ever wider than the terminal
// or more lines than it has rows.
std::vector<std::string> TooSmallNoticeLines(int columns, int rows);

}  // namespace manual::platform
