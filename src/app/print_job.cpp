#include "app/print_job.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/message_screen.h"
#include "app/program.h"
#include "console/console.h"
#include "console/errors.h"
#include "console/printer.h"
#include "platform/document_text.h"
#include "platform/text_page.h"

namespace manual::app {

using console::Console;
using console::ErrorNumber;
using console::Str;

namespace {

constexpr const char* kStatusParts[3] = {
    " (v 1.00) QUIBBLEDOR    ",
    "-- PUSH   'Q'  TO EXIT PRINT --   ",
    "PRINTING DOCUMENT     ",
};

constexpr const char* kPaperLines[2] = {
    "THE PRINTER IS OUT OF PAPER OR YOU TURNED IT ",
    "OFF! -- ADJUST THE PROBLEM THEN HIT A KEY    ",
};

constexpr const char* kMissingLines[2] = {
    "must be available in this directory.  Please copy  ",
    "this file to this directory and reattempt.         ",
};

constexpr const char* kNothing = "Nothing was printed.";

constexpr int kChannel = 1;
// The widest message line: from column 12 to the end of the row.
constexpr int kMessageWidth = 69;

// Resume points of the job's protected section.
enum ResumePoint { kReadFile, kPrintRestart };

// PrintLines: slot n holds line n of the file; slot 0 is not used. It starts with room for
// MaxPrintLines lines and grows as long as the file goes on. Every slot is charged to the string
// space as a string descriptor, so that the file's length is bounded by the string space (14
// when it runs out) and never by anything else.
class PrintLineTable {
 public:
  static constexpr int64_t kSlotBytes = 4;

  PrintLineTable() : space_(console::StringSpace::Active()) {
    Charge(kMaxPrintLines + 1);
    try {
      lines_.resize(kMaxPrintLines + 1);
    } catch (const std::bad_alloc&) {
      throw console::ServiceError(console::err::kOutOfMemory);
    }
  }
  ~PrintLineTable() { Release(); }
  PrintLineTable(const PrintLineTable&) = delete;
  PrintLineTable& operator=(const PrintLineTable&) = delete;

  // Stores a line in the next slot: LoadedLineCount + 1.
  void Append(Str line) {
    int slot = count_ + 1;
    if (slot >= static_cast<int>(lines_.size())) {
      Charge(1);
      try {
        lines_.emplace_back();
      } catch (const std::bad_alloc&) {
        throw console::ServiceError(console::err::kOutOfMemory);
      }
    }
    lines_[slot] = std::move(line);
    count_ = slot;
  }
  int Count() const { return count_; }  // LoadedLineCount
  const Str& operator[](int n) const { return lines_[n]; }
  // Gives back the lines and the table's room in the string space.
  void Release() {
    lines_.clear();
    lines_.shrink_to_fit();
    count_ = 0;
    if (space_ != nullptr) space_->Release(charged_);
    charged_ = 0;
  }

 private:
  void Charge(int slots) {
    if (space_ == nullptr) return;
    space_->Charge(slots * kSlotBytes);
    charged_ += slots * kSlotBytes;
  }

  console::StringSpace* space_;
  int64_t charged_ = 0;
  std::vector<Str> lines_;
  int count_ = 0;
};

// What the job holds while it runs; given up on every way out, an error that leaves through the
// caller included.
struct JobResources {
  explicit JobResources(Console& console) : c(console) {}
  ~JobResources() {
    // An error is leaving the job: nothing waits on the printer for it any more, and the pass
    // it broke off is dropped.
    console::SetPrinterWait(c, nullptr);
    try {
      CancelPass();
    } catch (...) {
    }
    console::CloseChannel(c, kChannel);
  }
  JobResources(const JobResources&) = delete;
  JobResources& operator=(const JobResources&) = delete;

