// The printer port of the emulated PC.
#pragma once

#include <string_view>

namespace manual::platform {

// What the printer reports, in the terms a PC printer port uses.
enum class PrinterCondition {
  kReady,
  kOutOfPaper,   // paper out
  kFault,        // printer fault (jam, door open, offline and the like)
  kNotReady,     // busy / not selected: it does not become ready in time
  kNoDevice,     // no printer there at all
  kOtherFailure  // anything else
};

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Sends bytes to the printer. Returns kReady when they were accepted; otherwise the condition
  // that stopped them (bytes accepted before the failure stay sent).
  virtual PrinterCondition Send(std::string_view bytes) = 0;
  // Asks the printer for its condition without sending anything.
  virtual PrinterCondition Status() = 0;
  // The current printing pass is over: whatever was sent is handed on as one job.
  virtual void EndPass() = 0;
};

}  // namespace manual::platform
