// The printer port on the system's print spooler.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/printer_port.h"

namespace manual::host {

using platform::PrinterCondition;
using platform::PrinterPort;

// The printer is the default destination of the spooler, as lp would choose it (LPDEST,
// PRINTER, the user's lpoptions default, the system's, then the spooler's default). One printing
// pass is one spool job, named after the printed file (SpoolJob tells its life); the spooler
// holds the job until the pass has ended and the port releases it, so that nothing of a pass
// that was broken off prints, however late its document reached the spooler. A class is laid
// out for the sheets and the driver of its first member, which is the one the spooler tries
// first (a member of another kind gets the same job).
//
// A queue without a driver (a raw queue) gets the bytes exactly as they are sent. A queue with a
// driver lays text out on sheets itself: it gets the text as UTF-8 (PrintoutText), labelled so,
// with its page options set so that every sheet holds exactly one 66-line page of the layout,
// whatever the destination's medium and orientation (TextPageFor).
//
// Every operation gives up when the spooler has not answered within kPatienceSeconds, and
// reports the printer not ready; meanwhile it calls the wait hook. Cancelling a job is tried
// once more within kCancelSeconds of its own, also after a wait was given up.
//
// The spooler's client library is loaded the first time the port is used (the first Send or
// Status), not when the program starts; a port whose library cannot be loaded has no printer.
class SpoolerPrinter : public PrinterPort {
 public:
  // The name the spooler's client library is loaded by.
  static constexpr const char* kSpoolerLibrary = "libcups.so.2";
  // How long one operation waits for the spooler in all.
  static constexpr double kPatienceSeconds = 10;
  // How long a cancel waits for the spooler.
  static constexpr double kCancelSeconds = 2;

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
  // Asks the wait hook whether to wait on.
  bool Heed();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace manual::host
