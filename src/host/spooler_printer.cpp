#include "host/spooler_printer.h"

#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "host/spool_job.h"
#include "platform/driver_description.h"
#include "platform/spool_destination.h"
#include "platform/text_page.h"

#ifdef MANUAL_HAVE_CUPS
#include <pwd.h>
#include <unistd.h>

#include "host/cups_library.h"
#include "host/spooler_connection.h"
#endif

namespace manual::host {

SpoolerPrinter::SpoolerPrinter() : SpoolerPrinter(kSpoolerLibrary) {}

#ifdef MANUAL_HAVE_CUPS

namespace {

using platform::DestName;
using platform::Formatter;
using platform::Formatting;
using platform::QueueState;
using platform::Sheet;

constexpr size_t kLargestDriverDescription = 8 << 20;
constexpr const char* kUntitled = "manual";
constexpr const char* kUtf8Text = "text/plain;charset=utf-8";
constexpr const char* kNotInstalled = "The print spooler is not installed.";

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The environment and the lpoptions files the destination is chosen from: the user's in
// ~/.cups, the system's in the spooler's configuration folder (CUPS_SERVERROOT or /etc/cups),
// as the spooler library finds them.
platform::DestinationSources Sources() {
  platform::DestinationSources sources;
  sources.lpdest = Environment("LPDEST");
  sources.printer = Environment("PRINTER");
  std::string home = Environment("HOME");
  if (home.empty()) {
    const passwd* user = getpwuid(getuid());
    if (user != nullptr && user->pw_dir != nullptr) home = user->pw_dir;
  }
  if (!home.empty()) sources.userFile = ReadWholeFile(home + "/.cups/lpoptions");
  std::string root = Environment("CUPS_SERVERROOT");
  sources.systemFile = ReadWholeFile((root.empty() ? "/etc/cups" : root) + "/lpoptions");
  return sources;
}

// A name as it stands in the path of a request.
std::string PathSegment(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      encoded.push_back(static_cast<char>(c));
    } else {
      encoded.push_back('%');
      encoded.push_back(kHex[c >> 4]);
      encoded.push_back(kHex[c & 15]);
    }
  }
  return encoded;
}

// Hundredths of a millimetre in points.
double Points(int hundredthsOfMm) {
  return hundredthsOfMm * 72.0 / 2540.0;
}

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
  void Remove(const char* name) { count_ = cups_.cupsRemoveOption(name, count_, &options_); }
  const char* Get(const char* name) const { return cups_.cupsGetOption(name, count_, options_); }
  int count() const { return count_; }
  cups_option_t* get() const { return options_; }

 private:
  const Cups& cups_;
  int count_ = 0;
  cups_option_t* options_ = nullptr;
};

// The spooler reached through its client library.
class CupsClient : public SpoolClient {
 public:
  CupsClient(const Cups& cups, SpoolerConnection& connection) : cups_(cups), c_(connection) {}

