#include "host/spooler_printer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace manual::host {
namespace {

TEST(SpoolerReasonTest, SuffixAndKeywordTellHowAReasonCounts) {
  const struct {
    const char* keyword;
    ReasonKind expected;
  } cases[] = {
      {"media-empty-error", ReasonKind::kPaper},
      {"media-empty", ReasonKind::kPaper},  // no suffix: an error
      {"media-needed-error", ReasonKind::kPaper},
      {"media-needed", ReasonKind::kPaper},
      // Reports and warnings only inform, paper ones included.
      {"media-empty-report", ReasonKind::kInformation},
      {"media-empty-warning", ReasonKind::kInformation},
      {"media-needed-report", ReasonKind::kInformation},
      {"door-open-report", ReasonKind::kInformation},
      {"toner-low-warning", ReasonKind::kInformation},
      {"error-log-full-report", ReasonKind::kInformation},
      {"cups-insecure-filter-warning", ReasonKind::kInformation},
      // What the queue is doing is no fault of the printer.
      {"none", ReasonKind::kInformation},
      {"paused", ReasonKind::kInformation},
      {"moving-to-paused", ReasonKind::kInformation},
      {"connecting-to-device", ReasonKind::kInformation},
      {"cups-waiting-for-job-completed", ReasonKind::kInformation},
      {"", ReasonKind::kInformation},
      // Every other error is a fault.
      {"media-jam-error", ReasonKind::kFault},
      {"door-open", ReasonKind::kFault},
      {"cover-open", ReasonKind::kFault},
      {"offline", ReasonKind::kFault},
      {"toner-empty-error", ReasonKind::kFault},
      {"other-error", ReasonKind::kFault},
      {"cups-missing-filter-error", ReasonKind::kFault},
      {"paused-error", ReasonKind::kFault},
      // Paper only by its exact name.
      {"x-media-empty", ReasonKind::kFault},
      {"media-empty-tray-error", ReasonKind::kFault},
  };
  for (const auto& tc : cases)
    EXPECT_EQ(ClassifyReason(tc.keyword), tc.expected) << "[" << tc.keyword << "]";
}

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
      {"3", "true", "media-jam-error", PrinterCondition::kFault},
      {"3", "true", "cover-open", PrinterCondition::kFault},
      {"3", "true", "toner-empty-error", PrinterCondition::kFault},
      {"3", "true", "cups-missing-filter-error", PrinterCondition::kFault},
      // Paper counts before a fault reported alongside it.
      {"5", "true", "offline, media-empty-error", PrinterCondition::kOutOfPaper},
      {"3", "true", "media-jam-error,media-needed", PrinterCondition::kOutOfPaper},
      // A queue its error policy stopped on missing paper: the paper screen, not "stopped".
      {"5", "true", "paused,media-empty-error", PrinterCondition::kOutOfPaper},
      {"5", "true", "media-jam-error", PrinterCondition::kFault},
      // Stopped by a person: no printer fault among its reasons.
      {"5", "true", "paused", PrinterCondition::kNotReady},
      {"5", "true", "none", PrinterCondition::kNotReady},
      {"5", "true", "paused,media-empty-warning", PrinterCondition::kNotReady},
      // A queue that rejects jobs is not ready, whatever else it reports.
      {"3", "false", "none", PrinterCondition::kNotReady},
      {"3", "false", "media-empty-error", PrinterCondition::kNotReady},
      // Reports and warnings left behind do not stop a printer.
      {"3", "true", "media-empty-report", PrinterCondition::kReady},
      {"3", "true", "media-needed-report,offline-report", PrinterCondition::kReady},
      {"3", "true", "door-open-report", PrinterCondition::kReady},
      {"3", "true", "media-low-warning,toner-low-report", PrinterCondition::kReady},
      {"4", "true", "cups-waiting-for-job-completed", PrinterCondition::kReady},
      {"4", "true", " connecting-to-device , none ", PrinterCondition::kReady},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(ConditionOf(tc.state, tc.accepting, tc.reasons), tc.expected)
        << tc.state << " " << tc.accepting << " " << tc.reasons;
  }
}

