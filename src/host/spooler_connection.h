// Talking to the print spooler: connections, the time an operation may take, the wait hook, and
// SIGPIPE kept away while bytes go out.
#pragma once

#ifdef MANUAL_HAVE_CUPS

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "host/cups_library.h"
#include "host/spool_job.h"

namespace manual::host {

struct HttpClose {
  const Cups* cups = nullptr;
  void operator()(http_t* http) const { cups->httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
  const Cups* cups = nullptr;
  void operator()(ipp_t* ipp) const { cups->ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// The connections of one port to the spooler the client configuration names (CUPS_SERVER,
// client.conf). Questions go over one connection that is kept from one request to the next and
// made again only after a failure; a job's document and a cancel get connections of their own.
//
// Every operation of the port has a deadline. While a connection waits for the spooler, the
// library calls back every kLookSeconds: the wait hook is called then (for an operation that
// heeds it), and the wait is given up when the hook says stop or the deadline has passed.
class SpoolerConnection {
 public:
  // Between two calls of the wait hook. The spooler library also waits this long, and no
  // longer, for the rest of an answer it has begun to read.
  static constexpr double kLookSeconds = 0.25;

  SpoolerConnection(const Cups& cups, std::function<bool()> keepWaiting)
      : cups_(cups), keepWaiting_(std::move(keepWaiting)) {}
  ~SpoolerConnection();
  SpoolerConnection(const SpoolerConnection&) = delete;
  SpoolerConnection& operator=(const SpoolerConnection&) = delete;

  // An operation begins: its requests together may take `seconds`. With heedHook false the wait
  // hook is not asked (a cancel must not be stopped by the key that asked for it).
  void Begin(double seconds, bool heedHook = true);
  // The time and the hook of the operation in progress, to go back to after a request with a
  // time of its own.
  struct Budget {
    double deadline;
    bool heedHook;
    bool abandoned;
  };
  Budget Save() const { return {deadline_, heedHook_, abandoned_}; }
  void Restore(const Budget& budget) {
    deadline_ = budget.deadline;
    heedHook_ = budget.heedHook;
    abandoned_ = budget.abandoned;
  }
  // Whether a wait of this operation was given up.
  bool GaveUp() const { return abandoned_; }
  bool TimeLeft() const { return !abandoned_ && Now() < deadline_; }
  // Lets an exception of the wait hook leave the operation.
  void Rethrow();
  static double Now();

  // The connection for questions; null when none could be made (then `failure` says why).
  http_t* Questions(SpoolAnswer& failure);
  // The question connection failed: the next question makes a new one.
  void ForgetQuestions() { questions_.reset(); }
  // A connection of its own; null when none could be made (then `failure` says why).
  Http Connect(SpoolAnswer& failure);

  // Asks a question that may be asked again (make builds the request) until the spooler
  // answers whole or the time is up. `status` is the answer's; null when there was none, and
  // then `failure` says why.
  Ipp Inquire(const std::function<ipp_t*()>& make, ipp_status_t& status, SpoolAnswer& failure);
  // Sends one request on `http` and reads its answer.
  Ipp Ask(http_t* http, ipp_t* request, const char* resource = "/");
  // Waits a moment between two tries, calling the wait hook as any other wait does.
  void Pause();

  // What a failed request stands for: its condition and its problem in words.
  SpoolAnswer Failed(ipp_status_t status, const std::string& dest) const;
  SpoolAnswer NoAnswer() const;

  // The printer-uri of queue `name`.
  std::string PrinterUri(const std::string& name) const;

 private:
  static int OnWait(http_t*, void* data);

  const Cups& cups_;
  std::function<bool()> keepWaiting_;
  double deadline_ = 0;
  bool heedHook_ = true;
  bool abandoned_ = false;
  std::exception_ptr hookError_;
  Http questions_{nullptr, HttpClose{&cups_}};
};

// Keeps a connection that the spooler closes from ending the program with SIGPIPE: the signal is
// blocked while bytes go to the spooler and one raised meanwhile is taken off again. Only the
// calls that write to a connection are wrapped, not the port's operations as a whole.
class QuietPipe {
 public:
  QuietPipe();
  ~QuietPipe();
  QuietPipe(const QuietPipe&) = delete;
  QuietPipe& operator=(const QuietPipe&) = delete;

 private:
  sigset_t pipe_;
  sigset_t previous_;
  bool wasPending_ = false;
};

}  // namespace manual::host

#endif
