#include "host/spooler_printer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/printout_text.h"
#include "platform/text_page.h"

#ifdef MANUAL_HAVE_CUPS
#include <cups/cups.h>
#include <dlfcn.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#endif

namespace manual::host {

using platform::kSheetColumns;
using platform::kSheetLines;
using platform::PrintoutText;
using platform::Sheet;
using platform::TextPageFor;
using platform::TextPageOptions;

SpoolerPrinter::SpoolerPrinter() : SpoolerPrinter(kSpoolerLibrary) {}

namespace {

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Takes the next word (up to a blank) off the front of text.
std::string_view NextWord(std::string_view& text) {
  text = Trim(text);
  size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

// Calls f(piece) for every piece of text between separators, trimmed and not empty, until f
// returns true.
template <class F>
void ForEachPiece(std::string_view text, char separator, F f) {
  while (!text.empty()) {
    size_t end = text.find(separator);
    std::string_view piece = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!piece.empty() && f(piece)) return;
  }
}

// Calls f(keyword) for every keyword of a comma-separated list.
template <class F>
void ForEachKeyword(std::string_view list, F f) {
  ForEachPiece(list, ',', [&](std::string_view keyword) {
    f(keyword);
    return false;
  });
}

// Calls f(keyword, rest) for every Dest or Default line of an lpoptions file: the line's first
// word and what follows it.
template <class F>
void ForEachLpoptionsLine(std::string_view file, F f) {
  ForEachPiece(file, '\n', [&](std::string_view line) {
    if (line.front() == '#') return false;
    std::string_view keyword = NextWord(line);
    return (SameNoCase(keyword, "Dest") || SameNoCase(keyword, "Default")) && f(keyword, line);
  });
}

// What the spooler and IPP say a queue is doing, as opposed to what is wrong with its printer.
constexpr std::string_view kStateWords[] = {
    "none", "paused", "moving-to-paused", "connecting-to-device", "processing-to-stop-point",
};

}  // namespace

ReasonKind ClassifyReason(std::string_view keyword) {
  keyword = Trim(keyword);
  if (keyword.empty() || EndsWith(keyword, "-report") || EndsWith(keyword, "-warning"))
    return ReasonKind::kInformation;
  bool error = EndsWith(keyword, "-error");
  std::string_view base = error ? keyword.substr(0, keyword.size() - 6) : keyword;
  if (!error) {
    for (std::string_view state : kStateWords)
      if (base == state) return ReasonKind::kInformation;
    // The spooler's own keywords carry a suffix when they tell of a problem.
    if (StartsWith(base, "cups-")) return ReasonKind::kInformation;
  }
  if (base == "media-empty" || base == "media-needed") return ReasonKind::kPaper;
  return ReasonKind::kFault;
}

std::string ErrorReasons(std::string_view reasons) {
  std::vector<std::string> errors;
  ForEachKeyword(reasons, [&](std::string_view keyword) {
    if (ClassifyReason(keyword) != ReasonKind::kInformation) errors.emplace_back(keyword);
  });
  std::sort(errors.begin(), errors.end());
  errors.erase(std::unique(errors.begin(), errors.end()), errors.end());
  std::string joined;
  for (const std::string& e : errors) joined += (joined.empty() ? "" : ",") + e;
  return joined;
}

PrinterCondition ConditionOf(std::string_view printerState, std::string_view accepting,
                             std::string_view reasons) {
  if (Trim(accepting) == "false") return PrinterCondition::kNotReady;
  bool paper = false;
  bool fault = false;
  ForEachKeyword(reasons, [&](std::string_view keyword) {
    ReasonKind kind = ClassifyReason(keyword);
    paper = paper || kind == ReasonKind::kPaper;
    fault = fault || kind == ReasonKind::kFault;
  });
  if (paper) return PrinterCondition::kOutOfPaper;
  if (fault) return PrinterCondition::kFault;
  if (Trim(printerState) == "5") return PrinterCondition::kNotReady;
  return PrinterCondition::kReady;
}

namespace {

// Whether every reason of a comma-separated list is among those of another.
bool AllAmong(std::string_view reasons, std::string_view among) {
  bool all = true;
  ForEachKeyword(reasons, [&](std::string_view keyword) {
    bool found = false;
    ForEachKeyword(among, [&](std::string_view other) { found = found || other == keyword; });
    all = all && found;
  });
  return all;
}

}  // namespace

PrinterCondition RefusalMemory::Judge(PrinterCondition condition, const std::string& errorReasons,
                                      bool accepting, Look look) {
  bool paperOrFault =
      condition == PrinterCondition::kOutOfPaper || condition == PrinterCondition::kFault;
  if (!paperOrFault) {
    if (look != Look::kQuery) {
      refused_ = false;
      if (errorReasons.empty()) excusing_ = false;
    }
    return condition;
  }
  if (excusing_ && AllAmong(errorReasons, excused_)) return PrinterCondition::kReady;
  if (look == Look::kQuery) return condition;
  if (look == Look::kPassStart && refused_ && accepting) {
    refused_ = false;
    excusing_ = true;
    excused_ = errorReasons;
    return PrinterCondition::kReady;
  }
  refused_ = true;
  excusing_ = false;
  return condition;
}

DestName ParseDestName(std::string_view text) {
  text = Trim(text);
  size_t slash = text.find('/');
  if (slash == std::string_view::npos) return DestName{std::string(text), ""};
  return DestName{std::string(text.substr(0, slash)), std::string(text.substr(slash + 1))};
}

std::optional<DestName> LpoptionsDefault(std::string_view file) {
  std::optional<DestName> found;
  ForEachLpoptionsLine(file, [&](std::string_view keyword, std::string_view rest) {
    if (!SameNoCase(keyword, "Default")) return false;
    std::string_view name = NextWord(rest);
    if (name.empty()) return false;
    found = ParseDestName(name);
    return true;
  });
  return found;
}

std::optional<std::string> LpoptionsFor(std::string_view file, const DestName& dest) {
  std::optional<std::string> found;
  ForEachLpoptionsLine(file, [&](std::string_view, std::string_view rest) {
    DestName named = ParseDestName(NextWord(rest));
    if (!SameNoCase(named.name, dest.name) || !SameNoCase(named.instance, dest.instance))
      return false;
    found = std::string(Trim(rest));
    return true;
  });
  return found;
}

#ifdef MANUAL_HAVE_CUPS

namespace {

// Between two calls of the wait hook. The spooler library also waits this long, and no longer,
// for the rest of an answer it has begun to read; an answer cut short is asked for again where
// asking again is harmless (the questions about a destination), and otherwise counts as none.
constexpr double kLookSeconds = 0.25;
constexpr size_t kFlushBytes = 4096;  // bytes gathered before they go to the spooler
constexpr size_t kLargestDriverDescription = 8 << 20;
constexpr const char* kUntitled = "manual";
constexpr const char* kUtf8Text = "text/plain;charset=utf-8";

// The functions of the spooler library that the port calls. The library brings a few dozen more
// shared libraries with it (encryption, Kerberos, service discovery and so on), so it is loaded
// only when the port is first used rather than at every start of the program.
#define MANUAL_SPOOLER_FUNCTIONS(X) \
  X(cupsAddOption)                  \
  X(cupsCancelJob2)                 \
  X(cupsCreateJob)                  \
  X(cupsDoRequest)                  \
  X(cupsEncryption)                 \
  X(cupsFinishDocument)             \
  X(cupsFreeOptions)                \
  X(cupsGetOption)                  \
  X(cupsLastError)                  \
  X(cupsParseOptions)               \
  X(cupsServer)                     \
  X(cupsSetPasswordCB2)             \
  X(cupsStartDocument)              \
  X(cupsWriteRequestData)           \
  X(httpAssembleURIf)               \
  X(httpClearFields)                \
  X(httpClose)                      \
  X(httpConnect2)                   \
  X(httpGet)                        \
  X(httpRead2)                      \
  X(httpSetTimeout)                 \
  X(httpUpdate)                     \
  X(ippAddString)                   \
  X(ippAddStrings)                  \
  X(ippDelete)                      \
  X(ippFindAttribute)               \
  X(ippGetBoolean)                  \
  X(ippGetCollection)               \
  X(ippGetCount)                    \
  X(ippGetInteger)                  \
  X(ippGetString)                   \
  X(ippNewRequest)                  \
  X(ippPort)                        \
  X(pwgMediaForLegacy)              \
  X(pwgMediaForPPD)                 \
  X(pwgMediaForPWG)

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

// The program has no way to ask for a password: a spooler that wants one refuses the job.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
  return nullptr;
}

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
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

struct IppDelete {
  const Cups* cups = nullptr;
  void operator()(ipp_t* ipp) const { cups->ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// Options for a job, freed with it.
class Options {
 public:
  explicit Options(const Cups& cups) : cups_(cups) {}
  ~Options() { cups_.cupsFreeOptions(count_, options_); }
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;
  void Parse(const std::string& text) {
    count_ = cups_.cupsParseOptions(text.c_str(), count_, &options_);
  }
  void Set(const std::string& name, const std::string& value) {
    count_ = cups_.cupsAddOption(name.c_str(), value.c_str(), count_, &options_);
  }
  const char* Get(const char* name) const { return cups_.cupsGetOption(name, count_, options_); }
  int count() const { return count_; }
  cups_option_t* get() const { return options_; }

 private:
  const Cups& cups_;
  int count_ = 0;
  cups_option_t* options_ = nullptr;
};

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where the system's spooler configuration lives, as the spooler library finds it.
std::string ServerRoot() {
  const char* root = std::getenv("CUPS_SERVERROOT");
  return root != nullptr && *root != '\0' ? root : "/etc/cups";
}

// A destination name fit to stand in a message: long ones are cut short.
std::string Shown(const std::string& name) {
  constexpr size_t kLongest = 24;
  return name.size() <= kLongest ? name : name.substr(0, kLongest - 3) + "...";
}

// A name as it stands in the path of a request.
std::string PathSegment(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded.push_back(static_cast<char>(c));
    } else {
      encoded.push_back('%');
      encoded.push_back(kHex[c >> 4]);
      encoded.push_back(kHex[c & 15]);
    }
  }
  return encoded;
}

// What the spooler does with text on a queue.
enum class Formatter {
  kNone,   // nothing: the bytes go to the printer as they are (a raw queue)
  kPages,  // lays it out on pages placed in points (texttopdf and the formatters like it)
  kLines,  // counts it out in lines and columns for a text-only printer (texttotext)
};

// What a queue does with text, and for a text-only printer the character set it prints in.
struct Formatting {
  Formatter formatter = Formatter::kNone;
  std::string encoding;
};

// The formatting a queue's driver description (PPD) gives text: through texttotext, in its
// default character set (ASCII unless the description names another), or else through a
// formatter that lays out pages.
Formatting FormattingOf(std::string_view description) {
  Formatting found{Formatter::kPages, "ASCII"};
  while (!description.empty()) {
    size_t end = description.find('\n');
    std::string_view line = Trim(description.substr(0, end));
    description = end == std::string_view::npos ? std::string_view() : description.substr(end + 1);
    if (StartsWith(line, "*cupsFilter") && line.find("texttotext") != std::string_view::npos)
      found.formatter = Formatter::kLines;
    constexpr std::string_view kEncoding = "*DefaultPrinterEncoding:";
    if (StartsWith(line, kEncoding))
      found.encoding = std::string(Trim(line.substr(kEncoding.size())));
  }
  return found;
}

// What a destination reports about itself.
struct Report {
  PrinterCondition condition = PrinterCondition::kNoDevice;
  std::string errorReasons;
  bool accepting = false;
  bool stopped = false;
  std::optional<Sheet> sheet;  // its default medium
};

// Hundredths of a millimetre in points.
double Points(int hundredthsOfMm) {
  return hundredthsOfMm * 72.0 / 2540.0;
}

}  // namespace