TEST(SpoolerConditionTest, ErrorReasonsKeepOnlyErrorsInAFixedOrder) {
  EXPECT_EQ(ErrorReasons("paused,media-empty-error,offline-report,door-open"),
            "door-open,media-empty-error");
  EXPECT_EQ(ErrorReasons(" media-empty-error , media-empty-error"), "media-empty-error");
  EXPECT_EQ(ErrorReasons("none"), "");
  EXPECT_EQ(ErrorReasons(""), "");
}

// --- the memory of refused passes

using Look = RefusalMemory::Look;
constexpr PrinterCondition kReady = PrinterCondition::kReady;
constexpr PrinterCondition kPaper = PrinterCondition::kOutOfPaper;
constexpr PrinterCondition kFault = PrinterCondition::kFault;
constexpr PrinterCondition kNotReady = PrinterCondition::kNotReady;

// One look at the destination and what the port must make of it.
struct Step {
  PrinterCondition condition;
  const char* reasons;
  bool accepting;
  Look look;
  PrinterCondition expected;
};

void Walk(const char* what, const std::vector<Step>& steps) {
  RefusalMemory memory;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    EXPECT_EQ(memory.Judge(s.condition, s.reasons, s.accepting, s.look), s.expected)
        << what << ", step " << i + 1;
  }
}

TEST(RefusalMemoryTest, AfterThePaperScreenTheNextPassIsSpooled) {
  // The paper screen once; then the pass goes to the spooler, which holds it, however long the
  // printer keeps reporting the same thing; that does not cut the pass either.
  Walk("same reasons", {
                           {kPaper, "media-empty-error", true, Look::kPassStart, kPaper},
                           {kPaper, "media-empty-error", true, Look::kPassStart, kReady},
                           {kPaper, "media-empty-error", true, Look::kDuringPass, kReady},
                           {kPaper, "media-empty-error", true, Look::kPassStart, kReady},
                       });
  // "Whatever the printer still reports": other reasons at the next start go ahead as well.
  Walk("other reasons at the next start",
       {
           {kPaper, "media-empty-error", true, Look::kPassStart, kPaper},
           {kFault, "media-jam-error", true, Look::kPassStart, kReady},
       });
  // A pass that paper cut off counts as refused too.
  Walk("cut off during a pass", {
                                    {kReady, "", true, Look::kPassStart, kReady},
                                    {kFault, "door-open", true, Look::kDuringPass, kFault},
                                    {kFault, "door-open", true, Look::kPassStart, kReady},
                                });
}

TEST(RefusalMemoryTest, ANewFaultStillStopsAPass) {
  Walk("a reason that was not excused",
       {
           {kPaper, "media-empty-error", true, Look::kPassStart, kPaper},
           {kPaper, "media-empty-error", true, Look::kPassStart, kReady},
           {kFault, "media-empty-error,media-jam-error", true, Look::kDuringPass, kFault},
           // ... and the pass after its paper screen goes ahead.
           {kFault, "media-empty-error,media-jam-error", true, Look::kPassStart, kReady},
       });
  // Fewer of the excused reasons stay excused.
  Walk("a subset", {
                       {kPaper, "door-open,media-empty", true, Look::kPassStart, kPaper},
                       {kPaper, "door-open,media-empty", true, Look::kPassStart, kReady},
                       {kPaper, "media-empty", true, Look::kDuringPass, kReady},
                   });
}

TEST(RefusalMemoryTest, ExcusedReasonsAreForgottenOnceTheyGoAway) {
  Walk("reasons gone, then back", {
                                      {kPaper, "media-empty-error", true, Look::kPassStart, kPaper},
                                      {kPaper, "media-empty-error", true, Look::kPassStart, kReady},
                                      {kReady, "", true, Look::kPassStart, kReady},
                                      {kPaper, "media-empty-error", true, Look::kPassStart, kPaper},
                                  });
}

