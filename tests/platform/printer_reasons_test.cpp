#include "platform/printer_reasons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace manual::platform {
namespace {

TEST(PrinterReasonTest, OnlyErrorsThatStopPaperCount) {
  const struct {
    const char* keyword;
    ReasonKind expected;
  } cases[] = {
      // Paper, with the error suffix or none (IPP reads a keyword without one as an error).
      {"media-empty-error", ReasonKind::kPaper},
      {"media-empty", ReasonKind::kPaper},
      {"media-needed-error", ReasonKind::kPaper},
      {"media-needed", ReasonKind::kPaper},
      // Other conditions that keep sheets from coming out.
      {"media-jam-error", ReasonKind::kFault},
      {"door-open", ReasonKind::kFault},
      {"cover-open-error", ReasonKind::kFault},
      {"interlock-open", ReasonKind::kFault},
      {"offline", ReasonKind::kFault},
      {"offline-error", ReasonKind::kFault},
      {"toner-empty-error", ReasonKind::kFault},
      {"marker-supply-empty-error", ReasonKind::kFault},
      {"input-tray-missing", ReasonKind::kFault},
      {"output-area-full-error", ReasonKind::kFault},
      {"timed-out", ReasonKind::kFault},
      // Reports and warnings only inform, paper ones included.
      {"media-empty-report", ReasonKind::kInformation},
      {"media-empty-warning", ReasonKind::kInformation},
      {"media-needed-report", ReasonKind::kInformation},
      {"door-open-report", ReasonKind::kInformation},
      {"offline-report", ReasonKind::kInformation},
      {"toner-low-warning", ReasonKind::kInformation},
      // The queue's administration and what it is doing: never the paper screen.
      {"hold-new-jobs", ReasonKind::kInformation},
      {"hold-new-jobs-error", ReasonKind::kInformation},
      {"paused", ReasonKind::kInformation},
      {"moving-to-paused", ReasonKind::kInformation},
      {"shutdown", ReasonKind::kInformation},
      {"deactivated", ReasonKind::kInformation},
      {"spool-area-full", ReasonKind::kInformation},
      {"connecting-to-device", ReasonKind::kInformation},
      {"none", ReasonKind::kInformation},
      {"", ReasonKind::kInformation},
      // The spooler's own words.
      {"cups-waiting-for-job-completed", ReasonKind::kInformation},
      {"cups-missing-filter-error", ReasonKind::kInformation},
      {"cups-insecure-filter-warning", ReasonKind::kInformation},
      // Warnings that come before a stop are not a stop yet.
      {"toner-low", ReasonKind::kInformation},
      {"media-low", ReasonKind::kInformation},
      // Only by the exact name.
      {"x-media-empty", ReasonKind::kInformation},
      {"media-empty-tray-error", ReasonKind::kInformation},
      {"other-error", ReasonKind::kInformation},
  };
  for (const auto& tc : cases)
    EXPECT_EQ(ClassifyReason(tc.keyword), tc.expected) << "[" << tc.keyword << "]";
}

DestinationReport Report(QueueState state, bool accepting, std::vector<std::string> reasons) {
  return DestinationReport{state, accepting, std::move(reasons)};
}

constexpr QueueState kIdle = QueueState::kIdle;
constexpr QueueState kProcessing = QueueState::kProcessing;
constexpr QueueState kStopped = QueueState::kStopped;

TEST(PrinterConditionTest, StateAndReasonsGiveTheCondition) {
  const struct {
    DestinationReport report;
    PrinterCondition expected;
  } cases[] = {
      {Report(kIdle, true, {"none"}), PrinterCondition::kReady},
      {Report(kProcessing, true, {}), PrinterCondition::kReady},
      {Report(kIdle, true, {"media-empty-error"}), PrinterCondition::kOutOfPaper},
      {Report(kIdle, true, {"media-jam-error"}), PrinterCondition::kFault},
      {Report(kIdle, true, {"cover-open"}), PrinterCondition::kFault},
      // Paper counts before a fault reported alongside it.
      {Report(kStopped, true, {"offline", "media-empty-error"}), PrinterCondition::kOutOfPaper},
      {Report(kIdle, true, {"media-jam-error", "media-needed"}), PrinterCondition::kOutOfPaper},
      // A queue its error policy stopped on missing paper: the paper screen, not "stopped".
      {Report(kStopped, true, {"paused", "media-empty-error"}), PrinterCondition::kOutOfPaper},
      // Stopped by a person, or its new jobs held: not ready, no paper screen.
      {Report(kStopped, true, {"paused"}), PrinterCondition::kNotReady},
      {Report(kStopped, true, {"paused", "hold-new-jobs"}), PrinterCondition::kNotReady},
      {Report(kStopped, true, {"none"}), PrinterCondition::kNotReady},
      // Held new jobs on a queue that still runs: the job waits there like any other.
      {Report(kIdle, true, {"hold-new-jobs"}), PrinterCondition::kReady},
      // A queue that rejects jobs is not ready, whatever else it reports.
      {Report(kIdle, false, {"none"}), PrinterCondition::kNotReady},
      {Report(kIdle, false, {"media-empty-error"}), PrinterCondition::kNotReady},
      // Reports and warnings left behind do not stop a printer.
      {Report(kIdle, true, {"media-empty-report"}), PrinterCondition::kReady},
      {Report(kIdle, true, {"media-needed-report", "offline-report"}), PrinterCondition::kReady},
      {Report(kProcessing, true, {"cups-waiting-for-job-completed"}), PrinterCondition::kReady},
  };
  for (const auto& tc : cases) {
    std::string reasons;
    for (const std::string& r : tc.report.reasons) reasons += r + " ";
    EXPECT_EQ(ConditionOf(tc.report), tc.expected)
        << static_cast<int>(tc.report.state) << " " << tc.report.accepting << " " << reasons;
  }
}

TEST(PrinterConditionTest, ErrorReasonsKeepOnlyErrorsSortedWithoutRepeats) {
  EXPECT_EQ(ErrorReasons(Report(kStopped, true,
                                {"paused", "media-empty-error", "offline-report", "door-open",
                                 "hold-new-jobs", "media-empty-error"})),
            (std::vector<std::string>{"door-open", "media-empty-error"}));
  EXPECT_EQ(ErrorReasons(Report(kIdle, true, {"none"})), std::vector<std::string>{});
}

// --- the memory of refused passes

using Look = RefusalMemory::Look;
constexpr PrinterCondition kReady = PrinterCondition::kReady;
constexpr PrinterCondition kPaper = PrinterCondition::kOutOfPaper;
constexpr PrinterCondition kFault = PrinterCondition::kFault;
constexpr PrinterCondition kNotReady = PrinterCondition::kNotReady;

// One look at the destination and what the port must make of it.
struct Step {
  std::vector<std::string> reasons;
  bool accepting;
  Look look;
  PrinterCondition expected;
};

void Walk(const char* what, const std::vector<Step>& steps) {
  RefusalMemory memory;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    EXPECT_EQ(memory.Judge(Report(kIdle, s.accepting, s.reasons), s.look), s.expected)
        << what << ", step " << i + 1;
  }
}

