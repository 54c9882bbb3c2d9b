// A toolkit on a headless PC, with screen helpers (rows and columns from 1).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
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
  uint16_t Cell(int row, int column) const { return pc.cells[Index(row, column)]; }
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
  std::array<uint16_t, platform::kScreenCells> Snapshot() const { return pc.cells; }
  // The cells that differ between two snapshots, as cell numbers.
  static std::vector<int> Changed(const std::array<uint16_t, platform::kScreenCells>& a,
                                  const std::array<uint16_t, platform::kScreenCells>& b) {
    std::vector<int> out;
    for (int i = 0; i < platform::kScreenCells; ++i)
      if (a[i] != b[i]) out.push_back(i);
    return out;
  }
};

}  // namespace manual::toolkit::testing
