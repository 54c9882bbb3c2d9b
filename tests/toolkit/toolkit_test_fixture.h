// A toolkit on a headless PC, with screen helpers (rows and columns from 1).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "support/machine.h"
#include "support/screen.h"
#include "toolkit/toolkit.h"

namespace manual::toolkit::testing {

class ToolkitTest : public ::testing::Test, protected manual::testing::HeadlessMachine {
 protected:
  Toolkit tk{con};

  static int Index(int row, int column) { return (row - 1) * 80 + (column - 1); }
  platform::Cell Cell(int row, int column) const { return pc.cells[Index(row, column)]; }
  uint8_t Char(int row, int column) const { return Cell(row, column) & 0xFF; }
  uint8_t Attr(int row, int column) const { return Cell(row, column) >> 8; }
  void SetCell(int row, int column, uint8_t ch, uint8_t attr) {
    pc.cells[Index(row, column)] = static_cast<uint16_t>(ch | (attr << 8));
  }
  // The characters of a row from column first to column last.
  std::string Row(int row, int first, int last) const {
    return manual::testing::RowText(pc.cells, row, first, last);
  }
  void SetCursor(int row, int column) {
    pc.cursorRow = row - 1;
    pc.cursorColumn = column - 1;
  }
  // Fills every cell with a character and attribute of its own (no two neighbours alike), so
  // that a change anywhere shows.
  void FillPattern() {
    for (int i = 0; i < platform::kScreenCells; ++i)
      pc.cells[i] = static_cast<uint16_t>(('!' + i % 90) | (((i * 7) % 254) << 8));
  }
  platform::CellArray Snapshot() const { return pc.cells; }
  // The cells that differ between two snapshots, as cell numbers.
  static std::vector<int> Changed(const platform::CellArray& a, const platform::CellArray& b) {
    std::vector<int> out;
    for (int i = 0; i < platform::kScreenCells; ++i)
      if (a[i] != b[i]) out.push_back(i);
    return out;
  }
};

// The status readings of a retrace-bound display and the cell accesses between them, in order.
// Events() has an 'R' for a reading that showed a retrace, an 'r' for one that did not, and a 'W'
// for each cell that changed since the reading before it. The cells listed in stamped get the
// number of every reading (from 1) as it is taken, so that a value loaded from one of them tells
// the last reading before the load.
class AccessTrace {
 public:
  explicit AccessTrace(platform::Pc& pc, std::vector<int> stamped = {})
      : pc_(pc), stamped_(std::move(stamped)), seen_(pc.cells) {
    pc_.onStatusRead = [this](uint16_t, uint8_t value) {
      NoteWrites();
      const char reading = (value & 0x01) ? 'R' : 'r';
      events_ += reading;
      readings_ += reading;
      for (int cell : stamped_) pc_.cells[cell] = static_cast<uint16_t>(readings_.size());
      seen_ = pc_.cells;
    };
  }
  ~AccessTrace() { pc_.onStatusRead = nullptr; }
  AccessTrace(const AccessTrace&) = delete;
  AccessTrace& operator=(const AccessTrace&) = delete;

  const std::string& Events() {
    NoteWrites();
    return events_;
  }
  // Whether reading n (from 1) showed a retrace.
  bool RetraceAt(int n) const {
    return n >= 1 && static_cast<size_t>(n) <= readings_.size() && readings_[n - 1] == 'R';
  }

 private:
  void NoteWrites() {
    for (int i = 0; i < platform::kScreenCells; ++i)
      if (pc_.cells[i] != seen_[i]) events_ += 'W';
    seen_ = pc_.cells;
  }

  platform::Pc& pc_;
  std::vector<int> stamped_;
  platform::CellArray seen_;
  std::string events_;
  std::string readings_;  // the readings alone, 'R' or 'r'
};

// Every cell write in the events comes right after a reading that showed a retrace: no write
// happens outside a retrace, and no two share one.
inline ::testing::AssertionResult EveryWriteFollowsARetrace(const std::string& events) {
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i] == 'W' && (i == 0 || events[i - 1] != 'R'))
      return ::testing::AssertionFailure()
             << "write " << i << " not right after a retrace: " << events;
  return ::testing::AssertionSuccess();
}

}  // namespace manual::toolkit::testing