  void StartPass(const Str& title, platform::TextEncoding encoding) {
    passOpen = true;
    console::StartPrinterPass(c, title, encoding);
  }
  // The pass is complete: the printer prints it.
  void FinishPass() {
    passOpen = false;
    console::EndPrinterPass(c);
  }
  // The pass is broken off: the printer prints nothing more of it than it already had.
  void CancelPass() {
    if (!passOpen) return;
    passOpen = false;
    console::CancelPrinterPass(c);
  }

  Console& c;
  bool passOpen = false;
};

void ShowStatusLine(Console& c, const Str& statusLine) {
  console::Locate(c, 25, 1);
  console::PrintText(c, statusLine);
}

// The paper screen: the message, two tones, a fresh key, the status line again. True when the
// key was Q.
bool ShowPaperScreen(Console& c, const Str& statusLine) {
  console::ClearScreen(c);
  console::Locate(c, 5, 17);
  console::PrintLine(c, Str(kPaperLines[0]));
  console::Locate(c, 6, 17);
  console::PrintLine(c, Str(kPaperLines[1]));
  console::Sound(c, 4000, 0.5);
  console::Sound(c, 2000, 1);
  console::DropTypedKeys(c);
  Str key;
  while (key.empty()) key = console::PollKey(c);
  if (console::UpperCase(key) == "Q") return true;
  ShowStatusLine(c, statusLine);
  return false;
}

// The missing-file screen: one tone, the message naming the file, any key.
void ShowMissingFileScreen(Console& c, const Str& printFile) {
  console::ClearScreen(c);
  console::Sound(c, 1500, 1);
  Str first = console::Concat(console::Concat(Str("Sorry, I can't find the file "), printFile),
                              Str(". This file "));
  PrintMessageLine(c, 1, first);
  for (int i = 0; i < 2; ++i) PrintMessageLine(c, i + 2, Str(kMissingLines[i]));
  PrintKeyLine(c, Str(kKeyToContinue));
  console::WaitForKey(c);
}

// Cuts a message line to what fits on a row from column 12.
std::string Fit(std::string line) {
  if (line.size() > static_cast<size_t>(kMessageWidth)) line.resize(kMessageWidth);
  return line;
}

// The three lines that say why nothing was printed: what went wrong, the printer's own reason
// when it gave one, and the outcome.
std::array<std::string, 3> NotPrintedLines(ErrorNumber error, bool reading, const Str& printFile,
                                           const std::string& problem) {
  std::string file(printFile.view());
  bool memory = error == console::err::kOutOfStringSpace || error == console::err::kOutOfMemory;
  if (reading && memory)
    return {"Sorry, the file " + file + " is too large to print.", "", kNothing};
  if (reading) return {"Sorry, I can't read the file " + file + ".", "", kNothing};
  std::string first = "Sorry, the printer could not print " + file + ".";
  if (error == console::err::kDeviceUnavailable) first = "Sorry, no printer is available.";
  if (error == console::err::kDeviceTimeout) first = "Sorry, the printer is not ready.";
  if (memory) first = "Sorry, there is not enough memory to print " + file + ".";
  return {Fit(first), Fit(problem), kNothing};
}

// The screen for a job that ends without printing: the message, one tone, a fresh key.
void ShowNotPrintedScreen(Console& c, const std::array<std::string, 3>& lines) {
  console::ClearScreen(c);
  for (int i = 0; i < 3; ++i) PrintMessageLine(c, i + 1, Str(lines[i]));
  PrintKeyLine(c, Str(kKeyToContinue));
  console::Sound(c, 1500, 1);
  // Keys typed while the printer kept the program waiting do not end the message unseen.
  console::DropTypedKeys(c);
  console::WaitForKey(c);
}

// Takes the keys up to a waiting Q: true when there was one.
bool TakeQuitKey(Console& c) {
  if (!console::KeyWaiting(c, 'Q')) return false;
  while (console::UpperCase(console::PollKey(c)) != "Q") {
  }
  return true;
}

// The printed layout, in printed lines: every pass starts with kLeadingBlankLines blank lines,
// and after every kLinesPerPage printed lines of the document (when more follow) comes the page
// block: a blank line, the page number, and six blank lines. The sheet ends after the second of
// those six; the other four open the next sheet as the leading lines opened the first.
constexpr int kLeadingBlankLines = 4;
constexpr int kBlanksBeforeNumber = 1;
constexpr int kBlanksAfterNumberOnSheet = 2;
constexpr int kBlockLinesOnSheet = kBlanksBeforeNumber + 1 + kBlanksAfterNumberOnSheet;
constexpr int kBlanksAfterNumber = kBlanksAfterNumberOnSheet + kLeadingBlankLines;
static_assert(kLeadingBlankLines + kLinesPerPage + kBlockLinesOnSheet == platform::kSheetLines,
              "a page of the layout fills one sheet");
static_assert(kBlanksAfterNumber == 6, "the page block ends with six blank lines");
static_assert(console::kPrinterWidth == platform::kSheetColumns,
              "the printer channel breaks lines where the sheet ends");

// What a file is written in, decided from its first bytes as the viewer decides it for the manual;
// code page 437 when they cannot be read.
platform::TextEncoding FileEncoding(Console& c, const Str& name) {
  uint16_t handle = 0;
  if (!c.pc.files.Open(name.view(), 0, handle).ok()) return platform::TextEncoding::kCp437;
  std::string start;
  bool whole = false;
  constexpr uint16_t kPiece = 16384;
  while (start.size() < platform::kEncodingSample) {
    const size_t had = start.size();
    const auto want =
        static_cast<uint16_t>(std::min<size_t>(kPiece, platform::kEncodingSample - had));
    start.resize(had + want);
    uint16_t got = 0;
    const bool read =
        c.pc.files.Read(handle, reinterpret_cast<uint8_t*>(start.data() + had), want, got).ok();
    start.resize(had + (read ? got : 0));
    if (!read) break;
    if (got == 0) {
      whole = true;
      break;
    }
  }
  c.pc.files.Close(handle);
  return platform::DetectEncoding(start, whole).encoding;
}

Str ShowNewStatusLine(Console& c) {
  Str statusLine = PrintStatusLine();
  ShowStatusLine(c, statusLine);
  return statusLine;
}

// One call of PrintDocument: the file's lines, the job's place in the layout, and the steps of
// reading, printing a pass, a line and a page block, and handling a fault.
class PrintJob {
 public:
  // The status line is on the screen before the job takes any room for the file's lines.
  PrintJob(Program& p, const Str& printFile)
      : c_(p.con), printFile_(printFile), statusLine_(ShowNewStatusLine(c_)), job_(c_) {}