TEST(RefusalMemoryTest, AQueueThatRejectsJobsEndsTheRefusal) {
  // The queue stops taking jobs after the paper screen: not ready, and a later pass that finds
  // the paper missing shows the paper screen again.
  Walk("rejecting", {
                        {kPaper, "media-empty-error", true, Look::kPassStart, kPaper},
                        {kNotReady, "media-empty-error", false, Look::kPassStart, kNotReady},
                        {kPaper, "media-empty-error", true, Look::kPassStart, kPaper},
                    });
  // A refused pass is not spooled to a queue that does not accept it.
  Walk("not accepting", {
                            {kPaper, "media-empty-error", true, Look::kPassStart, kPaper},
                            {kPaper, "media-empty-error", false, Look::kPassStart, kPaper},
                        });
}

TEST(RefusalMemoryTest, OnlyAPassStartGoesAheadAndQueriesChangeNothing) {
  Walk("queries", {
                      {kPaper, "media-empty-error", true, Look::kQuery, kPaper},
                      // A query is no refusal: the first pass still meets the paper screen.
                      {kPaper, "media-empty-error", true, Look::kPassStart, kPaper},
                      {kPaper, "media-empty-error", true, Look::kQuery, kPaper},
                      {kReady, "", true, Look::kQuery, kReady},
                      // ... and a query does not end the refusal either.
                      {kPaper, "media-empty-error", true, Look::kPassStart, kReady},
                      // Once excused, a query says ready too.
                      {kPaper, "media-empty-error", true, Look::kQuery, kReady},
                  });
  Walk("looks during a pass do not let the next one through on their own",
       {
           {kPaper, "media-empty-error", true, Look::kDuringPass, kPaper},
           {kPaper, "media-empty-error", true, Look::kDuringPass, kPaper},
       });
}

// --- the destination lp chooses

TEST(LpoptionsTest, DestinationNamesAndInstances) {
  EXPECT_EQ(ParseDestName("laser"), (DestName{"laser", ""}));
  EXPECT_EQ(ParseDestName(" laser/draft "), (DestName{"laser", "draft"}));
  EXPECT_EQ(ParseDestName("laser/"), (DestName{"laser", ""}));
}

TEST(LpoptionsTest, TheFirstDefaultLineNamesTheDefault) {
  const std::string file =
      "# lpoptions\n"
      "Dest other cpi=12\n"
      "default laser/draft sides=one-sided\n"
      "Default second\n";
  EXPECT_EQ(LpoptionsDefault(file), (DestName{"laser", "draft"}));
  EXPECT_EQ(LpoptionsDefault("Dest laser cpi=12\n"), std::nullopt);
  EXPECT_EQ(LpoptionsDefault(""), std::nullopt);
  EXPECT_EQ(LpoptionsDefault("#Default commented\n"), std::nullopt);
}

TEST(LpoptionsTest, OptionsComeFromTheLineOfExactlyThatDestination) {
  const std::string file =
      "Dest laser media=A4 cpi=12\r\n"
      "Dest laser/draft print-quality=3\n"
      "Default Other number-up=2\n"
      "Dest bare\n";
  EXPECT_EQ(LpoptionsFor(file, {"laser", ""}), "media=A4 cpi=12");
  EXPECT_EQ(LpoptionsFor(file, {"LASER", "Draft"}), "print-quality=3");
  EXPECT_EQ(LpoptionsFor(file, {"other", ""}), "number-up=2");
  EXPECT_EQ(LpoptionsFor(file, {"bare", ""}), "");
  EXPECT_EQ(LpoptionsFor(file, {"laser", "fine"}), std::nullopt);
  EXPECT_EQ(LpoptionsFor(file, {"lase", ""}), std::nullopt);
}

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
