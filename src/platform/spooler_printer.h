// The printer port on the system's print spooler.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/printer_port.h"

namespace manual::platform {

// The printer is the default destination of the spooler, as lp would choose it. One printing pass
// is one spool job of plain text: it is created when the pass sends its first byte and handed on
// when the pass ends. The printer's condition is read from the destination's state and state
// reasons when a pass starts and again every few printed lines.
//
// The spooler's client library is loaded the first time the port is used (the first Send or
// Status), not when the program starts; a port whose library cannot be loaded has no printer.
class SpoolerPrinter : public PrinterPort {
 public:
  // The name the spooler's client library is loaded by.
  static constexpr const char* kSpoolerLibrary = "libcups.so.2";

  SpoolerPrinter();
  // A port that loads the spooler library by another name.
  explicit SpoolerPrinter(std::string library);
  ~SpoolerPrinter() override;
  PrinterCondition Send(std::string_view bytes) override;
  PrinterCondition Status() override;
  void EndPass() override;

  // The condition a destination reports through its printer-state ("3" idle, "4" processing,
  // "5" stopped), printer-is-accepting-jobs ("true"/"false") and printer-state-reasons (keywords
  // separated by commas, each possibly ending in -report, -warning or -error).
  static PrinterCondition ConditionOf(std::string_view printerState, std::string_view accepting,
                                      std::string_view reasons);

  // Printed lines between two looks at the printer's condition within a pass.
  static constexpr int kLinesBetweenChecks = 16;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace manual::platform