  SpoolAnswer Look(DestinationLook& look) override {
    if (look.name.empty()) {
      platform::DestinationSources sources = Sources();
      std::optional<DestName> chosen = platform::ChooseDestination(sources);
      if (!chosen) {
        SpoolAnswer failure;
        chosen = ServerDefault(failure);
        if (!chosen) return failure;
      }
      look.name = chosen->name;
      instance_ = chosen->instance;
    }
    ipp_status_t status = IPP_STATUS_OK;
    SpoolAnswer failure;
    Ipp answer = c_.Inquire(
        [&] {
          ipp_t* request = cups_.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
          AddPrinterUri(request, look.name);
          static const char* const kWanted[] = {"printer-state", "printer-state-reasons",
                                                "printer-is-accepting-jobs", "media-col-default",
                                                "member-names"};
          cups_.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                              static_cast<int>(std::size(kWanted)), nullptr, kWanted);
          return request;
        },
        status, failure);
    if (!answer) return failure;
    if (status > IPP_STATUS_OK_CONFLICTING) {
      if (status == IPP_STATUS_ERROR_NOT_FOUND)
        return {PrinterCondition::kNoDevice,
                "There is no printer called " + Shown(look.name) + "."};
      return c_.Failed(status, look.name);
    }
    ipp_t* a = answer.get();
    look.report = platform::DestinationReport{};
    if (ipp_attribute_t* state = cups_.ippFindAttribute(a, "printer-state", IPP_TAG_ENUM))
      look.report.state = static_cast<QueueState>(cups_.ippGetInteger(state, 0));
    if (ipp_attribute_t* accepting =
            cups_.ippFindAttribute(a, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
      look.report.accepting = cups_.ippGetBoolean(accepting, 0) != 0;
    if (ipp_attribute_t* r = cups_.ippFindAttribute(a, "printer-state-reasons", IPP_TAG_KEYWORD))
      for (int i = 0; i < cups_.ippGetCount(r); ++i)
        look.report.reasons.emplace_back(cups_.ippGetString(r, i, nullptr));
    lookedAt_ = look.name;
    sheet_ = DefaultSheet(a);
    member_.clear();
    if (ipp_attribute_t* members = cups_.ippFindAttribute(a, "member-names", IPP_TAG_NAME))
      if (cups_.ippGetCount(members) > 0) member_ = cups_.ippGetString(members, 0, nullptr);
    return {};
  }

  SpoolAnswer Open(const DestinationLook& look, const std::string& title, Formatting& formatting,
                   int& jobId) override {
    jobId = 0;
    // A class has no driver and no medium of its own: its first member's stand for it.
    std::string printer = look.name;
    std::optional<Sheet> sheet = lookedAt_ == look.name ? sheet_ : std::nullopt;
    if (lookedAt_ == look.name && !member_.empty()) {
      printer = member_;
      DestinationLook member{member_, {}};
      std::optional<Sheet> classSheet = sheet;
      std::string classMember = member_;
      SpoolAnswer asked = Look(member);
      if (!asked.Ok()) return asked;
      if (classSheet) sheet_ = classSheet;
      sheet = sheet_;
      lookedAt_ = look.name;
      member_ = classMember;
    }
    // The destination's saved options (those of an instance among them) go with the job, as
    // they do for lp; then what the queue's formatter needs.
    Options options(cups_);
    options.Parse(platform::SavedOptions(Sources(), DestName{look.name, instance_}));
    SpoolAnswer failure;
    std::optional<Formatting> found = FormattingFor(printer, failure);
    if (!found) return failure;
    formatting = *found;
    if (formatting.formatter == Formatter::kPages) {
      for (const auto& [name, value] :
           platform::TextPageOptions(platform::TextPageFor(SheetFor(sheet, options))))
        options.Set(name, value);
      // The page is laid out upright; a saved or default landscape would turn it over two sheets.
      options.Remove("landscape");
      options.Set("wrap", "false");
      options.Set("columns", "1");
      options.Set("prettyprint", "false");
    } else if (formatting.formatter == Formatter::kLines) {
      // The printer prints what its character set holds; the rest stands in plain ASCII.
      if (const char* encoding = options.Get("PrinterEncoding")) formatting.encoding = encoding;
      for (const char* margin : {"page-left", "page-right", "page-top", "page-bottom"})
        options.Set(margin, "0");
      options.Set("page-height", std::to_string(platform::kSheetLines));
      options.Set("page-width", std::to_string(platform::kSheetColumns));
      options.Set("OverlongLines", "Truncate");
      options.Set("Pagination", "True");
    }

    // The job is held until its document is whole and the port lets it go (Finish): a document
    // that reached the spooler whole while the port had given up waiting for its answer must
    // not print when the pass was broken off. A hold the user saved is left as it is.
    holding_ = options.Get("job-hold-until") == nullptr;
    if (holding_) options.Set("job-hold-until", "indefinite");

    Http http = c_.Connect(failure);
    if (!http) return failure;
    const char* name = title.empty() ? kUntitled : title.c_str();
    int id = 0;
    {
      QuietPipe quiet;
      id = cups_.cupsCreateJob(http.get(), look.name.c_str(), name, options.count(), options.get());
    }
    if (id <= 0) return c_.Failed(cups_.cupsLastError(), look.name);
    jobId = id;
    const char* format = formatting.formatter == Formatter::kNone ? CUPS_FORMAT_TEXT : kUtf8Text;
    http_status_t started;
    {
      QuietPipe quiet;
      started = cups_.cupsStartDocument(http.get(), look.name.c_str(), id, name, format, 1);
    }
    if (started != HTTP_STATUS_CONTINUE) return c_.Failed(cups_.cupsLastError(), look.name);
    document_ = std::move(http);
    documentDest_ = look.name;
    documentJob_ = id;
    return {};
  }

  SpoolAnswer Write(std::string_view bytes) override {
    if (!document_) return {PrinterCondition::kOtherFailure, ""};
    http_status_t status;
    {
      QuietPipe quiet;
      status = cups_.cupsWriteRequestData(document_.get(), bytes.data(), bytes.size());
    }
    if (status == HTTP_STATUS_CONTINUE) return {};
    Drop();
    if (c_.GaveUp()) return c_.NoAnswer();
    return {PrinterCondition::kOtherFailure, ""};
  }

  SpoolAnswer Finish() override {
    if (!document_) return {PrinterCondition::kOtherFailure, ""};
    ipp_status_t status;
    {
      QuietPipe quiet;
      status = cups_.cupsFinishDocument(document_.get(), documentDest_.c_str());
    }
    Drop();
    if (status > IPP_STATUS_OK_CONFLICTING) return c_.Failed(status, documentDest_);
    return holding_ ? Release() : SpoolAnswer{};
  }

  bool Cancel(const std::string& dest, int jobId) override {
    SpoolerConnection::Budget operation = c_.Save();
    c_.Begin(SpoolerPrinter::kCancelSeconds, false);
    SpoolAnswer failure;
    Http http = c_.Connect(failure);
    ipp_status_t status = IPP_STATUS_ERROR_INTERNAL;
    if (http) {
      QuietPipe quiet;
      status = cups_.cupsCancelJob2(http.get(), dest.c_str(), jobId, 0);
      if (c_.GaveUp()) {
        // The request went out but the spooler did not answer in time. A spooler that reads a
        // request from a connection its client has closed drops it, so the connection stays
        // open: a spooler that was only slow still finds the cancel there and carries it out.
        lingering_.push_back(std::move(http));
        if (lingering_.size() > kLingering) lingering_.pop_front();
      }
      http.reset();
    }
    c_.Restore(operation);
    // A job that is over already (printed, cancelled or gone) needs no more cancelling.
    return status <= IPP_STATUS_OK_CONFLICTING || status == IPP_STATUS_ERROR_NOT_POSSIBLE ||
           status == IPP_STATUS_ERROR_NOT_FOUND;
  }

  void Drop() override {
    QuietPipe quiet;
    document_.reset();
  }

  bool GaveUp() const override { return c_.GaveUp(); }
  double Now() const override { return SpoolerConnection::Now(); }

 private:
  static std::string Shown(const std::string& name) {
    constexpr size_t kLongest = 24;
    return name.size() <= kLongest ? name : name.substr(0, kLongest - 3) + "...";
  }

  void AddPrinterUri(ipp_t* request, const std::string& name) {
    cups_.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                       c_.PrinterUri(name).c_str());
  }

