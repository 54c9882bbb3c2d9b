/*
 * Runs requests to the spooler through libcups under one deadline per operation. Begin sets the
 * deadline and clears the last outcome; Connect, Ask and Inquire then do the work, while OnWait
 * decides during idle waits whether to go on. abandoned_ and hookError_ carry that decision out of
 * the callback, and Rethrow raises a stored exception afterwards. QuietPipe keeps a connection
 * closed by the other end from killing the process with SIGPIPE.
 */
#include "host/spooler_connection.h"

#ifdef MANUAL_HAVE_CUPS

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>

#include <algorithm>

namespace manual::host {

QuietPipe::QuietPipe() {
  sigemptyset(&pipe_);
  sigaddset(&pipe_, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  // Noted before blocking, so that the destructor can tell a SIGPIPE raised meanwhile from one
  // that was already waiting and is not its own to remove.
  wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
}

QuietPipe::~QuietPipe() {
  if (!wasPending_) {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) == 1) {
      timespec zero{0, 0};
      // Takes the signal without waiting. This must happen before the old mask returns, or the
      // signal would be delivered at that moment.
      sigtimedwait(&pipe_, nullptr, &zero);
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

SpoolerConnection::~SpoolerConnection() {
  QuietPipe quiet;
  // Closed by hand because members are destroyed after this body, when `quiet` is already gone.
  questions_.reset();
}

double SpoolerConnection::Now() {
  timespec now{};
  // The monotonic clock keeps deadlines in place when the system time is changed.
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void SpoolerConnection::Begin(double seconds, bool heedHook) {
  deadline_ = Now() + seconds;
  heedHook_ = heedHook;
  abandoned_ = false;
  hookError_ = nullptr;
}

void SpoolerConnection::Rethrow() {
  if (!hookError_) return;
  std::exception_ptr error = hookError_;
  // Cleared before throwing, so one hook error is raised only once.
  hookError_ = nullptr;
  std::rethrow_exception(error);
}

// Returning 0 makes libcups give up the wait, 1 lets it go on. Once abandoned_ is set it holds
// until the next Begin, and the hook is not asked again.
int SpoolerConnection::OnWait(http_t*, void* data) {
  SpoolerConnection& c = *static_cast<SpoolerConnection*>(data);
  if (!c.abandoned_) {
    try {
      bool wanted = !c.heedHook_ || !c.keepWaiting_ || c.keepWaiting_();
      c.abandoned_ = !wanted || Now() >= c.deadline_;
    } catch (...) {
      // An exception must not unwind through the C frames of libcups, so it is kept for Rethrow.
      c.hookError_ = std::current_exception();
      c.abandoned_ = true;
    }
  }
  return c.abandoned_ ? 0 : 1;
}

SpoolAnswer SpoolerConnection::NoAnswer() const {
  return {PrinterCondition::kNotReady, "The print spooler does not answer."};
}

namespace {

// A destination name fit to stand in a message: long ones are cut short.
std::string Shown(const std::string& name) {
  constexpr size_t kLongest = 24;
  return name.size() <= kLongest ? name : name.substr(0, kLongest - 3) + "...";
}

}  // namespace

SpoolAnswer SpoolerConnection::Failed(ipp_status_t status, const std::string& dest) const {
  if (abandoned_) return NoAnswer();
  switch (status) {
    case IPP_STATUS_ERROR_INTERNAL:  // no answer, or one cut short
      return NoAnswer();
    case IPP_STATUS_ERROR_NOT_FOUND:
      return {PrinterCondition::kNoDevice,
              "The printer " + Shown(dest) + " is not there any more."};
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
      return {PrinterCondition::kNoDevice, "The print spooler is not taking jobs."};
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
      return {PrinterCondition::kNotReady, "The printer " + Shown(dest) + " does not accept jobs."};
    case IPP_STATUS_ERROR_BUSY:
      return {PrinterCondition::kNotReady, "The print spooler is busy."};
    default:
      return {PrinterCondition::kOtherFailure, "The print spooler refused the job."};
  }
}

Http SpoolerConnection::Connect(SpoolAnswer& failure) {
  int cancel = 0;
  // The time left in milliseconds, at least 1: 0.25 s gives 250, and a deadline already past gives
  // 1 rather than a negative number.
  int ms = std::max(1, static_cast<int>((deadline_ - Now()) * 1000));
  http_t* http = cups_.httpConnect2(cups_.cupsServer(), cups_.ippPort(), nullptr, AF_UNSPEC,
                                    cups_.cupsEncryption(), 1, ms, &cancel);
  if (http == nullptr) {
    // A null connection does not say why it failed, so the clock decides: past the deadline it
    // counts as a wait given up, before it as no spooler running.
    if (Now() >= deadline_) {
      abandoned_ = true;
      failure = NoAnswer();
    } else {
      failure = {PrinterCondition::kNoDevice, "The print spooler is not running."};
    }
    return Http(nullptr, HttpClose{&cups_});
  }
  cups_.httpSetTimeout(http, kLookSeconds, OnWait, this);
  return Http(http, HttpClose{&cups_});
}

http_t* SpoolerConnection::Questions(SpoolAnswer& failure) {
  if (!questions_) questions_ = Connect(failure);
  return questions_.get();
}

Ipp SpoolerConnection::Ask(http_t* http, ipp_t* request, const char* resource) {
  QuietPipe quiet;
  // cupsDoRequest frees the request, so it cannot be sent again; Inquire therefore builds a new
  // one for each try.
  return Ipp(cups_.cupsDoRequest(http, request, resource), IppDelete{&cups_});
}

void SpoolerConnection::Pause() {
  // kLookSeconds has to stay below 1, since tv_nsec must be under 1e9.
  timespec moment{0, static_cast<long>(kLookSeconds * 1e9)};
  nanosleep(&moment, nullptr);
  // Asks the hook and checks the deadline, as a wait on a socket would.
  OnWait(nullptr, this);
}

// Judge the result by the returned pointer: `failure` may still hold an earlier try's problem
// after a later one succeeded, and an answer may itself carry an error in `status`.
Ipp SpoolerConnection::Inquire(const std::function<ipp_t*()>& make, ipp_status_t& status,
                               SpoolAnswer& failure) {
  for (;;) {
    http_t* http = Questions(failure);
    if (http == nullptr) return Ipp(nullptr, IppDelete{&cups_});
    Ipp answer = Ask(http, make());
    status = cups_.cupsLastError();
    if (answer) return answer;
    // No answer, or one cut short: the connection is no good any more.
    ForgetQuestions();
    failure = Failed(status, "");
    // Only a missing or broken answer is tried again, on a new connection; other errors return at
    // once.
    if (status != IPP_STATUS_ERROR_INTERNAL || !TimeLeft()) return answer;
    Pause();
    if (!TimeLeft()) {
      failure = NoAnswer();
      return answer;
    }
  }
}

std::string SpoolerConnection::PrinterUri(const std::string& name) const {
  char uri[1024];
  cups_.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost",
                         cups_.ippPort(), "/printers/%s", name.c_str());
  return uri;
}

}  // namespace manual::host

#endif