  void Run() {
    // While the printer keeps the job waiting, the screen and the keyboard stay alive, and a Q
    // stops the wait.
    Console& c = c_;
    console::SetPrinterWait(c_, [&c] {
      c.pc.Refresh();
      return !console::KeyWaiting(c, 'Q');
    });
    console::RunWithHandler(
        kReadFile,
        [this](int point) {
          if (point == kReadFile) ReadFile();
          PrintPass();
        },
        [this](ErrorNumber error) { return HandleError(error); });
    // PrintEnd: the job's resources go with job_ and printLines_.
  }

 private:
  void ReadFile() {
    reading_ = true;
    console::OpenInput(c_, printFile_, kChannel);
    while (!console::AtEnd(c_, kChannel)) printLines_.Append(console::ReadLine(c_, kChannel));
    console::CloseChannel(c_, kChannel);
    encoding_ = FileEncoding(c_, printFile_);
    reading_ = false;
  }

  // PrintRestart: one whole copy of the document. Nothing of a pass that was broken off was
  // printed, so every pass is numbered from its own first page.
  void PrintPass() {
    linesOnPage_ = 0;
    pageNumber_ = 0;
    job_.StartPass(printFile_, encoding_);
    for (int k = 0; k < kLeadingBlankLines; ++k) console::PrinterLine(c_, Str());
    for (int i = 1; i <= printLines_.Count(); ++i) {
      if (console::UpperCase(console::PollKey(c_)) == "Q") {
        // The printer prints nothing more of the pass than it already had.
        job_.CancelPass();
        return;
      }
      PrintDocumentLine(printLines_[i]);
    }
    job_.FinishPass();
  }