TEST(RefusalMemoryTest, AfterThePaperScreenTheNextPassIsSpooled) {
  // The paper screen once; then the pass goes to the spooler, which holds it, however long the
  // printer keeps reporting the same thing; that does not cut the pass either.
  Walk("same reasons", {
                           {{"media-empty-error"}, true, Look::kPassStart, kPaper},
                           {{"media-empty-error"}, true, Look::kPassStart, kReady},
                           {{"media-empty-error"}, true, Look::kDuringPass, kReady},
                           {{"media-empty-error"}, true, Look::kPassStart, kReady},
                       });
  // "Whatever the printer still reports": other reasons at the next start go ahead as well.
  Walk("other reasons at the next start",
       {
           {{"media-empty-error"}, true, Look::kPassStart, kPaper},
           {{"media-jam-error"}, true, Look::kPassStart, kReady},
       });
  // A pass that paper cut off counts as refused too.
  Walk("cut off during a pass", {
                                    {{}, true, Look::kPassStart, kReady},
                                    {{"door-open"}, true, Look::kDuringPass, kFault},
                                    {{"door-open"}, true, Look::kPassStart, kReady},
                                });
}

TEST(RefusalMemoryTest, ANewFaultStillStopsAPass) {
  Walk("a reason that was not excused",
       {
           {{"media-empty-error"}, true, Look::kPassStart, kPaper},
           {{"media-empty-error"}, true, Look::kPassStart, kReady},
           {{"media-jam-error", "media-empty-error"}, true, Look::kDuringPass, kPaper},
           // ... and the pass after its paper screen goes ahead.
           {{"media-empty-error", "media-jam-error"}, true, Look::kPassStart, kReady},
       });
  // Fewer of the excused reasons stay excused, in whatever order they come.
  Walk("a subset", {
                       {{"media-empty", "door-open"}, true, Look::kPassStart, kPaper},
                       {{"door-open", "media-empty"}, true, Look::kPassStart, kReady},
                       {{"media-empty"}, true, Look::kDuringPass, kReady},
                   });
}

TEST(RefusalMemoryTest, ExcusedReasonsAreForgottenOnceTheyGoAway) {
  Walk("reasons gone, then back", {
                                      {{"media-empty-error"}, true, Look::kPassStart, kPaper},
                                      {{"media-empty-error"}, true, Look::kPassStart, kReady},
                                      {{}, true, Look::kPassStart, kReady},
                                      {{"media-empty-error"}, true, Look::kPassStart, kPaper},
                                  });
  // Reasons that are no errors do not keep the excuse alive.
  Walk("only a report left", {
                                 {{"media-empty-error"}, true, Look::kPassStart, kPaper},
                                 {{"media-empty-error"}, true, Look::kPassStart, kReady},
                                 {{"media-empty-report"}, true, Look::kPassStart, kReady},
                                 {{"media-empty-error"}, true, Look::kPassStart, kPaper},
                             });
}

TEST(RefusalMemoryTest, AQueueThatRejectsJobsEndsTheRefusal) {
  Walk("rejecting", {
                        {{"media-empty-error"}, true, Look::kPassStart, kPaper},
                        {{"media-empty-error"}, false, Look::kPassStart, kNotReady},
                        {{"media-empty-error"}, true, Look::kPassStart, kPaper},
                    });
}

TEST(RefusalMemoryTest, OnlyAPassStartGoesAheadAndQueriesChangeNothing) {
  Walk("queries", {
                      {{"media-empty-error"}, true, Look::kQuery, kPaper},
                      {{"media-empty-error"}, true, Look::kPassStart, kPaper},
                      {{"media-empty-error"}, true, Look::kQuery, kPaper},
                      {{}, true, Look::kQuery, kReady},
                      {{"media-empty-error"}, true, Look::kPassStart, kReady},
                      {{"media-empty-error"}, true, Look::kQuery, kReady},
                  });
  Walk("looks during a pass do not let the next one through on their own",
       {
           {{"media-empty-error"}, true, Look::kDuringPass, kPaper},
           {{"media-empty-error"}, true, Look::kDuringPass, kPaper},
       });
}

}  // namespace
}  // namespace manual::platform
