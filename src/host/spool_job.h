// The life of one spool job per printing pass, apart from the way the spooler is reached.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver_description.h"
#include "platform/printer_port.h"
#include "platform/printer_reasons.h"
#include "platform/printout_text.h"

namespace manual::host {

using platform::PrinterCondition;

// What the spooler said to one request: kReady when it did what was asked; otherwise the
// condition that stands for its refusal or silence, and why in words (empty when the condition
// says it all).
struct SpoolAnswer {
  PrinterCondition condition = PrinterCondition::kReady;
  std::string problem;
  bool Ok() const { return condition == PrinterCondition::kReady; }
};

// A destination and what it reports of itself.
struct DestinationLook {
  std::string name;  // the queue; empty: the default destination, which Look fills in
  platform::DestinationReport report;
};

// The spooler as the job sees it. Each request waits for its answer within the time the
// current operation of the port has left, and no longer.
class SpoolClient {
 public:
  virtual ~SpoolClient() = default;
  // Chooses the destination when look.name is empty, and asks it for its report.
  virtual SpoolAnswer Look(DestinationLook& look) = 0;
  // Creates the job `title` on the destination and opens its document; says how the queue
  // formats text. jobId is the job's number once the spooler has made it (also when opening its
  // document failed afterwards), 0 otherwise.
  virtual SpoolAnswer Open(const DestinationLook& look, const std::string& title,
                           platform::Formatting& formatting, int& jobId) = 0;
  // Sends bytes of the open document.
  virtual SpoolAnswer Write(std::string_view bytes) = 0;
  // Ends the open document: the job is handed on.
  virtual SpoolAnswer Finish() = 0;
  // Asks the spooler to cancel job `jobId` of `dest`: one attempt on a connection of its own,
  // within a time of its own, whatever happened to the waits before it. True when the spooler
  // confirmed it, or said the job is already over.
  virtual bool Cancel(const std::string& dest, int jobId) = 0;
  // Leaves the open document without another word to the spooler.
  virtual void Drop() = 0;
  // Whether a wait of the current operation was given up (no answer in time, or the wait hook
  // said stop): the spooler is left in the middle of a request.
  virtual bool GaveUp() const = 0;
  // Seconds on a clock that only goes forward.
  virtual double Now() const = 0;
};

// One printing pass is one spool job: it is created when the pass sends its first bytes and
// handed on when the pass ends, or cancelled when the pass is broken off (after Q, after a
// failure and after a wait was given up alike). The destination's condition is looked at when
// the job is to be created and then every kCheckSeconds while the pass sends, so that missing
// paper is seen within about a second without a question for every few lines.
//
// A queue without a driver gets the bytes as they are sent. A queue with one gets the text as
// UTF-8 (PrintoutText), with its sheets ended where the layout's pages end.
//
// Once a wait has been given up, the spooler is asked nothing more for the pass except to
// cancel its job. A job the spooler could not be told to cancel is remembered, and cancelling
// it is tried again before the next job is made, at the next look at the destination and when
// the job object goes.
class SpoolJob {
 public:
  // Seconds between two looks at the destination while a pass sends.
  static constexpr double kCheckSeconds = 0.5;
  // Bytes gathered before they go to the spooler.
  static constexpr size_t kFlushBytes = 16384;

  explicit SpoolJob(SpoolClient& client) : client_(client) {}
  ~SpoolJob();
  SpoolJob(const SpoolJob&) = delete;
  SpoolJob& operator=(const SpoolJob&) = delete;

  // The pass about to start will be called `title`.
  void SetTitle(std::string title) { title_ = std::move(title); }
  // The passes that follow are written in `encoding` (see PrintoutText).
  void SetTextEncoding(platform::TextEncoding encoding) { textEncoding_ = encoding; }
  PrinterCondition Send(std::string_view bytes);
  void EndSheet();
  // The condition of the job's destination, or of the default destination when no job is open;
  // remembers nothing.
  PrinterCondition Status();
  PrinterCondition End();
  void Cancel();
  // Why the last operation failed, in words; empty when the condition says it all.
  const std::string& Problem() const { return problem_; }
  // A new operation of the port starts: the problem of the one before is forgotten.
  void BeginOperation() { problem_.clear(); }
  // Whether a job is open.
  bool Open() const { return jobId_ != 0; }

 private:
  PrinterCondition Fail(const SpoolAnswer& answer);
  PrinterCondition NoAnswer();
  PrinterCondition Start();
  PrinterCondition Check(platform::RefusalMemory::Look kind, DestinationLook& look);
  PrinterCondition Flush();
  void Explain(const DestinationLook& look, PrinterCondition condition);
  void CancelOrphans();
  void Reset();

  SpoolClient& client_;
  platform::RefusalMemory memory_;
  std::string title_ = "manual";
  platform::TextEncoding textEncoding_ = platform::TextEncoding::kCp437;
  std::string problem_;

  // The pass's job.
  std::string dest_;
  int jobId_ = 0;
  bool documentOpen_ = false;
  bool silent_ = false;  // a wait was given up during the pass
  platform::Formatter formatter_ = platform::Formatter::kNone;
  platform::PrintoutText text_;
  std::string pending_;
  double lastCheck_ = 0;

  // Jobs that could not be cancelled yet.
  struct Orphan {
    std::string dest;
    int jobId = 0;
  };
  std::vector<Orphan> orphans_;
};

}  // namespace manual::host
