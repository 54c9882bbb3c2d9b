// What a print spooler's destination says of itself, and what the printer port makes of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/printer_port.h"

namespace manual::platform {

// How one printer-state-reasons keyword counts for the paper screen.
//   kPaper        paper is missing (media-empty, media-needed)
//   kFault        something else keeps sheets from coming out: a jam, a door or cover open, the
//                 printer offline or out of toner, and the like
//   kInformation  everything else: reports and warnings, what the queue is doing (paused,
//                 connecting-to-device), its administration (hold-new-jobs, shutdown,
//                 deactivated), the spooler's own words (cups-...), and keywords we do not know
// Only a keyword of error severity stops paper: one ending in -error or, as IPP reads a keyword
// without a suffix, one with none.
enum class ReasonKind { kInformation, kPaper, kFault };
ReasonKind ClassifyReason(std::string_view keyword);

// The state a destination reports in printer-state.
enum class QueueState { kIdle = 3, kProcessing = 4, kStopped = 5 };

// What a destination reports: its state, whether it accepts jobs and its state reasons, one
// keyword each.
struct DestinationReport {
  QueueState state = QueueState::kIdle;
  bool accepting = true;
  std::vector<std::string> reasons;
};

// The paper and fault reasons of a report, sorted and without repeats: what tells one refusal
// from another.
std::vector<std::string> ErrorReasons(const DestinationReport& report);

// The condition a report stands for. A queue that rejects jobs is not ready whatever else it
// reports; missing paper comes before another fault, whatever the state of the queue; a queue
// stopped without a fault (a person stopped it or holds its new jobs) is not ready.
PrinterCondition ConditionOf(const DestinationReport& report);

// Remembers the passes that paper or a fault refused, so that the user is never sent round the
// paper screen for good. A spooler learns the printer's state only while it prints, so it keeps
// reporting missing paper (or a fault) after the paper is back, and a queue that stopped on it
// keeps it until someone starts the queue again. So: after a refusal the user has seen the paper
// screen, and the pass that starts next goes to the spooler whenever the queue accepts jobs,
// whatever the printer still reports; the spooler holds the job and prints it once the printer
// can. The error reasons it went ahead with are excused from then on, until they change.
class RefusalMemory {
 public:
  enum class Look {
    kPassStart,   // a pass is about to be spooled
    kDuringPass,  // a pass is being spooled
    kQuery,       // only asking; remembers nothing
  };
  // The condition the port reports for what the destination reported.
  PrinterCondition Judge(const DestinationReport& report, Look look);

 private:
  bool refused_ = false;   // the last pass was refused or cut off for paper or a fault
  bool excusing_ = false;  // a pass went ahead despite excused_
  std::vector<std::string> excused_;
};

}  // namespace manual::platform
