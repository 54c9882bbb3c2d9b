#include "host/spool_job.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace manual::host {
namespace {

using platform::DestinationReport;
using platform::Formatter;
using platform::QueueState;

constexpr PrinterCondition kReady = PrinterCondition::kReady;

// A spooler that answers as a test tells it to, on a clock the test moves, and keeps what it
// was sent and asked.
class FakeSpooler : public SpoolClient {
 public:
  // What the destination reports at each look; the last one stays.
  std::deque<std::vector<std::string>> reasons{{"none"}};
  Formatter formatter = Formatter::kNone;
  bool openFails = false;        // the document cannot be opened (after the job was made)
  int writesBeforeFailure = -1;  // -1: every write is taken
  bool writeGivesUp = false;     // a failing write is a wait given up
  bool finishFails = false;
  bool cancelWorks = true;
  double secondsPerWrite = 0;

  // What happened.
  int looks = 0;
  std::vector<std::string> opened;  // titles of the jobs made
  std::string document;             // bytes of the open document
  std::vector<std::string> finished;
  std::vector<int> cancelled;    // jobs the spooler cancelled
  std::vector<int> cancelAsked;  // every cancel asked for
  int drops = 0;
  double now = 100;

  SpoolAnswer Look(DestinationLook& look) override {
    ++looks;
    if (look.name.empty()) look.name = "laser";
    look.report = DestinationReport{QueueState::kIdle, true, reasons.front()};
    if (reasons.size() > 1) reasons.pop_front();
    return {};
  }
  SpoolAnswer Open(const DestinationLook&, const std::string& title,
                   platform::Formatting& formatting, int& jobId) override {
    opened.push_back(title);
    jobId = static_cast<int>(opened.size());
    formatting = {formatter, "ASCII"};
    if (openFails) return {PrinterCondition::kOtherFailure, "The print spooler refused the job."};
    document.clear();
    open_ = true;
    return {};
  }
  SpoolAnswer Write(std::string_view bytes) override {
    EXPECT_TRUE(open_) << "a write without an open document";
    now += secondsPerWrite;
    if (writesBeforeFailure == 0) {
      gaveUp_ = writeGivesUp;
      open_ = false;
      return {PrinterCondition::kOtherFailure, ""};
    }
    if (writesBeforeFailure > 0) --writesBeforeFailure;
    document.append(bytes);
    return {};
  }
  SpoolAnswer Finish() override {
    EXPECT_TRUE(open_) << "a finish without an open document";
    open_ = false;
    if (finishFails) return {PrinterCondition::kOtherFailure, "The print spooler refused the job."};
    finished.push_back(document);
    return {};
  }
  bool Cancel(const std::string& dest, int jobId) override {
    EXPECT_EQ(dest, "laser");
    cancelAsked.push_back(jobId);
    if (cancelWorks) cancelled.push_back(jobId);
    return cancelWorks;
  }
  void Drop() override {
    ++drops;
    open_ = false;
  }
  bool GaveUp() const override { return gaveUp_; }
  double Now() const override { return now; }

  // A new operation of the port starts.
  void NextOperation() { gaveUp_ = false; }

 private:
  bool open_ = false;
  bool gaveUp_ = false;
};

std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// Sends `text` a line at a time, the clock moving `seconds` per line; the first condition that
// is not kReady, or kReady.
PrinterCondition SendLines(SpoolJob& job, FakeSpooler& spooler, const std::string& text,
                           double seconds = 0) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    spooler.now += seconds;
    spooler.NextOperation();
    job.BeginOperation();
    PrinterCondition c = job.Send(std::string_view(text).substr(start, end - start));
    if (c != kReady) return c;
    start = end;
  }
  return kReady;
}

TEST(SpoolJobTest, APassIsOneJobHandedOnWhole) {
  FakeSpooler spooler;
  SpoolJob job(spooler);
  job.SetTitle("MANUAL.TXT");
  std::string text = Lines(3000);
  ASSERT_EQ(SendLines(job, spooler, text), kReady);
  EXPECT_EQ(job.End(), kReady);
  EXPECT_EQ(spooler.opened, std::vector<std::string>{"MANUAL.TXT"});
  EXPECT_EQ(spooler.finished, std::vector<std::string>{text});  // a raw queue: bytes as sent
  EXPECT_TRUE(spooler.cancelAsked.empty());
  // The destination is asked once, when the job is made: not for every few lines.
  EXPECT_EQ(spooler.looks, 1);
}

