#include "platform/spooler_printer.h"

#include <string>
#include <utility>

#ifdef MANUAL_HAVE_CUPS
#include <cups/cups.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#endif

namespace manual::platform {

SpoolerPrinter::SpoolerPrinter() : SpoolerPrinter(kSpoolerLibrary) {}

namespace {

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

PrinterCondition SpoolerPrinter::ConditionOf(std::string_view printerState,
                                             std::string_view accepting, std::string_view reasons) {
  bool paper = false;
  bool fault = false;
  while (!reasons.empty()) {
    size_t comma = reasons.find(',');
    std::string_view reason = Trim(reasons.substr(0, comma));
    reasons = comma == std::string_view::npos ? std::string_view() : reasons.substr(comma + 1);
    if (StartsWith(reason, "media-empty") || StartsWith(reason, "media-needed")) {
      paper = true;
    } else if (StartsWith(reason, "media-jam") || StartsWith(reason, "door-open") ||
               StartsWith(reason, "cover-open") || StartsWith(reason, "offline") ||
               EndsWith(reason, "-error")) {
      fault = true;
    }
  }
  if (paper) return PrinterCondition::kOutOfPaper;
  if (fault) return PrinterCondition::kFault;
  if (Trim(printerState) == "5" || Trim(accepting) == "false") return PrinterCondition::kNotReady;
  return PrinterCondition::kReady;
}

#ifdef MANUAL_HAVE_CUPS

namespace {

constexpr int kConnectMs = 3000;      // to reach the spooler
constexpr double kIoSeconds = 5.0;    // for any one answer or write of the spooler
constexpr size_t kFlushBytes = 4096;  // bytes gathered before they go to the spooler
constexpr const char* kJobTitle = "manual";

// The functions of the spooler library that the port calls. The library brings a few dozen more
// shared libraries with it (encryption, Kerberos, service discovery and so on), so it is loaded
// only when the port is first used rather than at every start of the program.
#define MANUAL_SPOOLER_FUNCTIONS(X) \
  X(cupsCancelJob2)                 \
  X(cupsCreateJob)                  \
  X(cupsEncryption)                 \
  X(cupsFinishDocument)             \
  X(cupsFreeDests)                  \
  X(cupsGetNamedDest)               \
  X(cupsGetOption)                  \
  X(cupsLastError)                  \
  X(cupsServer)                     \
  X(cupsSetPasswordCB2)             \
  X(cupsStartDocument)              \
  X(cupsWriteRequestData)           \
  X(httpClose)                      \
  X(httpConnect2)                   \
  X(httpSetTimeout)                 \
  X(ippPort)

struct Cups {
#define MANUAL_SPOOLER_POINTER(name) decltype(&::name) name = nullptr;
  MANUAL_SPOOLER_FUNCTIONS(MANUAL_SPOOLER_POINTER)
#undef MANUAL_SPOOLER_POINTER
};

// Loads the spooler library and looks up every function the port calls; false when the library
// or any one of them is missing. The library stays loaded for the rest of the process: it keeps
// per-thread state whose clean-up runs from its own code.
bool LoadCups(const std::string& library, Cups* cups) {
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return false;
  Cups found;
#define MANUAL_SPOOLER_LOOKUP(name)                                       \
  found.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  if (found.name == nullptr) {                                            \
    dlclose(handle);                                                      \
    return false;                                                         \
  }
  MANUAL_SPOOLER_FUNCTIONS(MANUAL_SPOOLER_LOOKUP)
#undef MANUAL_SPOOLER_LOOKUP
  *cups = found;
  return true;
}

int GiveUp(http_t*, void*) {
  return 0;
}

// The program has no way to ask for a password: a spooler that wants one refuses the job.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
  return nullptr;
}

// Keeps a connection that the spooler closes from ending the program with SIGPIPE: the signal is
// blocked while the spooler is talked to and one raised meanwhile is taken off again.
class QuietPipe {
 public:
  QuietPipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~QuietPipe() {
    if (!wasPending_) {
      sigset_t pending;
      sigemptyset(&pending);
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        timespec zero{0, 0};
        sigtimedwait(&pipe_, nullptr, &zero);
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  QuietPipe(const QuietPipe&) = delete;
  QuietPipe& operator=(const QuietPipe&) = delete;

 private:
  sigset_t pipe_;
  sigset_t previous_;
  bool wasPending_ = false;
};

struct HttpClose {
  const Cups* cups = nullptr;
  void operator()(http_t* http) const { cups->httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

struct DestFree {
  const Cups* cups = nullptr;
  void operator()(cups_dest_t* dest) const { cups->cupsFreeDests(1, dest); }
};
using Dest = std::unique_ptr<cups_dest_t, DestFree>;

// A connection to the spooler the client configuration names (CUPS_SERVER, client.conf), with a
// time limit on reaching it and on every answer.
Http Connect(const Cups& cups) {
  int cancel = 0;
  http_t* http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                                   cups.cupsEncryption(), 1, kConnectMs, &cancel);
  if (http != nullptr) cups.httpSetTimeout(http, kIoSeconds, GiveUp, nullptr);
  return Http(http, HttpClose{&cups});
}

// The condition a failed spooler request stands for.
PrinterCondition FailureCondition(ipp_status_t status) {
  switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
      return PrinterCondition::kNoDevice;
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_BUSY:
      return PrinterCondition::kNotReady;
    default:
      return PrinterCondition::kOtherFailure;
  }
}

// What a destination reports about itself.
struct Report {
  PrinterCondition condition = PrinterCondition::kNoDevice;
  std::string reasons;
  // The queue is enabled and takes jobs: a paper or fault reason there may be left over from an
  // earlier job, since the spooler learns the printer's state only while it prints.
  bool queueOpen = false;
};

// Looks up a destination (the default one when name is null: LPDEST, PRINTER, the lpoptions
// default, then the spooler's default) and reads its condition.
Report LookUp(const Cups& cups, http_t* http, const char* name, const char* instance, Dest* found) {
  Report report;
  Dest dest(cups.cupsGetNamedDest(http, name, instance), DestFree{&cups});
  if (!dest) {
    report.condition = FailureCondition(cups.cupsLastError());
    return report;
  }
  auto option = [&](const char* key) -> std::string_view {
    const char* value = cups.cupsGetOption(key, dest->num_options, dest->options);
    return value != nullptr ? value : "";
  };
  std::string_view state = option("printer-state");
  std::string_view accepting = option("printer-is-accepting-jobs");
  report.reasons = option("printer-state-reasons");
  report.condition = SpoolerPrinter::ConditionOf(state, accepting, report.reasons);
  report.queueOpen = state != "5" && accepting != "false";
  if (found != nullptr) *found = std::move(dest);
  return report;
}

bool PaperOrFault(PrinterCondition condition) {
  return condition == PrinterCondition::kOutOfPaper || condition == PrinterCondition::kFault;
}

}  // namespace

struct SpoolerPrinter::Impl {
  explicit Impl(std::string library) : library(std::move(library)) {}

