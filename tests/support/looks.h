// What the program showed each time it looked for a key: the headless machine's screen, cursor
// and printer at every look, recorded while a LookLog lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "support/screen.h"

namespace manual::testing {

class LookLog {
 public:
  struct Look {
    int waitMs;  // the wait the program asked for: 0 a poll, -1 until a key comes
    Cells cells;
    int cursorRow;  // from 1
    int cursorColumn;
    bool cursorVisible;
    int printerLines;       // lines (CR LF) the printer had accepted
    size_t printerBytes;    // bytes the printer had accepted
    size_t printerCancels;  // passes the printer had dropped

    bool Waited() const { return waitMs != 0; }
    platform::Cell Cell(int row, int column) const { return cells[(row - 1) * 80 + (column - 1)]; }
    uint8_t Char(int row, int column) const { return CharAt(cells, row, column); }
    uint8_t Attr(int row, int column) const { return AttrAt(cells, row, column); }
    std::string Row(int row, int first = 1, int last = 80) const {
      return RowText(cells, row, first, last);
    }
  };

  // Records from now on: the log is the backend's onPump until it goes.
  explicit LookLog(platform::HeadlessPc& machine);
  ~LookLog();
  LookLog(const LookLog&) = delete;
  LookLog& operator=(const LookLog&) = delete;

  const std::vector<Look>& looks() const { return looks_; }
  // The first look that waited (for a key, or a while); nullptr when none did.
  const Look* FirstWait() const;
  // The looks that waited until a key came (a blocking read), in order.
  std::vector<const Look*> Blocking() const;
  // The wait of every look, in order.
  std::vector<int> Waits() const;

 private:
  platform::HeadlessPc& machine_;
  std::vector<Look> looks_;
};

}  // namespace manual::testing
