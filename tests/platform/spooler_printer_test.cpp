#include "platform/spooler_printer.h"

#include <gtest/gtest.h>

namespace manual::platform {
namespace {

TEST(SpoolerConditionTest, StateAndReasonsGiveTheCondition) {
  const struct {
    const char* state;
    const char* accepting;
    const char* reasons;
    PrinterCondition expected;
  } cases[] = {
      {"3", "true", "none", PrinterCondition::kReady},
      {"4", "true", "", PrinterCondition::kReady},
      {"3", "true", "media-empty-error", PrinterCondition::kOutOfPaper},
      {"3", "true", "media-empty", PrinterCondition::kOutOfPaper},
      {"4", "true", "media-needed-report", PrinterCondition::kOutOfPaper},
      {"5", "true", "paused,media-empty-warning", PrinterCondition::kOutOfPaper},
      {"3", "true", "media-jam-error", PrinterCondition::kFault},
      {"3", "true", "door-open-report", PrinterCondition::kFault},
      {"3", "true", "cover-open", PrinterCondition::kFault},
      {"4", "true", "offline-report", PrinterCondition::kFault},
      {"3", "true", "toner-empty-error", PrinterCondition::kFault},
      {"3", "true", "other-error", PrinterCondition::kFault},
      {"3", "true", "cups-missing-filter-error", PrinterCondition::kFault},
      // Paper counts before a fault reported alongside it.
      {"5", "true", "offline-report, media-empty-error", PrinterCondition::kOutOfPaper},
      {"5", "true", "paused", PrinterCondition::kNotReady},
      {"5", "true", "none", PrinterCondition::kNotReady},
      {"3", "false", "none", PrinterCondition::kNotReady},
      // Warnings and reports that are neither paper nor faults do not stop a printer.
      {"3", "true", "media-low-warning,toner-low-report", PrinterCondition::kReady},
      {"3", "true", "cups-insecure-filter-warning", PrinterCondition::kReady},
      {"4", "true", "cups-waiting-for-job-completed", PrinterCondition::kReady},
      // Keywords must start with the name: these only contain it.
      {"3", "true", "x-media-empty,my-offline", PrinterCondition::kReady},
      {"3", "true", "error-log-full-report", PrinterCondition::kReady},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(SpoolerPrinter::ConditionOf(tc.state, tc.accepting, tc.reasons), tc.expected)
        << tc.state << " " << tc.accepting << " " << tc.reasons;
  }
}

}  // namespace
}  // namespace manual::platform