TEST(SpoolJobTest, TheDestinationIsLookedAtByTimeWhileAPassSends) {
  FakeSpooler spooler;
  SpoolJob job(spooler);
  // Four lines every half second, 40 lines in all: a look when the job is made (line 1) and one
  // every half second after it (lines 5, 9, ..., 37).
  ASSERT_EQ(SendLines(job, spooler, Lines(40), SpoolJob::kCheckSeconds / 4), kReady);
  EXPECT_EQ(spooler.looks, 1 + 9);
  EXPECT_EQ(job.End(), kReady);
}

TEST(SpoolJobTest, PaperOutInTheMiddleCancelsThePassAndTheRestartPrintsOnce) {
  FakeSpooler spooler;
  // Ready at the start and at the first look in the pass; then the paper runs out, and the
  // spooler goes on reporting it after the paper is back (it learns only while it prints).
  spooler.reasons = {{"none"}, {"none"}, {"media-empty-error"}};
  SpoolJob job(spooler);
  std::string text = Lines(30);
  EXPECT_EQ(SendLines(job, spooler, text, 0.3), PrinterCondition::kOutOfPaper);
  job.BeginOperation();
  job.Cancel();
  EXPECT_EQ(spooler.cancelled, std::vector<int>{1});
  EXPECT_GE(spooler.drops, 1);  // the cut document is left unfinished, so none of it prints
  EXPECT_TRUE(spooler.finished.empty());
  // The user saw the paper screen: the restarted pass goes to the spooler, which holds it.
  ASSERT_EQ(SendLines(job, spooler, text, 0.3), kReady);
  EXPECT_EQ(job.End(), kReady);
  EXPECT_EQ(spooler.opened.size(), 2u);
  EXPECT_EQ(spooler.finished, std::vector<std::string>{text});
  EXPECT_EQ(spooler.cancelled, std::vector<int>{1});
}

TEST(SpoolJobTest, ASilentSpoolerIsAskedNothingMoreButTheCancel) {
  FakeSpooler spooler;
  spooler.writesBeforeFailure = 0;
  spooler.writeGivesUp = true;
  SpoolJob job(spooler);
  std::string big(SpoolJob::kFlushBytes, 'x');
  EXPECT_EQ(SendLines(job, spooler, big + "\r\n"), PrinterCondition::kNotReady);
  EXPECT_EQ(job.Problem(), "The print spooler does not answer.");
  int looks = spooler.looks;
  spooler.NextOperation();
  job.BeginOperation();
  EXPECT_EQ(job.Send("more\r\n"), PrinterCondition::kNotReady);
  EXPECT_EQ(spooler.looks, looks);
  // Q, or the end of the job: the job goes from the queue although the wait was given up.
  job.Cancel();
  EXPECT_EQ(spooler.cancelled, std::vector<int>{1});
  EXPECT_TRUE(spooler.finished.empty());
}

TEST(SpoolJobTest, ACancelTheSpoolerDidNotTakeIsTriedAgain) {
  const struct {
    const char* when;
    void (*next)(SpoolJob&, FakeSpooler&);
  } cases[] = {
      {"before the next job", [](SpoolJob& job, FakeSpooler& s) { SendLines(job, s, Lines(1)); }},
      {"at the next look", [](SpoolJob& job, FakeSpooler&) { job.Status(); }},
      {"when the port goes", [](SpoolJob&, FakeSpooler&) {}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.when);
    FakeSpooler spooler;
    {
      SpoolJob job(spooler);
      ASSERT_EQ(SendLines(job, spooler, Lines(5)), kReady);
      spooler.cancelWorks = false;
      job.Cancel();
      EXPECT_TRUE(spooler.cancelled.empty());
      spooler.cancelWorks = true;
      tc.next(job, spooler);
    }
    ASSERT_FALSE(spooler.cancelled.empty());
    EXPECT_EQ(spooler.cancelled.front(), 1);
    EXPECT_EQ(std::count(spooler.cancelled.begin(), spooler.cancelled.end(), 1), 1);
  }
}