struct SpoolerPrinter::Impl {
  Impl(SpoolerPrinter& owner, std::string name) : port(owner), library(std::move(name)) {}

  SpoolerPrinter& port;
  std::string library;  // the name the spooler library is loaded by
  bool tried = false;   // whether loading it was tried
  bool loaded = false;
  Cups cups;

  // The operation in progress.
  double deadline = 0;
  bool abandoned = false;  // a wait was given up: no answer in time, or the wait hook said stop
  std::exception_ptr hookError;
  std::string problem;

  // The pass.
  std::string title = kUntitled;
  Http job;  // the connection that carries the open job's document
  std::string dest;
  int jobId = 0;
  bool documentOpen = false;
  bool silent = false;  // the spooler stopped answering during the pass
  Formatter formatter = Formatter::kNone;
  PrintoutText text;
  std::string pending;  // document bytes not yet written to the spooler
  int linesSinceCheck = 0;
  char previous = 0;
  RefusalMemory memory;

  using Look = RefusalMemory::Look;

  // Loads the spooler library the first time the port is used; false when it cannot be loaded,
  // which leaves the port without a printer.
  bool Load() {
    if (!tried) {
      tried = true;
      loaded = LoadCups(library, &cups);
      if (loaded) cups.cupsSetPasswordCB2(NoPassword, nullptr);
    }
    if (!loaded) problem = "The print spooler is not installed.";
    return loaded;
  }

