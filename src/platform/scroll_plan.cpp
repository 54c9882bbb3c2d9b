#include "platform/scroll_plan.h"

#include <algorithm>
#include <cstdlib>

#include "platform/cursor_motion.h"

namespace manual::platform {

namespace {

int CellsDiffering(const Cell* a, const Cell* b) {
  int n = 0;
  for (int i = 0; i < kScreenColumns; ++i) n += a[i] != b[i];
  return n;
}

uint64_t RowHash(const Cell* cells) {
  uint64_t h = 1469598103934665603u;
  for (int c = 0; c < kScreenColumns; ++c) h = (h ^ cells[c]) * 1099511628211u;
  return h;
}

}  // namespace

ScrollPlanner::ScrollPlanner(const TerminalCodes& codes, int rows)
    : rows_(std::clamp(rows, 0, kScreenRows)),
      lines_(codes.lines),
      moveTo_(codes.moveTo),
      scrollRows_(codes.scrollRows),
      scrollUp_(codes.scrollUp),
      scrollDown_(codes.scrollDown),
      scrollForward_(codes.scrollForward),
      scrollReverse_(codes.scrollReverse) {
  if (!scrollRows_ || !moveTo_ || rows_ < 2) return;
  // The cost of a scroll of the whole band: the region's sequences, the move to its edge and the
  // scroll itself (by repeated single scrolls or by a count, whichever is shorter).
  const size_t region = scrollRows_(0, rows_ - 1).size() + scrollRows_(0, lines_ - 1).size();
  const size_t toBottom = moveTo_(rows_ - 1, 0).size(), toTop = moveTo_(0, 0).size();
  std::array<uint8_t, kScreenRows> up{}, down{};  // the scroll by a count
  if (scrollUp_) CountCosts(scrollUp_, 1, rows_ - 1, up);
  if (scrollDown_) CountCosts(scrollDown_, 1, rows_ - 1, down);
  auto cost = [&](const std::string& one, uint8_t many, int count, size_t edge) -> int {
    size_t repeated = one.empty() ? SIZE_MAX : one.size() * static_cast<size_t>(count);
    size_t once = many > 0 ? many : SIZE_MAX;
    if (repeated == SIZE_MAX && once == SIZE_MAX) return 0;
    return static_cast<int>(region + edge + std::min(repeated, once));
  };
  for (int count = 1; count < rows_; ++count) {
    costs_[static_cast<size_t>(kScreenRows + count)] =
        cost(scrollForward_, up[count], count, toBottom);
    costs_[static_cast<size_t>(kScreenRows - count)] =
        cost(scrollReverse_, down[count], count, toTop);
  }
}

Scroll ScrollPlanner::Find(const CellArray& cells, const ShownScreen& shown) const {
  Scroll best;
  if (rows_ < 2 || !scrollRows_ || !moveTo_) return best;
  const int rows = rows_;
  auto row = [&cells](int r) { return &cells[r * kScreenColumns]; };
  // Cells to write in each row when nothing scrolls.
  std::array<int, kScreenRows> stay{};
  std::array<uint64_t, kScreenRows> nowHash{}, wasHash{};
  for (int r = 0; r < rows; ++r) {
    stay[r] = shown.RowKnown(r) ? CellsDiffering(row(r), shown.Row(r)) : kScreenColumns;
    nowHash[r] = RowHash(row(r));
    wasHash[r] = RowHash(shown.Row(r));
  }
  int bestGain = 0;
  for (int shift = 1 - rows; shift < rows; ++shift) {
    const int cost = costs_[static_cast<size_t>(shift + kScreenRows)];
    if (shift == 0 || cost == 0) continue;
    const bool up = shift > 0;
    const int count = std::abs(shift);
    // Worth a closer look only where rows that changed are found unchanged elsewhere.
    int matches = 0;
    for (int r = std::max(0, -shift); r < std::min(rows, rows - shift); ++r)
      matches += stay[r] > 0 && shown.RowKnown(r + shift) && nowHash[r] == wasHash[r + shift];
    if (matches < 2) continue;
    std::array<int, kScreenRows> moved{};  // cells to write in row r when it came from r + shift
    for (int r = 0; r < rows; ++r) {
      int from = r + shift;
      bool known = from >= 0 && from < rows && shown.RowKnown(from);
      moved[r] = known ? CellsDiffering(row(r), shown.Row(from)) : kScreenColumns;
    }
    std::array<int, kScreenRows + 1> stayBefore{}, movedBefore{};
    for (int r = 0; r < rows; ++r) {
      stayBefore[r + 1] = stayBefore[r] + stay[r];
      movedBefore[r + 1] = movedBefore[r] + moved[r];
    }
    for (int top = 0; top < rows; ++top) {
      for (int bottom = top + count; bottom < rows; ++bottom) {
        // The rows that keep their text after the scroll, and the ones that come in empty.
        int keptFirst = up ? top : top + count;
        int keptLast = up ? bottom - count : bottom;
        int gain = stayBefore[bottom + 1] - stayBefore[top] -
                   (movedBefore[keptLast + 1] - movedBefore[keptFirst]) - count * kScreenColumns -
                   cost;
        if (gain > bestGain) {
          bestGain = gain;
          best = {top, bottom, shift};
        }
      }
    }
  }
  return best;
}

void ScrollPlanner::Emit(const Scroll& scroll, std::string& out) const {
  const int count = std::abs(scroll.shift);
  out += scrollRows_(scroll.top, scroll.bottom);
  // Setting the region may home the cursor: the edge is addressed.
  out += moveTo_(scroll.shift > 0 ? scroll.bottom : scroll.top, 0);
  const std::string& one = scroll.shift > 0 ? scrollForward_ : scrollReverse_;
  const auto& many = scroll.shift > 0 ? scrollUp_ : scrollDown_;
  std::string repeated;
  if (!one.empty())
    for (int i = 0; i < count; ++i) repeated += one;
  std::string once = many ? many(count) : std::string();
  out += (!once.empty() && (repeated.empty() || once.size() < repeated.size())) ? once : repeated;
  out += scrollRows_(0, lines_ - 1);
}

}  // namespace manual::platform
