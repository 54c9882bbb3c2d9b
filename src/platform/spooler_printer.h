// The printer port on the system's print spooler.
#pragma once

#include <memory>

#include "platform/printer_port.h"

namespace manual::platform {

class SpoolerPrinter : public PrinterPort {
 public:
  SpoolerPrinter();
  ~SpoolerPrinter() override;
  PrinterCondition Send(std::string_view bytes) override;
  PrinterCondition Status() override;
  void EndPass() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace manual::platform