  // Starts an operation of the port: its requests together may take kPatienceSeconds.
  void Begin() {
    deadline = Now() + kPatienceSeconds;
    abandoned = false;
    hookError = nullptr;
    problem.clear();
  }

  // Lets an exception of the wait hook leave the operation.
  void Rethrow() {
    if (!hookError) return;
    std::exception_ptr error = hookError;
    hookError = nullptr;
    std::rethrow_exception(error);
  }

  // Called by the spooler library whenever a connection waited kLookSeconds for the spooler:
  // 1 waits on, 0 gives up. A wait given up leaves the spooler in the middle of a request: it is
  // not asked anything more in this pass, not even to cancel the pass's job, which never gets
  // its document's end and is given up by the spooler on its own.
  static int OnWait(http_t*, void* data) {
    Impl& m = *static_cast<Impl*>(data);
    if (!m.abandoned) {
      try {
        m.abandoned = !m.port.KeepWaiting() || Now() >= m.deadline;
      } catch (...) {
        m.hookError = std::current_exception();
        m.abandoned = true;
      }
    }
    if (m.abandoned) m.silent = true;
    return m.abandoned ? 0 : 1;
  }

  PrinterCondition NoAnswer() {
    problem = "The print spooler does not answer.";
    return PrinterCondition::kNotReady;
  }