  std::string library;  // the name the spooler library is loaded by
  bool tried = false;   // whether loading it was tried
  bool loaded = false;
  Cups cups;

  Http job;  // the connection that carries the open job's document
  std::string dest;
  std::string instance;
  int jobId = 0;
  bool documentOpen = false;
  std::string pending;  // accepted bytes not yet written to the spooler
  int linesSinceCheck = 0;
  char previous = 0;
  // A spooler keeps a paper or fault reason that a backend reported until a later job clears it,
  // even once the printer has paper again. So that such a reason cannot refuse every pass for
  // good, a pass that starts right after one was refused for exactly the same reasons (the user
  // has seen the paper screen and asked to go on) is spooled when the queue is enabled and takes
  // jobs; those reasons are then excused until they change or go away.
  bool refused = false;
  std::string refusedFor;
  bool excusing = false;
  std::string excused;

  enum class Look { kPassStart, kDuringPass, kQuery };

  // Loads the spooler library the first time the port is used; false when it cannot be loaded,
  // which leaves the port without a printer.
  bool Load() {
    if (!tried) {
      tried = true;
      loaded = LoadCups(library, &cups);
      if (loaded) cups.cupsSetPasswordCB2(NoPassword, nullptr);
    }
    return loaded;
  }

  const char* Instance() const { return instance.empty() ? nullptr : instance.c_str(); }

  // The condition a report stands for, as the printer port reports it.
  PrinterCondition Judge(const Report& report, Look look) {
    if (!PaperOrFault(report.condition)) {
      if (look != Look::kQuery) refused = excusing = false;
      return report.condition;
    }
    if (excusing && report.reasons == excused)
      return report.queueOpen ? PrinterCondition::kReady : PrinterCondition::kNotReady;
    if (look == Look::kQuery) return report.condition;
    if (look == Look::kPassStart && refused && report.queueOpen && report.reasons == refusedFor) {
      refused = false;
      excusing = true;
      excused = report.reasons;
      return PrinterCondition::kReady;
    }
    excusing = false;
    refused = true;
    refusedFor = report.reasons;
    return report.condition;
  }