TEST(SpoolJobTest, AFailedFlushIsExplainedByTheDestination) {
  const struct {
    std::vector<std::string> reasons;
    PrinterCondition expected;
    const char* problem;
  } cases[] = {
      {{"none"}, PrinterCondition::kOtherFailure, "The print spooler stopped taking the document."},
      {{"media-jam-error"}, PrinterCondition::kFault, ""},
  };
  for (const auto& tc : cases) {
    FakeSpooler spooler;
    spooler.reasons = {{"none"}, tc.reasons};
    spooler.writesBeforeFailure = 0;
    SpoolJob job(spooler);
    std::string big(SpoolJob::kFlushBytes, 'x');
    EXPECT_EQ(SendLines(job, spooler, big), tc.expected);
    EXPECT_EQ(job.Problem(), tc.problem);
    job.Cancel();
    EXPECT_EQ(spooler.cancelled, std::vector<int>{1}) << "no job may be left behind";
  }
}

TEST(SpoolJobTest, AJobThatCouldNotBeCompletedIsNotLeftInTheQueue) {
  {
    FakeSpooler spooler;
    spooler.openFails = true;
    SpoolJob job(spooler);
    EXPECT_EQ(job.Send("line\r\n"), PrinterCondition::kOtherFailure);
    EXPECT_EQ(job.Problem(), "The print spooler refused the job.");
    EXPECT_EQ(spooler.cancelled, std::vector<int>{1});
  }
  {
    FakeSpooler spooler;
    spooler.finishFails = true;
    SpoolJob job(spooler);
    ASSERT_EQ(SendLines(job, spooler, Lines(2)), kReady);
    EXPECT_EQ(job.End(), PrinterCondition::kOtherFailure);
    EXPECT_EQ(job.Problem(), "The print spooler refused the job.");
    EXPECT_EQ(spooler.cancelled, std::vector<int>{1});
  }
}

TEST(SpoolJobTest, ARefusedStartMakesNoJob) {
  FakeSpooler spooler;
  spooler.reasons = {{"media-empty-error"}};
  SpoolJob job(spooler);
  EXPECT_EQ(job.Send("line\r\n"), PrinterCondition::kOutOfPaper);
  EXPECT_TRUE(spooler.opened.empty());
  job.Cancel();
  EXPECT_TRUE(spooler.cancelAsked.empty());
  // The administrator holds new jobs on a stopped queue: not ready, and no paper screen.
  FakeSpooler held;
  held.reasons = {{"paused", "hold-new-jobs"}};
  SpoolJob other(held);
  EXPECT_EQ(other.Status(), PrinterCondition::kReady);
}

TEST(SpoolJobTest, AFormattingQueueGetsTextWithItsSheetsEnded) {
  FakeSpooler spooler;
  spooler.formatter = Formatter::kPages;
  SpoolJob job(spooler);
  ASSERT_EQ(job.Send("A\x01\r\n"), kReady);
  job.EndSheet();
  ASSERT_EQ(job.Send("B\r\n"), kReady);
  EXPECT_EQ(job.End(), kReady);
  ASSERT_EQ(spooler.finished.size(), 1u);
  // The line end before the sheet's end becomes a form feed; the control code shows its glyph.
  EXPECT_EQ(spooler.finished[0], "A\xE2\x98\xBA\fB\n");
}

TEST(SpoolJobTest, EachQueueGetsAUtf8ManualAsWritten) {
  const std::string line = "Caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xD1\x91\r\n";  // Café “q” ё
  const struct {
    Formatter formatter;
    platform::TextEncoding encoding;
    std::string expected;
  } cases[] = {
      {Formatter::kNone, platform::TextEncoding::kUtf8, line},  // a raw queue: the bytes
      {Formatter::kPages, platform::TextEncoding::kUtf8, "Café “q” ё\n"},
      {Formatter::kPages, platform::TextEncoding::kCp437, "Caf├⌐ ΓÇ£qΓÇ¥ ╤æ\n"},
      {Formatter::kLines, platform::TextEncoding::kUtf8, "Cafe \"q\" ?\n"},  // in ASCII
  };
  for (const auto& tc : cases) {
    FakeSpooler spooler;
    spooler.formatter = tc.formatter;
    SpoolJob job(spooler);
    job.SetTextEncoding(tc.encoding);
    ASSERT_EQ(job.Send(line), kReady);
    EXPECT_EQ(job.End(), kReady);
    ASSERT_EQ(spooler.finished.size(), 1u);
    EXPECT_EQ(spooler.finished[0], tc.expected);
  }
}

}  // namespace
}  // namespace manual::host