  // Lets the held job of the document just finished go to the printer.
  SpoolAnswer Release() {
    ipp_status_t status = IPP_STATUS_OK;
    SpoolAnswer failure;
    Ipp answer = c_.Inquire(
        [&] {
          ipp_t* request = cups_.ippNewRequest(IPP_OP_RELEASE_JOB);
          AddPrinterUri(request, documentDest_);
          cups_.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", documentJob_);
          cups_.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name",
                             nullptr, cups_.cupsUser());
          return request;
        },
        status, failure);
    if (!answer) return failure;
    // Released already (an answer that was asked for again): nothing more to do.
    if (status <= IPP_STATUS_OK_CONFLICTING || status == IPP_STATUS_ERROR_NOT_POSSIBLE) return {};
    return c_.Failed(status, documentDest_);
  }

  // The spooler's default destination; nothing when it has none or did not say.
  std::optional<DestName> ServerDefault(SpoolAnswer& failure) {
    ipp_status_t status = IPP_STATUS_OK;
    Ipp answer = c_.Inquire(
        [&] {
          ipp_t* request = cups_.ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
          const char* wanted = "printer-name";
          cups_.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                              1, nullptr, &wanted);
          return request;
        },
        status, failure);
    SpoolAnswer noDefault{PrinterCondition::kNoDevice,
                          "No printer has been chosen as the default."};
    if (!answer) {
      if (status == IPP_STATUS_ERROR_NOT_FOUND) failure = noDefault;
      return std::nullopt;
    }
    ipp_attribute_t* name = cups_.ippFindAttribute(answer.get(), "printer-name", IPP_TAG_NAME);
    if (status <= IPP_STATUS_OK_CONFLICTING && name != nullptr)
      return DestName{cups_.ippGetString(name, 0, nullptr), ""};
    if (status == IPP_STATUS_ERROR_NOT_FOUND || status <= IPP_STATUS_OK_CONFLICTING)
      failure = noDefault;
    else
      failure = {PrinterCondition::kOtherFailure,
                 "The print spooler does not say which printer to use."};
    return std::nullopt;
  }

  // The medium media-col-default describes, with its margins.
  std::optional<Sheet> DefaultSheet(ipp_t* answer) {
    ipp_attribute_t* media =
        cups_.ippFindAttribute(answer, "media-col-default", IPP_TAG_BEGIN_COLLECTION);
    ipp_t* col = media ? cups_.ippGetCollection(media, 0) : nullptr;
    if (col == nullptr) return std::nullopt;
    auto number = [&](ipp_t* in, const char* name) -> std::optional<int> {
      ipp_attribute_t* a = cups_.ippFindAttribute(in, name, IPP_TAG_INTEGER);
      if (a == nullptr) return std::nullopt;
      return cups_.ippGetInteger(a, 0);
    };
    ipp_attribute_t* size = cups_.ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION);
    ipp_t* dims = size ? cups_.ippGetCollection(size, 0) : nullptr;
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
  Sheet SheetFor(const std::optional<Sheet>& given, const Options& options) {
    Sheet sheet = given.value_or(Sheet{612, 792, 18, 18, 36, 36});
    for (const char* option : {"media", "PageSize", "PageRegion"}) {
      const char* value = options.Get(option);
      if (value == nullptr) continue;
      std::string list = value;
      size_t start = 0;
      while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string keyword = list.substr(start, end - start);
        start = end + 1;
        pwg_media_t* media = cups_.pwgMediaForPWG(keyword.c_str());
        if (media == nullptr) media = cups_.pwgMediaForLegacy(keyword.c_str());
        if (media == nullptr) media = cups_.pwgMediaForPPD(keyword.c_str());
        if (media == nullptr) continue;
        sheet.width = Points(media->width);
        sheet.length = Points(media->length);
        return sheet;
      }
    }
    return sheet;
  }

  // What the queue `name` does with text, from its driver description: none for a queue
  // without one. Nothing when the spooler did not say; then `failure` says why. Asked on the
  // question connection, like the questions about the destination.
  std::optional<Formatting> FormattingFor(const std::string& name, SpoolAnswer& failure) {
    std::string resource = "/printers/" + PathSegment(name) + ".ppd";
    for (;;) {
      http_t* http = c_.Questions(failure);
      if (http == nullptr) return std::nullopt;
      http_status_t status = HTTP_STATUS_ERROR;
      std::string description;
      ssize_t got = -1;
      {
        QuietPipe quiet;
        cups_.httpClearFields(http);
        if (cups_.httpGet(http, resource.c_str()) == 0) {
          do {
            status = cups_.httpUpdate(http);
          } while (status == HTTP_STATUS_CONTINUE);
        }
        if (status == HTTP_STATUS_OK) {
          char buffer[16384];
          while ((got = cups_.httpRead2(http, buffer, sizeof(buffer))) > 0 &&
                 description.size() < kLargestDriverDescription)
            description.append(buffer, static_cast<size_t>(got));
        } else if (status != HTTP_STATUS_ERROR) {
          // The answer's body is not wanted; the connection is not reused after it.
          c_.ForgetQuestions();
        }
      }
      if (status == HTTP_STATUS_OK && got == 0) return platform::FormattingOf(description);
      // A spooler that does not show the description: the bytes go as they are.
      if (status != HTTP_STATUS_OK && status != HTTP_STATUS_ERROR) return Formatting{};
      // No answer, or one cut short (or too long to read whole): ask again while there is time.
      c_.ForgetQuestions();
      if (c_.TimeLeft()) c_.Pause();
      if (!c_.TimeLeft()) {
        failure = c_.NoAnswer();
        return std::nullopt;
      }
    }
  }

  const Cups& cups_;
  SpoolerConnection& c_;
  std::string instance_;  // of the destination chosen last
  // What the last look found out about the destination lookedAt_.
  std::string lookedAt_;
  std::optional<Sheet> sheet_;
  std::string member_;  // a class's first member
  Http document_{nullptr, HttpClose{&cups_}};
  std::string documentDest_;
  int documentJob_ = 0;
  bool holding_ = false;  // the job waits for Release
  // Connections that carry a cancel the spooler has not answered yet; the oldest is let go
  // when there are more than kLingering.
  static constexpr size_t kLingering = 8;
  std::deque<Http> lingering_;
};

}  // namespace

