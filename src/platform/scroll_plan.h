// The scroll plan of a frame: where the PC's text moved up or down since the terminal last showed
// it, the band of rows the terminal scrolls so that those rows need not be written again, chosen
// for the bytes it saves. Only the rows the writer writes (the first `rows` of the PC screen) take
// part.
//
// What a scroll costs for each shift is worked out when the terminal's codes are given.
#pragma once

#include <array>
#include <string>

#include "platform/shown_screen.h"
#include "platform/terminal_codes.h"

namespace manual::platform {

// Rows top to bottom (0-based) move by `shift`: up when shift > 0 (row r then shows what row
// r + shift showed), down when shift < 0; shift 0 is no scroll.
struct Scroll {
  int top = 0, bottom = 0, shift = 0;
  friend bool operator==(const Scroll&, const Scroll&) = default;
};

class ScrollPlanner {
 public:
  ScrollPlanner() = default;
  // `rows`: how many rows of the PC screen the terminal shows, from the top (at most 25).
  ScrollPlanner(const TerminalCodes& codes, int rows);

  // The scroll that saves the most bytes against writing the changed cells, or none.
  Scroll Find(const CellArray& cells, const ShownScreen& shown) const;
  // Appends the scroll: the region, the cursor to its edge, the scroll, the whole screen as the
  // region again. Sets the normal attributes first (see the .cpp). The cursor is then unknown.
  void Emit(const Scroll& scroll, std::string& out) const;

 private:
  int rows_ = 0;
  int lines_ = kScreenRows;
  std::function<std::string(int, int)> moveTo_, scrollRows_;
  std::function<std::string(int)> scrollUp_, scrollDown_;
  std::string scrollForward_, scrollReverse_;
  // The sequences of a scroll by each shift (by shift + kScreenRows), 0 where the terminal cannot
  // scroll that way.
  std::array<int, 2 * kScreenRows> costs_{};
};

}  // namespace manual::platform
