#include "console/printer.h"

#include <utility>

namespace manual::console {

namespace {

using platform::PrinterCondition;

constexpr char kCr = 13;
constexpr char kBs = 8;
constexpr char kLf = 10;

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
  PrinterStep step = StepPrinterColumn(c.printerColumn, ch);
  if (ch != kCr) {
    char byte = static_cast<char>(ch);
    Send(c, std::string_view(&byte, 1));
    c.printerColumn = step.column;
  }
  if (step.lineEnd) SendLineEnd(c);
}

}  // namespace

PrinterStep StepPrinterColumn(int column, uint8_t ch) {
  if (ch == kCr) return {0, true, true};
  if (ch == kLf) return {column, false, true};
  if (ch >= 32) {
    ++column;
    bool full = column >= kPrinterWidth;
    return {column, full, full};
  }
  if (ch == kBs && column > 0) --column;
  return {column, false, false};
}

PrintedLine NextPrintedLine(const Str& text, int from, int column) {
  for (int i = from; i < text.size(); ++i) {
    PrinterStep step = StepPrinterColumn(column, text.at(i));
    if (step.paperMoves) return {i + 1, true};
    column = step.column;
  }
  return {text.size(), false};
}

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
