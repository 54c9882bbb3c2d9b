/*
 * Classifies the display and leaves a retrace port in tk.screen that decides how cells are
 * reached. Loads, stores and moves pass through AccessCell, which waits if a port is set and then
 * runs a lambda that checks the cell number; FillCells may write directly when no port is set.
 * Detection has to come first, because a port still at 0 means access without waiting. The mouse
 * hooks depend in the same way on the flag DetectMouse stores.
 */
#include "toolkit/screen.h"

#include <algorithm>

namespace manual::toolkit {

namespace {

constexpr int kMonoSyncReadings = 32768;

bool InMemory(int cell) {
  return cell >= 0 && cell < platform::kScreenCells;
}

// One cell access. On a display that needs it, the access waits for the start of a retrace
// interval and runs with interrupts masked, so that it never shows as snow.
template <typename Access>
void AccessCell(Toolkit& tk, Access access) {
  uint16_t port = tk.screen.retracePort;
  if (port == 0) {
    access();
    return;
  }
  platform::Pc& pc = tk.pc;
  // Lets a retrace already under way run out, so that the access gets a whole interval and not the
  // tail of one.
  while (pc.ReadPort(port) & 0x01) {
  }
  // Masked before the second wait, so that no interrupt can fall between the start of the retrace
  // and the access.
  pc.MaskInterrupts();
  while (!(pc.ReadPort(port) & 0x01)) {
  }
  access();
  pc.UnmaskInterrupts();
}

// The class of the display, detection steps 2 to 6; the screen base and retrace port are set on
// the way.
uint16_t ClassifyDisplay(Toolkit& tk) {
  platform::Pc& pc = tk.pc;
  const platform::VideoAdapter& adapter = pc.adapter;
  bool monoController = (adapter.crtControllerPort & 0xFF) == 0xB4;

  if (monoController) {
    tk.screen.screenBase = kMonoScreenBase;
    // Bit 7 of the first reading is the reference: one differing reading gives class 2, while a
    // bit that never changes leaves the decision to the steps below.
    uint8_t first = pc.ReadPort(kMonoStatusPort) & 0x80;
    for (int i = 0; i < kMonoSyncReadings; ++i) {
      if ((pc.ReadPort(kMonoStatusPort) & 0x80) != first) return 2;  // Hercules
    }
  }

  if (adapter.combinationSupported) {
    if (adapter.activeDisplayCode == 7) return monoController ? 6 : 11;
    if (adapter.activeDisplayCode == 8) return monoController ? 6 : 7;
  }

  if (adapter.egaAnswers) {
    // Only bits 1 and 2 count: switches 9 give 0 and so class 4 or 5. With both bits set, a
    // monochrome EGA falls through to the tests below.
    int switches = adapter.egaSwitches & 6;
    if (switches != 6) return adapter.egaMonochrome ? 4 : 5;
    if (!adapter.egaMonochrome) return 10;
  }

  if (monoController) return 1;

  if (!adapter.combinationSupported) {
    tk.screen.retracePort = kColorStatusPort;  // CGA: every access waits for a retrace
    return 3;
  }
  tk.screen.retracePort = 0;
  return adapter.activeDisplayCode == 0x0B ? 8 : 9;
}

}  // namespace

void DetectDisplay(Toolkit& tk) {
  // Set before classification, which replaces it when it finds a monochrome controller.
  tk.screen.screenBase = kColorScreenBase;
  tk.screen.displayClass = ClassifyDisplay(tk);
}

void EnsureDisplayDetected(Toolkit& tk) {
  if (tk.screen.screenBase == 0) DetectDisplay(tk);
}

// Foreground 30 on background 1 gives 14 + 16 + 128 = 158; SplitColorAttr turns 158 back into 30
// and 1.
int MakeColorAttr(int foreground, int background) {
  int attr = (foreground & 15) + 16 * (background & 7);
  if (foreground & 16) attr += 128;
  return attr;
}

void SplitColorAttr(int attr, int& foreground, int& background) {
  foreground = attr & 15;
  if (attr & 128) foreground += 16;
  background = (attr & 112) / 16;
}

void DetectMouse(Toolkit& tk, int& result) {
  result = 0;
  if (tk.pc.mouseDriverInstalled && tk.pc.CallMouseDriver(0) == -1) result = -1;
  // Keeps the low byte only, so an answer of -1 is stored as 255.
  tk.screen.mousePresent = static_cast<uint8_t>(result & 0xFF);
}

void HideMouse(Toolkit& tk) {
  if (tk.screen.mousePresent != 0) tk.pc.CallMouseDriver(2);
}

void ShowMouse(Toolkit& tk) {
  if (tk.screen.mousePresent != 0) tk.pc.CallMouseDriver(1);
}

int CellNumber(Toolkit& tk, int row, int column) {
  // With 80 columns, row 2, column 3 is cell 82. Nothing is clipped: row 1, column 81 gives 80,
  // the first cell of row 2.
  return (row - 1) * tk.pc.Columns() + (column - 1);
}

void StoreCellChar(Toolkit& tk, int cell, uint8_t ch) {
  AccessCell(tk, [&] {
    if (!InMemory(cell)) return;
    platform::Cell& c = tk.pc.cells[cell];
    // The mask keeps the attribute and drops any glyph extension along with the old character.
    c = (c & 0xFF00) | ch;
  });
}

void StoreCellAttr(Toolkit& tk, int cell, uint8_t attr) {
  AccessCell(tk, [&] {
    if (!InMemory(cell)) return;
    platform::Cell& c = tk.pc.cells[cell];
    // The mask has the full width of Cell, so the extension bits above the attribute survive.
    c = (c & ~platform::Cell{0xFF00}) | (platform::Cell{attr} << 8);
  });
}

void StoreCell(Toolkit& tk, int cell, platform::Cell value) {
  AccessCell(tk, [&] {
    if (InMemory(cell)) tk.pc.cells[cell] = value;
  });
}

void PutCell(Toolkit& tk, int cell, uint8_t ch, uint8_t attr) {
  if (attr == kKeepAttr)
    StoreCellChar(tk, cell, ch);
  else
    StoreCell(tk, cell, CellValue(ch, attr));
}

void PutGlyphCell(Toolkit& tk, int cell, uint8_t ch, uint16_t extension, uint8_t attr) {
  if (attr != kKeepAttr) {
    StoreCell(tk, cell, platform::MakeCell(ch, attr, extension));
    return;
  }
  // Reads the old attribute and writes the new cell within one access, so a single retrace wait
  // covers both.
  AccessCell(tk, [&] {
    if (!InMemory(cell)) return;
    platform::Cell& c = tk.pc.cells[cell];
    c = platform::MakeCell(ch, platform::CellAttr(c), extension);
  });
}

uint8_t LoadCellChar(Toolkit& tk, int cell) {
  uint8_t ch = 0;
  AccessCell(tk, [&] {
    if (InMemory(cell)) ch = static_cast<uint8_t>(tk.pc.cells[cell] & 0xFF);
  });
  return ch;
}

platform::Cell LoadCell(Toolkit& tk, int cell) {
  platform::Cell value = 0;
  AccessCell(tk, [&] {
    if (InMemory(cell)) value = tk.pc.cells[cell];
  });
  return value;
}

void MoveCells(Toolkit& tk, int from, int to, int n, bool backToFront) {
  if (n <= 0) return;
  // Cell by cell in the chosen direction, as a string move does it: an overlapping run copied the
  // wrong way round repeats its first (or last) cells.
  auto moveOne = [&](int i) {
    AccessCell(tk, [&] {
      // A source outside the cell memory still stores a 0 into its target.
      platform::Cell value = InMemory(from + i) ? tk.pc.cells[from + i] : 0;
      if (InMemory(to + i)) tk.pc.cells[to + i] = value;
    });
  };
  // Moving A B C one cell up leaves A A B C back to front, but A A A A front to back.
  if (backToFront) {
    for (int i = n - 1; i >= 0; --i) moveOne(i);
  } else {
    for (int i = 0; i < n; ++i) moveOne(i);
  }
}

void FillCells(Toolkit& tk, int cell, int n, platform::Cell value) {
  if (n <= 0) return;
  // The run is contiguous, so both ends inside means every cell is inside. Otherwise StoreCell
  // waits and checks bounds cell by cell.
  if (tk.screen.retracePort == 0 && InMemory(cell) && InMemory(cell + n - 1)) {
    std::fill_n(tk.pc.cells.begin() + cell, n, value);
    return;
  }
  for (int i = 0; i < n; ++i) StoreCell(tk, cell + i, value);
}

}  // namespace manual::toolkit
