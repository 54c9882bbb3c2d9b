/*
 * Carries the bytes of a printing pass to the spooler as one job. The first Send runs Start, which
 * looks at the destination and opens the job; later bytes gather in pending_ until Flush writes
 * them out. A nonzero jobId_ marks an open job, and dest_ keeps it on one queue. Results come back
 * as conditions, with problem_ holding the words where there are any.
 */
#include "host/spool_job.h"

#include <utility>

namespace manual::host {

using platform::Formatter;
using platform::PrintoutText;
using Look = platform::RefusalMemory::Look;

namespace {

constexpr const char* kNoAnswer = "The print spooler does not answer.";

// A destination name fit to stand in a message: long ones are cut short.
std::string Shown(const std::string& name) {
  constexpr size_t kLongest = 24;
  // The limit includes the dots: a name of 30 bytes becomes its first 21 and "...", 24 in all,
  // while one of exactly 24 is left whole.
  return name.size() <= kLongest ? name : name.substr(0, kLongest - 3) + "...";
}

}  // namespace

SpoolJob::~SpoolJob() {
  Cancel();
}

// A wait that was given up outweighs whatever the answer says, so it is tested first.
PrinterCondition SpoolJob::Fail(const SpoolAnswer& answer) {
  if (client_.GaveUp()) return NoAnswer();
  problem_ = answer.problem;
  return answer.condition;
}

PrinterCondition SpoolJob::NoAnswer() {
  // Without a job the flag keeps its value, so a wait given up before the job exists does not stop
  // the next Send from trying Start again.
  silent_ = jobId_ != 0 || silent_;
  problem_ = kNoAnswer;
  return PrinterCondition::kNotReady;
}

void SpoolJob::Explain(const DestinationLook& look, PrinterCondition condition) {
  if (condition != PrinterCondition::kNotReady) return;
  // Refusing jobs is tested before being stopped, so a queue that does both is reported as
  // refusing them.
  if (!look.report.accepting)
    problem_ = "The printer " + Shown(look.name) + " does not accept jobs.";
  else if (look.report.state == platform::QueueState::kStopped)
    problem_ = "The printer " + Shown(look.name) + " has been stopped.";
}

PrinterCondition SpoolJob::Check(Look kind, DestinationLook& look) {
  SpoolAnswer answer = client_.Look(look);
  if (!answer.Ok()) return Fail(answer);
  PrinterCondition condition = memory_.Judge(look.report, kind);
  Explain(look, condition);
  return condition;
}

void SpoolJob::CancelOrphans() {
  // A job leaves the list only when its cancelling is confirmed; the others stay for the next try.
  std::erase_if(orphans_, [&](const Orphan& o) { return client_.Cancel(o.dest, o.jobId); });
}

PrinterCondition SpoolJob::Start() {
  CancelOrphans();
  DestinationLook look;
  // The empty name lets the client choose the default destination and fill it in. That name is
  // stored below, so later looks ask the same queue.
  PrinterCondition condition = Check(Look::kPassStart, look);
  if (condition != PrinterCondition::kReady) return condition;
  platform::Formatting formatting;
  int id = 0;
  SpoolAnswer opened = client_.Open(look, title_, formatting, id);
  if (!opened.Ok()) {
    condition = Fail(opened);
    if (id != 0) {
      // The job was made but its document could not be opened: it must not wait there empty.
      dest_ = look.name;
      jobId_ = id;
      std::string problem = problem_;
      Cancel();
      problem_ = problem;
    }
    return condition;
  }
  dest_ = look.name;
  jobId_ = id;
  documentOpen_ = true;
  silent_ = false;
  formatter_ = formatting.formatter;
  text_ = formatter_ == Formatter::kLines
              ? PrintoutText(PrintoutText::GlyphsFor(formatting.encoding), formatting.encoding)
              : PrintoutText();
  text_.SetTextEncoding(textEncoding_);
  // The look taken above counts as the first one, so the next is due kCheckSeconds from here.
  lastCheck_ = client_.Now();
  return PrinterCondition::kReady;
}

PrinterCondition SpoolJob::Flush() {
  if (pending_.empty()) return PrinterCondition::kReady;
  SpoolAnswer written = client_.Write(pending_);
  // Cleared whether or not the write succeeded, so the same bytes are never sent twice.
  pending_.clear();
  if (written.Ok()) return PrinterCondition::kReady;
  documentOpen_ = false;
  if (client_.GaveUp()) return NoAnswer();
  // The spooler stopped taking the document: ask it why.
  DestinationLook look{dest_, {}};
  // The destination's own condition is preferred as the reason. The problem from the write is used
  // only when the destination reports ready.
  PrinterCondition condition = Check(Look::kDuringPass, look);
  if (condition != PrinterCondition::kReady) return condition;
  problem_ =
      written.problem.empty() ? "The print spooler stopped taking the document." : written.problem;
  return written.condition == PrinterCondition::kReady ? PrinterCondition::kOtherFailure
                                                       : written.condition;
}

PrinterCondition SpoolJob::Send(std::string_view bytes) {
  if (jobId_ == 0) {
    if (silent_) return NoAnswer();
    PrinterCondition condition = Start();
    if (condition != PrinterCondition::kReady) return condition;
  } else if (silent_) {
    return NoAnswer();
  } else if (!documentOpen_) {
    return PrinterCondition::kOtherFailure;
  } else if (client_.Now() - lastCheck_ >= kCheckSeconds) {
    PrinterCondition condition = Flush();
    if (condition == PrinterCondition::kReady) {
      DestinationLook look{dest_, {}};
      condition = Check(Look::kDuringPass, look);
    }
    // Taken after the flush and the look, so their own time does not count: begun at 10.0 and done
    // at 10.3, the next look is due at 10.8.
    lastCheck_ = client_.Now();
    // Returning here leaves this call's bytes out of pending_; they have not been gathered.
    if (condition != PrinterCondition::kReady) return condition;
  }
  if (formatter_ == Formatter::kNone)
    pending_.append(bytes);
  else
    text_.Add(bytes, pending_);
  // A threshold, not a cap: 16000 bytes waiting and 400 more go out as one write of 16400.
  if (pending_.size() >= kFlushBytes) return Flush();
  return PrinterCondition::kReady;
}

void SpoolJob::EndSheet() {
  if (jobId_ != 0 && formatter_ != Formatter::kNone) text_.EndSheet(pending_);
}

PrinterCondition SpoolJob::Status() {
  if (jobId_ == 0) CancelOrphans();
  if (silent_) return NoAnswer();
  DestinationLook look{jobId_ != 0 ? dest_ : std::string(), {}};
  return Check(Look::kQuery, look);
}

PrinterCondition SpoolJob::End() {
  if (jobId_ == 0) {
    // A pass that never sent a byte: nothing to hand on, and a wait it gave up is over.
    silent_ = false;
    return PrinterCondition::kReady;
  }
  // Finish may still add to pending_, so it has to come before the last Flush.
  if (formatter_ != Formatter::kNone) text_.Finish(pending_);
  PrinterCondition condition = silent_ ? NoAnswer() : Flush();
  if (condition == PrinterCondition::kReady && documentOpen_) {
    SpoolAnswer finished = client_.Finish();
    if (!finished.Ok()) condition = Fail(finished);
  }
  if (condition == PrinterCondition::kReady) {
    // Zeroes jobId_ without cancelling, so a later Cancel, also the destructor's, leaves the job
    // that was handed on alone.
    Reset();
  } else {
    std::string problem = problem_;
    Cancel();
    problem_ = problem;
  }
  return condition;
}

void SpoolJob::Cancel() {
  if (jobId_ != 0) {
    // The document is left first, so that the spooler never prints a part of it; then the job
    // goes, even when the spooler did not answer in time before.
    client_.Drop();
    if (!client_.Cancel(dest_, jobId_)) orphans_.push_back(Orphan{dest_, jobId_});
  } else {
    CancelOrphans();
  }
  Reset();
}

// Clears only what belongs to one job. The title, the text encoding, problem_ and the orphans
// outlast it.
void SpoolJob::Reset() {
  dest_.clear();
  jobId_ = 0;
  documentOpen_ = false;
  silent_ = false;
  formatter_ = Formatter::kNone;
  text_ = PrintoutText();
  pending_.clear();
}

}  // namespace manual::host