  // Sends a document line one printed line at a time, as the printer channel breaks it: each
  // printed line counts on the page, and the page block comes between two of them when the page
  // is full. A line that fits is sent whole.
  void PrintDocumentLine(const Str& line) {
    int from = 0;
    for (;;) {
      if (linesOnPage_ == kLinesPerPage) PrintPageBlock();
      console::PrintedLine next = console::NextPrintedLine(line, from, c_.printerColumn, encoding_);
      ++linesOnPage_;
      if (!next.paperMoves) {
        console::PrinterLine(c_, from == 0 ? line : Str(line.view().substr(from)));
        return;
      }
      Str part(line.view().substr(from, next.end - from));
      // A character too wide for the rest of the line starts the next one.
      if (next.endsShort)
        console::PrinterLine(c_, part);
      else
        console::PrinterText(c_, part);
      from = next.end;
    }
  }

  void PrintPageBlock() {
    linesOnPage_ = 0;
    ++pageNumber_;
    for (int k = 0; k < kBlanksBeforeNumber; ++k) console::PrinterLine(c_, Str());
    console::PrinterTab(c_, kPageNumberColumn);
    console::PrinterText(c_, Str());
    console::PrinterLine(
        c_, console::Concat(console::Concat(Str("("), PageLabel(pageNumber_)), Str(")")));
    for (int k = 0; k < kBlanksAfterNumber; ++k) {
      console::PrinterLine(c_, Str());
      if (k + 1 == kBlanksAfterNumberOnSheet) console::EndPrinterSheet(c_);
    }
  }

  // PrintErrorHandler. The pass the error broke off is dropped first, so that only whole copies
  // come out.
  std::optional<int> HandleError(ErrorNumber error) {
    job_.CancelPass();
    if (error == console::err::kOutOfPaper || error == console::err::kDeviceFault) {
      // Q ends the print, as the status line under the message says; any other key restarts.
      if (ShowPaperScreen(c_, statusLine_)) return std::nullopt;
      return kPrintRestart;
    }
    if (error == console::err::kFileNotFound || error == console::err::kBadFileNameOrNumber) {
      ShowMissingFileScreen(c_, printFile_);
      return std::nullopt;
    }
    // A Q that stopped a wait for the printer ends the job quietly: the user asked for it.
    if (!reading_ && TakeQuitKey(c_)) return std::nullopt;
    // The job ends here: its lines make room for the message (a file too large for the string
    // space has filled it).
    printLines_.Release();
    ShowNotPrintedScreen(c_,
                         NotPrintedLines(error, reading_, printFile_, console::PrinterProblem(c_)));
    return std::nullopt;
  }

  Console& c_;
  const Str& printFile_;
  Str statusLine_;  // PrintStatusLine
  PrintLineTable printLines_;
  JobResources job_;
  int linesOnPage_ = 0;  // printed lines of the document since the last page block
  int pageNumber_ = 0;   // the number of the last page block printed in this pass
  bool reading_ = false;
  platform::TextEncoding encoding_ = platform::TextEncoding::kCp437;  // the printed file's
};

}  // namespace

Str PrintStatusLine() {
  return console::Concat(console::Concat(Str(kStatusParts[0]), Str(kStatusParts[1])),
                         Str(kStatusParts[2]));
}

Str PageLabel(int pageNumber) {
  Str label = console::TrimLeft(console::NumberText(pageNumber));
  if (pageNumber <= 9) label = console::Concat(Str("0"), label);
  return label;
}

void PrintDocument(Program& p, const Str& printFile) {
  PrintJob job(p, printFile);
  job.Run();
}

}  // namespace manual::app
