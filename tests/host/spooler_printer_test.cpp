#include "host/spooler_printer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace manual::host {
namespace {

// --- loading the spooler library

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
// port with no printer: every pass and every look at its condition says so, in words too, and
// ending or cancelling passes and the port itself is harmless.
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
      printer.StartPass("MANUAL.TXT");
      EXPECT_EQ(printer.Send("first line\r\n"), PrinterCondition::kNoDevice);
      EXPECT_EQ(printer.Problem(), "The print spooler is not installed.");
      printer.EndSheet();
      EXPECT_EQ(printer.Send("second line\r\n"), PrinterCondition::kNoDevice);
      if (pass == 0)
        EXPECT_EQ(printer.EndPass(), PrinterCondition::kReady);  // nothing was open
      else
        printer.CancelPass();
      EXPECT_EQ(printer.Status(), PrinterCondition::kNoDevice);
    }
  }
}

}  // namespace
}  // namespace manual::host
