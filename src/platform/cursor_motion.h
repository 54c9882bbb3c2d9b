// Moving the terminal's cursor: the shortest of the cursor address and the relative moves the
// terminal has, from where the cursor is known to be, and where writing a glyph leaves it.
//
// What the moves cost is worked out when the terminal's codes are given. Where the cursor is
// (CursorPlace) is the caller's, passed in and updated.
//
// After a glyph in the last column a terminal with automatic margins that waits there (xenl)
// keeps the wrap pending until the next glyph. Terminals differ in what else ends that wait: in
// xterm any cursor move does, GNU screen keeps it across a relative move (a move down from there
// then lands on the next row's first column when the next glyph comes). So from a waiting cursor
// only the cursor address and the carriage return are used, which every such terminal honours.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "platform/terminal_codes.h"

namespace manual::platform {

// The bytes of code(n) for n = first to last, into table[n] (at most 255). Terminal descriptions
// print counts and positions in decimal, so a length changes only where the number of digits
// does: within a stretch of numbers of as many digits, where the first and the last give the same
// length, the ones between are taken to give it too; else each is asked. (These are costs for
// choosing between sequences: what is sent is always made by the code itself.)
template <size_t N>
void CountCosts(const std::function<std::string(int)>& code, int first, int last,
                std::array<uint8_t, N>& table) {
  auto bytes = [&code](int n) {
    return static_cast<uint8_t>(std::min<size_t>(code(n).size(), 255));
  };
  for (int from = first; from <= last;) {
    const int to = std::min(last, from < 10 ? 9 : from < 100 ? 99 : 999);
    const uint8_t a = bytes(from), b = to > from ? bytes(to) : a;
    for (int n = from; n <= to; ++n) table[n] = a == b ? a : bytes(n);
    from = to + 1;
  }
}

// Where the terminal's cursor is, as far as the writer knows.
struct CursorPlace {
  bool rowKnown = false;
  bool columnKnown = false;  // (only with the row)
  bool waiting = false;      // on the last column, just written: the wrap is pending
  int row = 0, column = 0;
  void Forget() { rowKnown = columnKnown = waiting = false; }
  void At(int r, int c) {
    row = r;
    column = c;
    rowKnown = columnKnown = true;
    waiting = false;
  }
};

class CursorMotion {
 public:
  CursorMotion() = default;
  explicit CursorMotion(const TerminalCodes& codes);

  // The terminal can put its cursor on any cell (a "dumb" one cannot).
  bool CanAddress() const { return static_cast<bool>(moveTo_); }
  // Appends the shortest move of the cursor to (row, column), 0-based; nothing when it is there.
  void Move(CursorPlace& cursor, int row, int column, std::string& out) const;
  // The cursor was put at (row, column) by a sequence of its own (0-based).
  std::string Address(int row, int column) const { return moveTo_(row, column); }
  // Bytes of the cursor address of a cell of the PC screen.
  int AddressCost(int row, int column) const;
  // Bytes of going `count` columns to the right on one row (1 to 79): the relative move, or the
  // cursor address where the terminal has none.
  int SkipCost(int row, int column, int count) const;
  // A glyph was written at the cursor: it moves on, or waits on the last column, or goes where
  // the description says and is not relied on.
  void AfterGlyph(CursorPlace& cursor) const;

 private:
  std::function<std::string(int, int)> moveTo_;
  std::function<std::string(int)> right_, upBy_, downBy_;
  std::string carriageReturn_, down_, left_;
  bool downKeepsColumn_ = false;
  bool autoMargins_ = false, pendingWrap_ = false;
  int lines_ = kScreenRows, columns_ = kScreenColumns;
  // Bytes of the address of row r, column 0 and of row 0, column c: the cursor address prints
  // the row and the column each on its own, so a cell's address costs the sum less that of
  // (0, 0).
  std::array<uint8_t, kScreenRows> addressRow_{};
  std::array<uint8_t, kScreenColumns> addressColumn_{};
  int addressOrigin_ = 0;
  std::array<uint8_t, kScreenColumns> rightCost_{};  // by count; 0 where there is no such move
  std::array<uint8_t, kScreenRows> upCost_{}, downCost_{};
};

}  // namespace manual::platform
