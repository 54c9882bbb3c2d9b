/*
 * Records a snapshot of screen, cursor and printer each time the headless backend calls onPump,
 * then answers questions about the waits.
 */
#include "support/looks.h"

namespace manual::testing {

// The hook captures this, so the log must stay where it is while installed.
LookLog::LookLog(platform::HeadlessPc& machine) : machine_(machine) {
  machine_.backend.onPump = [this](platform::Pc& pc, int waitMs) {
    const platform::RecordingPrinter& printer = machine_.printer;
    looks_.push_back(Look{waitMs, pc.cells, pc.cursorRow + 1, pc.cursorColumn + 1,
                          pc.CursorVisible(), printer.LinesSent(), printer.bytes.size(),
                          printer.cancels.size()});
  };
}

// Clears the hook rather than restoring an earlier one.
LookLog::~LookLog() {
  machine_.backend.onPump = nullptr;
}

// The pointer goes into looks_, so recording a later look can invalidate it.
const LookLog::Look* LookLog::FirstWait() const {
  for (const Look& look : looks_)
    if (look.Waited()) return &look;
  return nullptr;
}

std::vector<const LookLog::Look*> LookLog::Blocking() const {
  std::vector<const Look*> blocking;
  for (const Look& look : looks_)
    if (look.waitMs < 0) blocking.push_back(&look);
  return blocking;
}

std::vector<int> LookLog::Waits() const {
  std::vector<int> waits;
  for (const Look& look : looks_) waits.push_back(look.waitMs);
  return waits;
}

}  // namespace manual::testing