struct SpoolerPrinter::Impl {
  explicit Impl(SpoolerPrinter& owner, std::string name) : port(owner), library(std::move(name)) {}

  SpoolerPrinter& port;
  std::string library;
  bool tried = false;
  bool loaded = false;
  Cups cups;
  std::unique_ptr<SpoolerConnection> connection;
  std::unique_ptr<CupsClient> client;
  std::unique_ptr<SpoolJob> job;
  std::string title = kUntitled;
  std::string problem;

  // Loads the spooler library the first time the port is used; false when it cannot be loaded,
  // which leaves the port without a printer.
  bool Load() {
    if (!tried) {
      tried = true;
      loaded = LoadCups(library, &cups);
      if (loaded) {
        connection = std::make_unique<SpoolerConnection>(cups, [this] { return port.Heed(); });
        client = std::make_unique<CupsClient>(cups, *connection);
        job = std::make_unique<SpoolJob>(*client);
      }
    }
    if (!loaded) problem = kNotInstalled;
    return loaded;
  }

  // Runs one operation of the port on the job: within kPatienceSeconds, the problem it leaves
  // kept for Problem, and an exception of the wait hook passed on.
  template <class F>
  auto Run(F f) {
    problem.clear();
    connection->Begin(kPatienceSeconds);
    job->BeginOperation();
    auto result = f(*job);
    problem = job->Problem();
    connection->Rethrow();
    return result;
  }
};

