// What a terminal shows of the PC screen, to find what changed since it was last shown: the
// cells, and the cursor as the terminal shows it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/pc.h"

namespace manual::platform {

// The terminal cursor style (the DECSCUSR parameter) that shows a PC cursor of scan lines
// start-end: a blinking underline (3) for one of 2 lines or fewer, a blinking block (1) for a
// taller one (a start line after the end line splits the cursor: a block too).
int CursorStyleFor(uint8_t cursorStart, uint8_t cursorEnd);

// The cursor as the terminal shows it. A hidden cursor has no position or style.
struct CursorLook {
  bool visible = false;
  int row = 0;     // 0-24
  int column = 0;  // 0-79
  int style = 0;   // CursorStyleFor
  friend bool operator==(const CursorLook&, const CursorLook&) = default;
};
CursorLook LookOf(const Pc& pc);

class ShownScreen {
 public:
  // A stretch of changed cells within one row.
  struct Run {
    int row;
    int column;
    int length;
    friend bool operator==(const Run&, const Run&) = default;
  };
  struct Changes {
    std::vector<Run> runs;  // row by row, left to right
    bool cursor = false;    // the cursor looks different
    bool Any() const { return cursor || !runs.empty(); }
  };
  // What differs between the PC and what is shown. Before anything was recorded (or after
  // Forget) that is every cell and the cursor.
  Changes Compare(const Pc& pc) const;
  // The terminal shows the PC's screen and cursor as they are (a quick test before Compare).
  bool Shows(const Pc& pc) const;
  // The PC's screen is now what the terminal shows.
  void Record(const Pc& pc);
  // The terminal lost what it showed (it was resized or cleared).
  void Forget();

  // Calls changed(first, end) for every stretch of columns [first, end) of `row` where `cells`
  // differ from what is shown, left to right; the whole row when the row is not known.
  template <class F>
  void ForEachChangedRun(const CellArray& cells, int row, F&& changed) const;

  // The terminal now shows `cells`; the cursor is as it was.
  void RecordCells(const CellArray& cells);
  // The terminal scrolled rows top to bottom (0-based) by `shift` rows: up when shift > 0 (row
  // r shows what row r + shift showed), down when shift < 0. The rows that came in are unknown.
  void Scroll(int top, int bottom, int shift);
  // What a row shows; only meaningful when the row is known.
  const Cell* Row(int row) const { return &cells_[row * kScreenColumns]; }
  bool RowKnown(int row) const { return rowKnown_[row]; }

 private:
  std::array<bool, kScreenRows> rowKnown_{};
  bool cursorKnown_ = false;
  CellArray cells_{};
  CursorLook cursor_{};
};

template <class F>
void ShownScreen::ForEachChangedRun(const CellArray& cells, int row, F&& changed) const {
  const Cell* now = &cells[row * kScreenColumns];
  const Cell* was = Row(row);
  const bool known = rowKnown_[row];
  int column = 0;
  while (column < kScreenColumns) {
    if (known && now[column] == was[column]) {
      ++column;
      continue;
    }
    int first = column;
    while (column < kScreenColumns && (!known || now[column] != was[column])) ++column;
    changed(first, column);
  }
}

}  // namespace manual::platform
