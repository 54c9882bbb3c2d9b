#include "app/print_job.h"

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

  void StartPass(const Str& title) {
    passOpen = true;
    console::StartPrinterPass(c, title);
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

// The paper screen: the message, two tones, a fresh key, the status line again.
void ShowPaperScreen(Console& c, const Str& statusLine) {
  console::ClearScreen(c);
  console::Locate(c, 5, 17);
  console::PrintLine(c, Str(kPaperLines[0]));
  console::Locate(c, 6, 17);
  console::PrintLine(c, Str(kPaperLines[1]));
  console::Sound(c, 4000, 0.5);
  console::Sound(c, 2000, 1);
  console::DropTypedKeys(c);
  console::WaitForKey(c);
  ShowStatusLine(c, statusLine);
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
}  // namespace

Str PrintStatusLine() {
  return console::Concat(console::Concat(Str(kStatusParts[0]), Str(kStatusParts[1])),
                         Str(kStatusParts[2]));
}

void PrintDocument(Program& p, const Str& printFile) {
  Console& c = p.con;
  Str statusLine = PrintStatusLine();
  ShowStatusLine(c, statusLine);

  PrintLineTable printLines;
  JobResources job(c);
  int linesOnPage = 0;
  int pageNumber = 0;
  bool reading = false;

  // While the printer keeps the job waiting, the screen and the keyboard stay alive, and a Q
  // stops the wait.
  console::SetPrinterWait(c, [&c] {
    c.pc.Refresh();
    return !console::KeyWaiting(c, 'Q');
  });

  auto section = [&](int point) {
    if (point == kReadFile) {
      reading = true;
      console::OpenInput(c, printFile, kChannel);
      while (!console::AtEnd(c, kChannel)) printLines.Append(console::ReadLine(c, kChannel));
      console::CloseChannel(c, kChannel);
      reading = false;
    }
    // PrintRestart
    job.StartPass(printFile);
    for (int k = 0; k < 4; ++k) console::PrinterLine(c, Str());
    bool quit = false;
    for (int i = 1; i <= printLines.Count(); ++i) {
      Str menuKey = console::UpperCase(console::PollKey(c));
      quit = menuKey == "Q";
      if (quit) break;
      if (linesOnPage == kLinesPerPage) {
        linesOnPage = 0;
        ++pageNumber;
        Str pageLabel = console::TrimLeft(console::NumberText(pageNumber));
        if (pageNumber <= 9) pageLabel = console::Concat(Str("0"), pageLabel);
        console::PrinterLine(c, Str());
        console::PrinterTab(c, kPageNumberColumn);
        console::PrinterText(c, Str());
        console::PrinterLine(c, console::Concat(console::Concat(Str("("), pageLabel), Str(")")));
        for (int k = 0; k < 6; ++k) {
          console::PrinterLine(c, Str());
          // On paper of 66 lines the page ends after the second of them; the other four are the
          // top of the next page.
          if (k == 1) console::EndPrinterSheet(c);
        }
      }
      console::PrinterLine(c, printLines[i]);
      ++linesOnPage;
    }
    // After Q the printer prints nothing more of the pass than it already had.
    if (quit)
      job.CancelPass();
    else
      job.FinishPass();
  };

  // PrintErrorHandler. The pass the error broke off is dropped first, so that only whole copies
  // come out.
  auto handler = [&](ErrorNumber error) -> std::optional<int> {
    job.CancelPass();
    if (error == console::err::kOutOfPaper || error == console::err::kDeviceFault) {
      ShowPaperScreen(c, statusLine);
      return kPrintRestart;
    }
    if (error == console::err::kFileNotFound || error == console::err::kBadFileNameOrNumber) {
      ShowMissingFileScreen(c, printFile);
      return std::nullopt;
    }
    // A Q that stopped a wait for the printer ends the job quietly: the user asked for it.
    if (!reading && TakeQuitKey(c)) return std::nullopt;
    // The job ends here: its lines make room for the message (a file too large for the string
    // space has filled it).
    printLines.Release();
    ShowNotPrintedScreen(c, NotPrintedLines(error, reading, printFile, console::PrinterProblem(c)));
    return std::nullopt;
  };

  console::RunWithHandler(kReadFile, section, handler);
  // PrintEnd: the job's resources go with `job` and `printLines`.
}

}  // namespace manual::app