bool SpoolerPrinter::Heed() {
  return KeepWaiting();
}

SpoolerPrinter::SpoolerPrinter(std::string library)
    : impl_(std::make_unique<Impl>(*this, std::move(library))) {}

SpoolerPrinter::~SpoolerPrinter() {
  SetWaitHook(nullptr);
  Impl& m = *impl_;
  if (m.loaded) {
    m.connection->Begin(kPatienceSeconds);
    m.job.reset();  // cancels what is still open or could not be cancelled before
  }
}

void SpoolerPrinter::StartPass(std::string_view title) {
  impl_->title = title.empty() ? std::string(kUntitled) : std::string(title);
  if (impl_->job) impl_->job->SetTitle(impl_->title);
}

PrinterCondition SpoolerPrinter::Send(std::string_view bytes) {
  Impl& m = *impl_;
  if (!m.Load()) return PrinterCondition::kNoDevice;
  m.job->SetTitle(m.title);
  m.job->SetTextEncoding(PassTextEncoding());
  return m.Run([&](SpoolJob& job) { return job.Send(bytes); });
}

void SpoolerPrinter::EndSheet() {
  if (impl_->job) impl_->job->EndSheet();
}

PrinterCondition SpoolerPrinter::Status() {
  Impl& m = *impl_;
  if (!m.Load()) return PrinterCondition::kNoDevice;
  return m.Run([](SpoolJob& job) { return job.Status(); });
}

PrinterCondition SpoolerPrinter::EndPass() {
  Impl& m = *impl_;
  if (!m.loaded) return PrinterCondition::kReady;
  return m.Run([](SpoolJob& job) { return job.End(); });
}

void SpoolerPrinter::CancelPass() {
  Impl& m = *impl_;
  if (!m.loaded) return;
  std::string problem = m.problem;  // the reason the pass was broken off stays the one to tell
  m.Run([](SpoolJob& job) {
    job.Cancel();
    return 0;
  });
  m.problem = problem;
}

std::string SpoolerPrinter::Problem() const {
  return impl_->problem;
}

#else  // no spooler library: there is no printer

struct SpoolerPrinter::Impl {};

bool SpoolerPrinter::Heed() {
  return KeepWaiting();
}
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
