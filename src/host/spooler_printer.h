// The printer port on the system's print spooler.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/printer_port.h"

namespace manual::host {

using platform::PrinterCondition;
using platform::PrinterPort;

// How one printer-state-reasons keyword counts. Keywords ending in -report or -warning only
// inform; so do the spooler's own words for what a queue is doing (none, paused,
// connecting-to-device, cups-waiting-for-job-completed and the like). Everything else is an
// error, as IPP reads a keyword without a suffix: missing paper (media-empty, media-needed) or
// another printer fault.
enum class ReasonKind { kInformation, kPaper, kFault };
ReasonKind ClassifyReason(std::string_view keyword);

// The paper and fault reasons among printer-state-reasons (keywords separated by commas), in a
// fixed order and without repeats, joined by commas: what tells one refusal from another.
std::string ErrorReasons(std::string_view reasons);

// The condition a destination reports through its printer-state ("3" idle, "4" processing,
// "5" stopped), printer-is-accepting-jobs ("true"/"false") and printer-state-reasons. A queue
// that rejects jobs is not ready whatever else it reports; missing paper comes before another
// fault, whatever the state of the queue; a queue stopped without a fault (a person stopped it)
// is not ready.
PrinterCondition ConditionOf(std::string_view printerState, std::string_view accepting,
                             std::string_view reasons);

// Remembers the passes that paper or a fault refused, so that the user is never sent round the
// paper screen for good. A spooler learns the printer's state only while it prints, so it keeps
// reporting missing paper (or a fault) after the paper is back, and a queue that stopped on it
// keeps it until someone starts the queue again. So: after a refusal the user has seen the paper
// screen, and the pass that starts next goes to the spooler whenever the queue accepts jobs,
// whatever the printer still reports; the spooler holds the job and prints it once the printer
// can. The error reasons it went ahead with are excused from then on, until they change.
class RefusalMemory {
 public:
  enum class Look {
    kPassStart,   // a pass is about to be spooled
    kDuringPass,  // a pass is being spooled
    kQuery,       // only asking; remembers nothing
  };
  // The condition the port reports for what the destination reported: its condition
  // (ConditionOf), its ErrorReasons and whether it accepts jobs.
  PrinterCondition Judge(PrinterCondition condition, const std::string& errorReasons,
                         bool accepting, Look look);

 private:
  bool refused_ = false;   // the last pass was refused or cut off for paper or a fault
  bool excusing_ = false;  // a pass went ahead despite excused_
  std::string excused_;
};

// A destination as lp names it: a queue and possibly one of its lpoptions instances.
struct DestName {
  std::string name;
  std::string instance;
  friend bool operator==(const DestName&, const DestName&) = default;
};
// "name" or "name/instance".
DestName ParseDestName(std::string_view text);
// The destination the Default line of an lpoptions file names.
std::optional<DestName> LpoptionsDefault(std::string_view file);
// The options the Dest or Default line for exactly that destination gives (the part after its
// name, as lp reads options); nothing when the file has no such line.
std::optional<std::string> LpoptionsFor(std::string_view file, const DestName& dest);

// The printer is the default destination of the spooler, as lp would choose it (LPDEST,
// PRINTER, the user's lpoptions default, the system's, then the spooler's default). One printing
// pass is one spool job, named after the printed file: it is created when the pass sends its
// first byte and handed on when the pass ends, or cancelled when the pass is broken off. The
// printer's condition is read from the destination's state and state reasons when a pass starts
// and again every few printed lines.
//
// A queue without a driver (a raw queue) gets the bytes exactly as they are sent. A queue with a
// driver lays text out on sheets itself: it gets the text as UTF-8 (PrintoutText), labelled so,
// with its page options set so that every sheet holds exactly one 66-line page of the layout,
// whatever the destination's medium (TextPageFor).
//
// Every operation gives up when the spooler has not answered within kPatienceSeconds, and
// reports the printer not ready; meanwhile it calls the wait hook.
//
// The spooler's client library is loaded the first time the port is used (the first Send or
// Status), not when the program starts; a port whose library cannot be loaded has no printer.
class SpoolerPrinter : public PrinterPort {
 public:
  // The name the spooler's client library is loaded by.
  static constexpr const char* kSpoolerLibrary = "libcups.so.2";
  // How long one operation waits for the spooler in all.
  static constexpr double kPatienceSeconds = 10;
  // Printed lines between two looks at the printer's condition within a pass.
  static constexpr int kLinesBetweenChecks = 16;

  SpoolerPrinter();
  // A port that loads the spooler library by another name.
  explicit SpoolerPrinter(std::string library);
  ~SpoolerPrinter() override;
  void StartPass(std::string_view title) override;
  PrinterCondition Send(std::string_view bytes) override;
  void EndSheet() override;
  PrinterCondition Status() override;
  PrinterCondition EndPass() override;
  void CancelPass() override;
  std::string Problem() const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace manual::host
