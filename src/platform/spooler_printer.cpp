#include "platform/spooler_printer.h"

namespace manual::platform {

struct SpoolerPrinter::Impl {};

SpoolerPrinter::SpoolerPrinter() : impl_(std::make_unique<Impl>()) {}
SpoolerPrinter::~SpoolerPrinter() = default;
PrinterCondition SpoolerPrinter::Send(std::string_view) { return PrinterCondition::kNoDevice; }
PrinterCondition SpoolerPrinter::Status() { return PrinterCondition::kNoDevice; }
void SpoolerPrinter::EndPass() {}

}  // namespace manual::platform