  // The condition of the destination of the open job, or of the default destination.
  PrinterCondition Check(Look look) {
    if (!Load()) return PrinterCondition::kNoDevice;
    QuietPipe quiet;
    Http http = Connect(cups);
    if (!http) return PrinterCondition::kNoDevice;
    if (jobId != 0) return Judge(LookUp(cups, http.get(), dest.c_str(), Instance(), nullptr), look);
    return Judge(LookUp(cups, http.get(), nullptr, nullptr, nullptr), look);
  }

  // Starts the pass's job on the default destination, if it is ready for one.
  PrinterCondition StartJob() {
    if (!Load()) return PrinterCondition::kNoDevice;
    QuietPipe quiet;
    Http http = Connect(cups);
    if (!http) return PrinterCondition::kNoDevice;
    Dest found(nullptr, DestFree{&cups});
    PrinterCondition condition =
        Judge(LookUp(cups, http.get(), nullptr, nullptr, &found), Look::kPassStart);
    if (condition != PrinterCondition::kReady) return condition;
    // The destination's own options (those of an lpoptions instance among them) go with the job,
    // as they do for lp.
    int id =
        cups.cupsCreateJob(http.get(), found->name, kJobTitle, found->num_options, found->options);
    if (id <= 0) return FailureCondition(cups.cupsLastError());
    if (cups.cupsStartDocument(http.get(), found->name, id, kJobTitle, CUPS_FORMAT_TEXT, 1) !=
        HTTP_STATUS_CONTINUE) {
      ipp_status_t status = cups.cupsLastError();
      Http other = Connect(cups);
      if (other) cups.cupsCancelJob2(other.get(), found->name, id, 0);
      return FailureCondition(status);
    }
    job = std::move(http);
    dest = found->name;
    instance = found->instance != nullptr ? found->instance : "";
    jobId = id;
    documentOpen = true;
    linesSinceCheck = 0;
    previous = 0;
    return PrinterCondition::kReady;
  }

  // Writes the gathered bytes to the job's document.
  PrinterCondition Flush() {
    QuietPipe quiet;
    if (pending.empty()) return PrinterCondition::kReady;
    if (!documentOpen) return PrinterCondition::kOtherFailure;
    http_status_t status = cups.cupsWriteRequestData(job.get(), pending.data(), pending.size());
    pending.clear();
    if (status == HTTP_STATUS_CONTINUE) return PrinterCondition::kReady;
    // The spooler stopped taking the document; what it has stays with the job.
    documentOpen = false;
    PrinterCondition condition = Check(Look::kDuringPass);
    return condition == PrinterCondition::kReady ? PrinterCondition::kOtherFailure : condition;
  }

  void EndJob() {
    QuietPipe quiet;
    if (jobId == 0) return;
    if (Flush() == PrinterCondition::kReady && documentOpen)
      cups.cupsFinishDocument(job.get(), dest.c_str());
    job.reset();
    jobId = 0;
    documentOpen = false;
    pending.clear();
  }
};

SpoolerPrinter::SpoolerPrinter(std::string library)
    : impl_(std::make_unique<Impl>(std::move(library))) {}

SpoolerPrinter::~SpoolerPrinter() {
  impl_->EndJob();
}

PrinterCondition SpoolerPrinter::Send(std::string_view bytes) {
  Impl& m = *impl_;
  if (m.jobId == 0) {
    PrinterCondition condition = m.StartJob();
    if (condition != PrinterCondition::kReady) return condition;
  } else if (m.linesSinceCheck >= kLinesBetweenChecks) {
    PrinterCondition condition = m.Flush();
    if (condition == PrinterCondition::kReady) condition = m.Check(Impl::Look::kDuringPass);
    if (condition != PrinterCondition::kReady) return condition;
    m.linesSinceCheck = 0;
  }
  if (!m.documentOpen) return PrinterCondition::kOtherFailure;
  m.pending.append(bytes);
  for (char c : bytes) {
    if (c == '\n' && m.previous == '\r') ++m.linesSinceCheck;
    m.previous = c;
  }
  if (m.pending.size() >= kFlushBytes) return m.Flush();
  return PrinterCondition::kReady;
}

PrinterCondition SpoolerPrinter::Status() {
  return impl_->Check(Impl::Look::kQuery);
}

void SpoolerPrinter::EndPass() {
  impl_->EndJob();
}

#else  // no spooler library: there is no printer

struct SpoolerPrinter::Impl {};

SpoolerPrinter::SpoolerPrinter(std::string) : impl_(std::make_unique<Impl>()) {}
SpoolerPrinter::~SpoolerPrinter() = default;
PrinterCondition SpoolerPrinter::Send(std::string_view) {
  return PrinterCondition::kNoDevice;
}
PrinterCondition SpoolerPrinter::Status() {
  return PrinterCondition::kNoDevice;
}
void SpoolerPrinter::EndPass() {}

#endif

}  // namespace manual::platform
