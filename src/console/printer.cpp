#include "console/printer.h"

#include <utility>

namespace manual::console {

namespace {

using platform::PrinterCondition;

constexpr char kCr = 13;
constexpr char kBs = 8;

// Hands bytes to the printer port. The column is only changed by the caller once the bytes were
// accepted, so it always counts what the printer has really received.
void Send(Console& c, std::string_view bytes) {
  c.pc.NoteActivity();
  ErrorNumber error = PrinterError(c.pc.Printer().Send(bytes));
  if (error != 0) throw ServiceError(error);
}

void SendLineEnd(Console& c) {
  constexpr char kLineEnd[] = {kCr, 10};  // CR LF
  Send(c, std::string_view(kLineEnd, 2));
  c.printerColumn = 0;
}

void SendChar(Console& c, uint8_t ch) {
  char byte = static_cast<char>(ch);
  if (ch == kCr) {
    SendLineEnd(c);
  } else if (ch >= 32) {
    Send(c, std::string_view(&byte, 1));
    ++c.printerColumn;
    if (c.printerColumn >= kPrinterWidth) SendLineEnd(c);
  } else {
    Send(c, std::string_view(&byte, 1));
    if (ch == kBs && c.printerColumn > 0) --c.printerColumn;
  }
}

}  // namespace

ErrorNumber PrinterError(PrinterCondition condition) {
  switch (condition) {
    case PrinterCondition::kReady:
      return 0;
    case PrinterCondition::kOutOfPaper:
      return err::kOutOfPaper;
    case PrinterCondition::kFault:
      return err::kDeviceFault;
    case PrinterCondition::kNotReady:
      return err::kDeviceTimeout;
    case PrinterCondition::kNoDevice:
      return err::kDeviceUnavailable;
    case PrinterCondition::kOtherFailure:
      return err::kDeviceIoError;
  }
  return err::kDeviceIoError;
}

void PrinterText(Console& c, const Str& text) {
  for (int i = 0; i < text.size(); ++i) SendChar(c, text.at(i));
}

void PrinterLine(Console& c, const Str& text) {
  PrinterText(c, text);
  SendLineEnd(c);
}

void PrinterTab(Console& c, int column) {
  if (column > kPrinterWidth) column %= kPrinterWidth;
  if (column < 1) column = 1;
  if (c.printerColumn > column - 1) SendLineEnd(c);
  while (c.printerColumn < column - 1) SendChar(c, ' ');
}

void StartPrinterPass(Console& c, const Str& title) {
  c.pc.NoteActivity();
  c.pc.Printer().StartPass(title.view());
}

void EndPrinterSheet(Console& c) {
  c.pc.Printer().EndSheet();
}

void EndPrinterPass(Console& c) {
  c.pc.NoteActivity();
  ErrorNumber error = PrinterError(c.pc.Printer().EndPass());
  if (error != 0) throw ServiceError(error);
}

void CancelPrinterPass(Console& c) {
  c.pc.NoteActivity();
  c.pc.Printer().CancelPass();
}

std::string PrinterProblem(Console& c) {
  return c.pc.Printer().Problem();
}

void SetPrinterWait(Console& c, std::function<bool()> stillWanted) {
  c.pc.Printer().SetWaitHook(std::move(stillWanted));
}

void Sound(Console& c, int hz, double ticks) {
  c.pc.Sound(hz, ticks);
}

}  // namespace manual::console