  // The condition a failed request stands for, and its problem in words.
  PrinterCondition Failed(ipp_status_t status) {
    if (abandoned) return NoAnswer();
    switch (status) {
      case IPP_STATUS_ERROR_INTERNAL:  // no answer, or one cut short
        return NoAnswer();
      case IPP_STATUS_ERROR_NOT_FOUND:
        problem = "The printer " + Shown(dest) + " is not there any more.";
        return PrinterCondition::kNoDevice;
      case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        problem = "The print spooler is not taking jobs.";
        return PrinterCondition::kNoDevice;
      case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        problem = "The printer " + Shown(dest) + " does not accept jobs.";
        return PrinterCondition::kNotReady;
      case IPP_STATUS_ERROR_BUSY:
        problem = "The print spooler is busy.";
        return PrinterCondition::kNotReady;
      default:
        problem = "The print spooler refused the job.";
        return PrinterCondition::kOtherFailure;
    }
  }

  // A connection to the spooler the client configuration names (CUPS_SERVER, client.conf),
  // whose waits call OnWait. Null when there is none; then `failure` says why.
  Http Connect(PrinterCondition& failure) {
    int cancel = 0;
    int ms = std::max(1, static_cast<int>((deadline - Now()) * 1000));
    http_t* http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                                     cups.cupsEncryption(), 1, ms, &cancel);
    if (http == nullptr) {
      if (Now() >= deadline) {
        silent = true;
        failure = NoAnswer();
      } else {
        problem = "The print spooler is not running.";
        failure = PrinterCondition::kNoDevice;
      }
      return Http(nullptr, HttpClose{&cups});
    }
    cups.httpSetTimeout(http, kLookSeconds, OnWait, this);
    return Http(http, HttpClose{&cups});
  }

  Ipp Ask(http_t* http, ipp_t* request, const char* resource) {
    return Ipp(cups.cupsDoRequest(http, request, resource), IppDelete{&cups});
  }

  // Waits a moment between two tries, with the wait hook called as in any other wait.
  void Pause() {
    timespec moment{0, static_cast<long>(kLookSeconds * 1e9)};
    nanosleep(&moment, nullptr);
    OnWait(nullptr, this);
  }

  // Asks the spooler a question that may be asked again (make builds the request), on a
  // connection of its own, until it answers whole or the time is up. Null when it did not
  // answer; then `failure` says why. `status` is the answer's status.
  template <class Make>
  Ipp Inquire(Make make, PrinterCondition& failure, ipp_status_t& status) {
    for (;;) {
      Http http = Connect(failure);
      if (!http) return Ipp(nullptr, IppDelete{&cups});
      Ipp answer = Ask(http.get(), make(), "/");
      status = cups.cupsLastError();
      if (answer || status != IPP_STATUS_ERROR_INTERNAL || abandoned || Now() >= deadline) {
        if (!answer) failure = Failed(status);
        return answer;
      }
      Pause();
      if (abandoned) {
        failure = NoAnswer();
        return Ipp(nullptr, IppDelete{&cups});
      }
    }
  }

  void AddPrinterUri(ipp_t* request, const std::string& name) {
    char uri[1024];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost",
                          cups.ippPort(), "/printers/%s", name.c_str());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  }

  // The destination lp takes when it is not told one: LPDEST, PRINTER (unless it is "lp"), the
  // Default of the user's lpoptions, that of the system's, and otherwise none here: then the
  // spooler's default.
  std::optional<DestName> LocalDefault() {
    const char* env = std::getenv("LPDEST");
    if (env == nullptr || *env == '\0') {
      env = std::getenv("PRINTER");
      if (env != nullptr && std::string_view(env) == "lp") env = nullptr;
    }
    if (env != nullptr && *env != '\0') return ParseDestName(env);
    for (const std::string& file : LpoptionsFiles(true)) {
      std::optional<DestName> named = LpoptionsDefault(ReadWholeFile(file));
      if (named) return named;
    }
    return std::nullopt;
  }

  // The lpoptions files, the user's first or last.
  static std::vector<std::string> LpoptionsFiles(bool userFirst) {
    std::vector<std::string> files;
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
      const passwd* user = getpwuid(getuid());
      home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home != nullptr && *home != '\0') files.push_back(std::string(home) + "/.cups/lpoptions");
    std::string system = ServerRoot() + "/lpoptions";
    if (userFirst)
      files.push_back(system);
    else
      files.insert(files.begin(), system);
    return files;
  }

  // The spooler's default destination; nothing when it has none or did not say.
  std::optional<DestName> ServerDefault(PrinterCondition& failure) {
    ipp_status_t status = IPP_STATUS_OK;
    Ipp answer = Inquire(
        [&] {
          ipp_t* request = cups.ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
          const char* wanted = "printer-name";
          cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1,
                             nullptr, &wanted);
          return request;
        },
        failure, status);
    if (!answer) {
      if (status == IPP_STATUS_ERROR_NOT_FOUND) NoDefault(failure);
      return std::nullopt;
    }
    ipp_attribute_t* name = cups.ippFindAttribute(answer.get(), "printer-name", IPP_TAG_NAME);
    if (status <= IPP_STATUS_OK_CONFLICTING && name != nullptr)
      return DestName{cups.ippGetString(name, 0, nullptr), ""};
    if (status == IPP_STATUS_ERROR_NOT_FOUND || status <= IPP_STATUS_OK_CONFLICTING) {
      NoDefault(failure);
    } else {
      problem = "The print spooler does not say which printer to use.";
      failure = PrinterCondition::kOtherFailure;
    }
    return std::nullopt;
  }

  void NoDefault(PrinterCondition& failure) {
    problem = "No printer has been chosen as the default.";
    failure = PrinterCondition::kNoDevice;
  }

  // Asks for the state of the queue `name`. kReady when it answered; otherwise the failure.
  PrinterCondition Query(const std::string& name, Report& report) {
    PrinterCondition failure = PrinterCondition::kOtherFailure;
    ipp_status_t status = IPP_STATUS_OK;
    Ipp answer = Inquire(
        [&] {
          ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
          AddPrinterUri(request, name);
          static const char* const kWanted[] = {"printer-state", "printer-state-reasons",
                                                "printer-is-accepting-jobs", "media-col-default"};
          cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                             static_cast<int>(std::size(kWanted)), nullptr, kWanted);
          return request;
        },
        failure, status);
    if (!answer) return failure;
    if (status > IPP_STATUS_OK_CONFLICTING) {
      if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        problem = "There is no printer called " + Shown(name) + ".";
        return PrinterCondition::kNoDevice;
      }
      return Failed(status);
    }
    ipp_attribute_t* state = cups.ippFindAttribute(answer.get(), "printer-state", IPP_TAG_ENUM);
    ipp_attribute_t* accepting =
        cups.ippFindAttribute(answer.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    std::string reasons;
    if (ipp_attribute_t* r =
            cups.ippFindAttribute(answer.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
      for (int i = 0; i < cups.ippGetCount(r); ++i) {
        if (i > 0) reasons += ",";
        reasons += cups.ippGetString(r, i, nullptr);
      }
    }
    std::string stateText = state ? std::to_string(cups.ippGetInteger(state, 0)) : "3";
    std::string acceptingText = !accepting || cups.ippGetBoolean(accepting, 0) ? "true" : "false";
    report.condition = ConditionOf(stateText, acceptingText, reasons);
    report.errorReasons = ErrorReasons(reasons);
    report.accepting = acceptingText == "true";
    report.stopped = stateText == "5";
    report.sheet = DefaultSheet(answer.get());
    return PrinterCondition::kReady;
  }

  // The medium media-col-default describes, with its margins.
  std::optional<Sheet> DefaultSheet(ipp_t* answer) {
    ipp_attribute_t* media =
        cups.ippFindAttribute(answer, "media-col-default", IPP_TAG_BEGIN_COLLECTION);
    ipp_t* col = media ? cups.ippGetCollection(media, 0) : nullptr;
    if (col == nullptr) return std::nullopt;
    auto number = [&](ipp_t* in, const char* name) -> std::optional<int> {
      ipp_attribute_t* a = cups.ippFindAttribute(in, name, IPP_TAG_INTEGER);
      if (a == nullptr) return std::nullopt;
      return cups.ippGetInteger(a, 0);
    };
    ipp_attribute_t* size = cups.ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION);
    ipp_t* dims = size ? cups.ippGetCollection(size, 0) : nullptr;
    std::optional<int> x = dims ? number(dims, "x-dimension") : std::nullopt;
    std::optional<int> y = dims ? number(dims, "y-dimension") : std::nullopt;
    if (!x || !y) return std::nullopt;
    Sheet sheet;
    sheet.width = Points(*x);
    sheet.length = Points(*y);
    sheet.left = Points(number(col, "media-left-margin").value_or(0));
    sheet.right = Points(number(col, "media-right-margin").value_or(0));
    sheet.top = Points(number(col, "media-top-margin").value_or(0));
    sheet.bottom = Points(number(col, "media-bottom-margin").value_or(0));
    return sheet;
  }

  // The medium the job prints on: the one its options ask for (media, PageSize or PageRegion,
  // as lp passes them), with the margins of the default one; otherwise the default medium.
  Sheet SheetFor(const Report& report, const Options& options) {
    Sheet sheet = report.sheet.value_or(Sheet{612, 792, 18, 18, 36, 36});
    for (const char* option : {"media", "PageSize", "PageRegion"}) {
      const char* value = options.Get(option);
      if (value == nullptr) continue;
      std::string_view list = value;
      std::optional<Sheet> chosen;
      ForEachKeyword(list, [&](std::string_view keyword) {
        if (chosen) return;
        std::string name(keyword);
        pwg_media_t* media = cups.pwgMediaForPWG(name.c_str());
        if (media == nullptr) media = cups.pwgMediaForLegacy(name.c_str());
        if (media == nullptr) media = cups.pwgMediaForPPD(name.c_str());
        if (media == nullptr) return;
        chosen = sheet;
        chosen->width = Points(media->width);
        chosen->length = Points(media->length);
      });
      if (chosen) return *chosen;
    }
    return sheet;
  }

  // What the queue `name` does with text, from its driver description: none for a queue
  // without one. Nothing when the spooler did not say; then `failure` says why.
  std::optional<Formatting> FormattingFor(const std::string& name, PrinterCondition& failure) {
    std::string resource = "/printers/" + PathSegment(name) + ".ppd";
    for (;;) {
      Http http = Connect(failure);
      if (!http) return std::nullopt;
      cups.httpClearFields(http.get());
      http_status_t status = HTTP_STATUS_ERROR;
      if (cups.httpGet(http.get(), resource.c_str()) == 0) {
        do {
          status = cups.httpUpdate(http.get());
        } while (status == HTTP_STATUS_CONTINUE);
      }
      if (status == HTTP_STATUS_NOT_FOUND) return Formatting{};
      if (status == HTTP_STATUS_OK) {
        std::string description;
        char buffer[16384];
        ssize_t got = 0;
        while ((got = cups.httpRead2(http.get(), buffer, sizeof(buffer))) > 0 &&
               description.size() < kLargestDriverDescription)
          description.append(buffer, static_cast<size_t>(got));
        if (got >= 0) return FormattingOf(description);
      } else if (status != HTTP_STATUS_ERROR) {
        // A spooler that does not show the description: the bytes go as they are.
        return Formatting{};
      }
      // No answer, or one cut short: ask again while there is time.
      if (!abandoned && Now() < deadline) Pause();
      if (abandoned || Now() >= deadline) {
        failure = NoAnswer();
        return std::nullopt;
      }
    }
  }

  // Why a pass was refused, when the paper screen does not say it.
  void ExplainRefusal(const Report& report, PrinterCondition condition, const std::string& name) {
    if (condition != PrinterCondition::kNotReady) return;
    if (!report.accepting)
      problem = "The printer " + Shown(name) + " does not accept jobs.";
    else if (report.stopped)
      problem = "The printer " + Shown(name) + " has been stopped.";
  }

  // Starts the pass's job on the default destination, if it is ready for one.
  PrinterCondition StartJob() {
    silent = false;
    if (!Load()) return PrinterCondition::kNoDevice;
    PrinterCondition failure = PrinterCondition::kOtherFailure;
    std::optional<DestName> chosen = LocalDefault();
    if (!chosen) chosen = ServerDefault(failure);
    if (!chosen) return failure;
    dest = chosen->name;
    Report report;
    PrinterCondition answered = Query(chosen->name, report);
    if (answered != PrinterCondition::kReady) return answered;
    PrinterCondition condition =
        memory.Judge(report.condition, report.errorReasons, report.accepting, Look::kPassStart);
    if (condition != PrinterCondition::kReady) {
      ExplainRefusal(report, condition, chosen->name);
      return condition;
    }

    // The destination's options from lpoptions (those of an instance among them) go with the
    // job, as they do for lp; then what the queue's formatter needs.
    Options options(cups);
    for (const std::string& file : LpoptionsFiles(false)) {
      std::optional<std::string> found = LpoptionsFor(ReadWholeFile(file), *chosen);
      if (found) options.Parse(*found);
    }
    std::optional<Formatting> formatting = FormattingFor(chosen->name, failure);
    if (!formatting) return failure;
    Formatter kind = formatting->formatter;
    Http http = Connect(failure);
    if (!http) return failure;
    text = PrintoutText();
    if (kind == Formatter::kPages) {
      for (const auto& [name, value] : TextPageOptions(TextPageFor(SheetFor(report, options))))
        options.Set(name, value);
      options.Set("wrap", "false");
      options.Set("columns", "1");
      options.Set("prettyprint", "false");
    } else if (kind == Formatter::kLines) {
      // The printer prints what its character set holds; the rest stands in plain ASCII.
      const char* encoding = options.Get("PrinterEncoding");
      text = PrintoutText(
          PrintoutText::GlyphsFor(encoding != nullptr ? encoding : formatting->encoding));
      for (const char* margin : {"page-left", "page-right", "page-top", "page-bottom"})
        options.Set(margin, "0");
      options.Set("page-height", std::to_string(kSheetLines));
      options.Set("page-width", std::to_string(kSheetColumns));
      options.Set("OverlongLines", "Truncate");
      options.Set("Pagination", "True");
    }

    int id = cups.cupsCreateJob(http.get(), chosen->name.c_str(), title.c_str(), options.count(),
                                options.get());
    if (id <= 0) return Failed(cups.cupsLastError());
    const char* format = kind == Formatter::kNone ? CUPS_FORMAT_TEXT : kUtf8Text;
    if (cups.cupsStartDocument(http.get(), chosen->name.c_str(), id, title.c_str(), format, 1) !=
        HTTP_STATUS_CONTINUE) {
      PrinterCondition started = Failed(cups.cupsLastError());
      jobId = id;
      Cancel();
      return started;
    }
    job = std::move(http);
    jobId = id;
    formatter = kind;
    documentOpen = true;
    linesSinceCheck = 0;
    previous = 0;
    return PrinterCondition::kReady;
  }

  // The condition of the destination of the open job, or of the default destination.
  PrinterCondition Check(Look look) {
    if (!Load()) return PrinterCondition::kNoDevice;
    PrinterCondition failure = PrinterCondition::kOtherFailure;
    std::string name = dest;
    if (jobId == 0) {
      std::optional<DestName> chosen = LocalDefault();
      if (!chosen) chosen = ServerDefault(failure);
      if (!chosen) return failure;
      name = chosen->name;
    }
    Report report;
    PrinterCondition answered = Query(name, report);
    if (answered != PrinterCondition::kReady) return answered;
    PrinterCondition condition =
        memory.Judge(report.condition, report.errorReasons, report.accepting, look);
    ExplainRefusal(report, condition, name);
    return condition;
  }

  // Writes the gathered bytes to the job's document.
  PrinterCondition Flush() {
    if (pending.empty()) return PrinterCondition::kReady;
    if (!documentOpen) return PrinterCondition::kOtherFailure;
    http_status_t status = cups.cupsWriteRequestData(job.get(), pending.data(), pending.size());
    pending.clear();
    if (status == HTTP_STATUS_CONTINUE) return PrinterCondition::kReady;
    documentOpen = false;
    if (abandoned) return NoAnswer();
    // The spooler stopped taking the document: ask it why.
    PrinterCondition condition = Check(Look::kDuringPass);
    if (condition != PrinterCondition::kReady) return condition;
    problem = "The print spooler stopped taking the document.";
    return PrinterCondition::kOtherFailure;
  }

  PrinterCondition Add(std::string_view bytes) {
    if (jobId == 0) {
      PrinterCondition condition = StartJob();
      if (condition != PrinterCondition::kReady) return condition;
    } else if (silent) {
      return NoAnswer();
    } else if (linesSinceCheck >= kLinesBetweenChecks) {
      PrinterCondition condition = Flush();
      if (condition == PrinterCondition::kReady) condition = Check(Look::kDuringPass);
      if (condition != PrinterCondition::kReady) return condition;
      linesSinceCheck = 0;
    }
    if (!documentOpen) return PrinterCondition::kOtherFailure;
    for (char c : bytes) {
      if (c == '\n' && previous == '\r') ++linesSinceCheck;
      previous = c;
    }
    if (formatter == Formatter::kNone)
      pending.append(bytes);
    else
      text.Add(bytes, pending);
    if (pending.size() >= kFlushBytes) return Flush();
    return PrinterCondition::kReady;
  }

  // Hands the job on: the rest of the document, then its end.
  PrinterCondition Finish() {
    if (jobId == 0) return PrinterCondition::kReady;
    if (formatter != Formatter::kNone) text.Finish(pending);
    PrinterCondition condition = silent ? NoAnswer() : Flush();
    if (condition == PrinterCondition::kReady && documentOpen) {
      ipp_status_t status = cups.cupsFinishDocument(job.get(), dest.c_str());
      if (status > IPP_STATUS_OK_CONFLICTING) condition = Failed(status);
    }
    if (condition == PrinterCondition::kReady)
      Close();
    else
      Cancel();
    return condition;
  }

  // Drops the open job: the spooler cancels it, so that nothing of it is printed. After a wait
  // was given up the spooler is not asked (see OnWait).
  void Cancel() {
    if (jobId != 0 && !silent && loaded) {
      std::string problemBefore = problem;
      PrinterCondition failure = PrinterCondition::kOtherFailure;
      Http http = Connect(failure);
      if (http) cups.cupsCancelJob2(http.get(), dest.c_str(), jobId, 0);
      problem = problemBefore;
    }
    Close();
  }

  void Close() {
    job.reset();
    jobId = 0;
    documentOpen = false;
    silent = false;
    formatter = Formatter::kNone;
    text = PrintoutText();
    pending.clear();
    linesSinceCheck = 0;
    previous = 0;
  }
};

