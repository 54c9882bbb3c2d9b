#include "platform/spooler_printer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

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

bool SpoolerLibraryLoaded() {
  void* handle = dlopen(SpoolerPrinter::kSpoolerLibrary, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

// The reader starts without the spooler library: making the port loads nothing. (This test
// program does not link the library either, so it is not there before the port is used.)
TEST(SpoolerLoadTest, MakingThePortDoesNotLoadTheLibrary) {
  ASSERT_FALSE(SpoolerLibraryLoaded()) << "the spooler library is loaded before any port exists";
  SpoolerPrinter printer;
  EXPECT_FALSE(SpoolerLibraryLoaded());
}

// A spooler library that cannot be loaded, or that lacks the functions the port calls, leaves a
// port with no printer: every pass and every look at its condition says so, and ending passes
// and the port itself is harmless.
TEST(SpoolerLoadTest, WithoutTheLibraryThereIsNoDevice) {
  const struct {
    const char* library;
    const char* what;
  } cases[] = {
      {"libmanual-no-such-spooler.so.2", "a library that is not there"},
      // A library that loads but has none of the spooler's functions.
      {"libm.so.6", "a library without the spooler's functions"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    SpoolerPrinter printer{std::string(tc.library)};
    EXPECT_EQ(printer.Status(), PrinterCondition::kNoDevice);
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(printer.Send("first line\r\n"), PrinterCondition::kNoDevice);
      EXPECT_EQ(printer.Send("second line\r\n"), PrinterCondition::kNoDevice);
      printer.EndPass();
      EXPECT_EQ(printer.Status(), PrinterCondition::kNoDevice);
    }
  }
}

}  // namespace
}  // namespace manual::platform
