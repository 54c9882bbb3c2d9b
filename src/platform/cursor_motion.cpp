#include "platform/cursor_motion.h"

#include <algorithm>

namespace manual::platform {

CursorMotion::CursorMotion(const TerminalCodes& codes)
    : moveTo_(codes.moveTo),
      right_(codes.right),
      upBy_(codes.upBy),
      downBy_(codes.downBy),
      carriageReturn_(codes.carriageReturn),
      down_(codes.down),
      left_(codes.left),
      downKeepsColumn_(codes.downKeepsColumn),
      autoMargins_(codes.autoMargins),
      pendingWrap_(codes.pendingWrap),
      lines_(codes.lines),
      columns_(codes.columns) {
  if (moveTo_) {
    CountCosts([this](int r) { return moveTo_(r, 0); }, 0, kScreenRows - 1, addressRow_);
    CountCosts([this](int c) { return moveTo_(0, c); }, 0, kScreenColumns - 1, addressColumn_);
    addressOrigin_ = addressRow_[0];
  }
  if (right_) CountCosts(right_, 1, kScreenColumns - 1, rightCost_);
  if (upBy_) CountCosts(upBy_, 1, kScreenRows - 1, upCost_);
  if (downBy_) CountCosts(downBy_, 1, kScreenRows - 1, downCost_);
}

int CursorMotion::AddressCost(int row, int column) const {
  return addressRow_[row] + addressColumn_[column] - addressOrigin_;
}

int CursorMotion::SkipCost(int row, int column, int count) const {
  return right_ ? rightCost_[count] : AddressCost(row, column + count);
}

void CursorMotion::Move(CursorPlace& cursor, int row, int column, std::string& out) const {
  if (!moveTo_) return;
  if (cursor.rowKnown && cursor.columnKnown && !cursor.waiting && row == cursor.row &&
      column == cursor.column)
    return;
  // The cursor address unless a relative move is shorter.
  enum class Way { kAddress, kStart, kStartRight, kRight, kLeft, kDown, kDownBy, kUpBy };
  Way best = Way::kAddress;
  int bestCost = AddressCost(row, column);
  auto consider = [&](Way way, int cost) {
    if (cost > 0 && cost < bestCost) {
      best = way;
      bestCost = cost;
    }
  };
  const bool known = cursor.rowKnown && cursor.columnKnown;
  // To the start of the row or of the next one, then forward; or forward on the row. (The
  // carriage return also ends the wait on the last column.)
  const bool nextRow = row == cursor.row + 1 && row < lines_ && !down_.empty();
  if (cursor.rowKnown && !carriageReturn_.empty() && (row == cursor.row || nextRow)) {
    const int start = static_cast<int>(carriageReturn_.size() + (nextRow ? down_.size() : 0));
    if (column == 0) consider(Way::kStart, start);
    if (column > 0 && right_) consider(Way::kStartRight, start + rightCost_[column]);
    if (row == cursor.row && cursor.columnKnown && column > cursor.column && right_)
      consider(Way::kRight, rightCost_[column - cursor.column]);
  }
  if (known && !cursor.waiting && row == cursor.row && column == cursor.column - 1)
    consider(Way::kLeft, static_cast<int>(left_.size()));
  // Straight up or down in the same column, unless the wrap is pending: a terminal may keep it
  // across the move.
  if (known && !cursor.waiting && column == cursor.column && row != cursor.row) {
    if (row == cursor.row + 1 && downKeepsColumn_)
      consider(Way::kDown, static_cast<int>(down_.size()));
    if (row > cursor.row && downBy_) consider(Way::kDownBy, downCost_[row - cursor.row]);
    if (row < cursor.row && upBy_) consider(Way::kUpBy, upCost_[cursor.row - row]);
  }
  switch (best) {
    case Way::kAddress:
      out += moveTo_(row, column);
      break;
    case Way::kStart:
    case Way::kStartRight:
      out += carriageReturn_;
      if (row != cursor.row) out += down_;
      if (best == Way::kStartRight) out += right_(column);
      break;
    case Way::kRight:
      out += right_(column - cursor.column);
      break;
    case Way::kLeft:
      out += left_;
      break;
    case Way::kDown:
      out += down_;
      break;
    case Way::kDownBy:
      out += downBy_(row - cursor.row);
      break;
    case Way::kUpBy:
      out += upBy_(cursor.row - row);
      break;
  }
  cursor.At(row, column);
}

void CursorMotion::AfterGlyph(CursorPlace& cursor) const {
  if (cursor.column < columns_ - 1) {
    ++cursor.column;
    return;
  }
  cursor.column = columns_ - 1;
  if (autoMargins_ && pendingWrap_) {
    cursor.waiting = true;  // until the next glyph
  } else if (autoMargins_) {
    // The cursor went on to the next row, as the description says; a terminal that only claims
    // so (one that waits on the last column instead) is met with a cursor address.
    cursor.rowKnown = cursor.columnKnown = false;
  }
}

}  // namespace manual::platform