SpoolerPrinter::SpoolerPrinter(std::string library)
    : impl_(std::make_unique<Impl>(*this, std::move(library))) {}

SpoolerPrinter::~SpoolerPrinter() {
  SetWaitHook(nullptr);
  Impl& m = *impl_;
  m.Begin();
  QuietPipe quiet;
  m.Cancel();
}

void SpoolerPrinter::StartPass(std::string_view title) {
  impl_->title = title.empty() ? std::string(kUntitled) : std::string(title);
}

PrinterCondition SpoolerPrinter::Send(std::string_view bytes) {
  Impl& m = *impl_;
  m.Begin();
  PrinterCondition condition;
  {
    QuietPipe quiet;
    condition = m.Add(bytes);
  }
  m.Rethrow();
  return condition;
}

void SpoolerPrinter::EndSheet() {
  Impl& m = *impl_;
  if (m.jobId != 0 && m.formatter != Formatter::kNone) m.text.EndSheet(m.pending);
}

PrinterCondition SpoolerPrinter::Status() {
  Impl& m = *impl_;
  m.Begin();
  PrinterCondition condition;
  {
    QuietPipe quiet;
    condition = m.Check(Impl::Look::kQuery);
  }
  m.Rethrow();
  return condition;
}

PrinterCondition SpoolerPrinter::EndPass() {
  Impl& m = *impl_;
  m.Begin();
  PrinterCondition condition;
  {
    QuietPipe quiet;
    condition = m.Finish();
  }
  m.Rethrow();
  return condition;
}

void SpoolerPrinter::CancelPass() {
  Impl& m = *impl_;
  std::string problem = m.problem;  // the reason the pass was broken off stays the one to tell
  m.Begin();
  {
    QuietPipe quiet;
    m.Cancel();
  }
  m.problem = problem;
  m.Rethrow();
}

std::string SpoolerPrinter::Problem() const {
  return impl_->problem;
}

#else  // no spooler library: there is no printer

struct SpoolerPrinter::Impl {};

SpoolerPrinter::SpoolerPrinter(std::string) : impl_(std::make_unique<Impl>()) {}
SpoolerPrinter::~SpoolerPrinter() = default;
void SpoolerPrinter::StartPass(std::string_view) {}
PrinterCondition SpoolerPrinter::Send(std::string_view) {
  return PrinterCondition::kNoDevice;
}
void SpoolerPrinter::EndSheet() {}
PrinterCondition SpoolerPrinter::Status() {
  return PrinterCondition::kNoDevice;
}
PrinterCondition SpoolerPrinter::EndPass() {
  return PrinterCondition::kReady;
}
void SpoolerPrinter::CancelPass() {}
std::string SpoolerPrinter::Problem() const {
  return "The print spooler is not installed.";
}

#endif

}  // namespace manual::host
