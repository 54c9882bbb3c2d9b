/*
 * Keeps a copy of what the terminal displays and compares the PC's screen with it. Each row has
 * its own known flag and the cursor has another; Forget clears the flags but leaves the old cells
 * in place, so cells_ counts only where the flag is set. Record, RecordCells and Scroll bring the
 * copy up to date after the terminal has been written to.
 */
#include "platform/shown_screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace manual::platform {

int CursorStyleFor(uint8_t cursorStart, uint8_t cursorEnd) {
  constexpr int kBlinkingBlock = 1;
  constexpr int kBlinkingUnderline = 3;
  int start = cursorStart & 0x1F;
  int end = cursorEnd & 0x1F;
  if (start > end) return kBlinkingBlock;
  return end - start + 1 <= 2 ? kBlinkingUnderline : kBlinkingBlock;
}

CursorLook LookOf(const Pc& pc) {
  if (!pc.CursorVisible()) return CursorLook{};
  return CursorLook{true, std::clamp(pc.cursorRow, 0, kScreenRows - 1),
                    std::clamp(pc.cursorColumn, 0, kScreenColumns - 1),
                    CursorStyleFor(pc.cursorStart, pc.cursorEnd)};
}

ShownScreen::Changes ShownScreen::Compare(const Pc& pc) const {
  Changes changes;
  for (int row = 0; row < kScreenRows; ++row) {
    ForEachChangedRun(pc.cells, row, [&](int first, int end) {
      changes.runs.push_back({row, first, end - first});
    });
  }
  changes.cursor = !cursorKnown_ || LookOf(pc) != cursor_;
  return changes;
}

bool ShownScreen::Shows(const Pc& pc) const {
  // The flags are tested as well as the cells, because stale cells left by Forget could happen to
  // match.
  return cursorKnown_ && LookOf(pc) == cursor_ &&
         std::all_of(rowKnown_.begin(), rowKnown_.end(), [](bool known) { return known; }) &&
         std::memcmp(pc.cells.data(), cells_.data(), sizeof cells_) == 0;
}

void ShownScreen::Record(const Pc& pc) {
  RecordCells(pc.cells);
  cursor_ = LookOf(pc);
  cursorKnown_ = true;
}

void ShownScreen::RecordCells(const CellArray& cells) {
  cells_ = cells;
  rowKnown_.fill(true);
}

void ShownScreen::Forget() {
  rowKnown_.fill(false);
  cursorKnown_ = false;
}

void ShownScreen::Scroll(int top, int bottom, int shift) {
  top = std::max(top, 0);
  bottom = std::min(bottom, kScreenRows - 1);
  const int count = std::abs(shift);
  if (shift == 0 || bottom < top) return;
  // No row of the band survives: rows 0 to 4 shifted by 5 all become unknown.
  if (count > bottom - top) {
    for (int row = top; row <= bottom; ++row) rowKnown_[row] = false;
    return;
  }
  auto move = [&](int to, int from) {
    std::copy_n(&cells_[from * kScreenColumns], kScreenColumns, &cells_[to * kScreenColumns]);
    // The flag travels with the text, so an unknown row stays unknown at its new place.
    rowKnown_[to] = rowKnown_[from];
  };
  if (shift > 0) {
    // Copying from the top down reads each source row before it is overwritten; a downward shift
    // needs the opposite order.
    for (int row = top; row + count <= bottom; ++row) move(row, row + count);
    for (int row = bottom - count + 1; row <= bottom; ++row) rowKnown_[row] = false;
  } else {
    for (int row = bottom; row - count >= top; --row) move(row, row - count);
    for (int row = top; row < top + count; ++row) rowKnown_[row] = false;
  }
}

}  // namespace manual::platform
