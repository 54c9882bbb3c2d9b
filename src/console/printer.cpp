/*
 * Sends text to the printer port while counting the columns of the printed line, and ends that
 * line itself once it is full. PrinterText splits the text with PrinterCharacterAt, applies
 * StepPrinterColumn or StepPrinterCharacter, and passes the bytes to Send, which turns a bad port
 * condition into a ServiceError. NextPrintedLine runs the same step functions without sending, so
 * it finds the breaks the channel will make, given the same encoding and starting column.
 * StartPrinterPass sets the encoding PrinterText counts by; starting, ending or cancelling a pass
 * leaves the column count as it stands.
 */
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

// Sends one character of a UTF-8 text beyond ASCII, whole.
void SendCharacter(Console& c, std::string_view bytes, int width) {
  // The step already counts from the new line when lineEndBefore is set, so its column replaces
  // the 0 stored by SendLineEnd: a wide character at count 79 goes out after CR LF and leaves the
  // count at 2.
  CharacterStep next = StepPrinterCharacter(c.printerColumn, width);
  if (next.lineEndBefore) SendLineEnd(c);
  Send(c, bytes);
  c.printerColumn = next.step.column;
  if (next.step.lineEnd) SendLineEnd(c);
}

// Sends one byte under the column rule; `marks` (combining marks of a UTF-8 text) go with it,
// before the line end it may bring.
void SendChar(Console& c, uint8_t ch, std::string_view marks = {}) {
  PrinterStep step = StepPrinterColumn(c.printerColumn, ch);
  // A CR is not sent by itself: its step has lineEnd set, and SendLineEnd puts CR LF in its place.
  // A LF goes out as it is and leaves the count alone.
  if (ch != kCr) {
    std::string bytes(1, static_cast<char>(ch));
    bytes += marks;
    Send(c, bytes);
    c.printerColumn = step.column;
  }
  if (step.lineEnd) SendLineEnd(c);
}

// Whether the character at text[i] fills the printed line, so that the line ends after it.
bool FillsLine(std::string_view text, int i, const PrinterCharacter& ch, int column) {
  if (ch.width >= 0) return StepPrinterCharacter(column, ch.width).step.lineEnd;
  const auto b = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
  // A CR ends the line without filling it, so it takes no marks along.
  return b != kCr && StepPrinterColumn(column, b).lineEnd;
}

// Bytes of the combining marks that follow text[i] in a UTF-8 text: they go on the character
// before them, on the same printed line.
int MarksAt(std::string_view text, int i, platform::TextEncoding encoding) {
  if (encoding != platform::TextEncoding::kUtf8) return 0;
  int length = 0;
  while (static_cast<size_t>(i + length) < text.size()) {
    char32_t ch = 0;
    const int n = platform::DecodeUtf8(text.substr(static_cast<size_t>(i + length)), ch);
    // A combining mark needs at least two bytes in UTF-8, so a length of 1 or less (ASCII or a
    // failed decode) ends the run.
    if (n <= 1 || platform::IsHiddenCharacter(ch) || platform::CharacterWidth(ch) != 0) break;
    length += n;
  }
  return length;
}

}  // namespace

PrinterStep StepPrinterColumn(int column, uint8_t ch) {
  if (ch == kCr) return {0, true, true};
  if (ch == kLf) return {column, false, true};
  // Count 79 plus one such byte gives 80, a full line. Of the control bytes, only CR and BS change
  // the count.
  if (ch >= 32) {
    ++column;
    bool full = column >= kPrinterWidth;
    return {column, full, full};
  }
  if (ch == kBs && column > 0) --column;
  return {column, false, false};
}

PrinterCharacter PrinterCharacterAt(std::string_view text, int i, platform::TextEncoding encoding,
                                    int column) {
  const auto b = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
  if (encoding != platform::TextEncoding::kUtf8 || b < 0x80) return {1, -1};
  char32_t ch = 0;
  const int n = platform::DecodeUtf8(text.substr(static_cast<size_t>(i)), ch);
  if (n <= 0) return {1, 1};
  // Tested before the hidden and width cases, so that the mark takes no column at the start of a
  // line; further along it falls through to them.
  if (ch == 0xFEFF && column == 0) return {n, 0};
  if (platform::IsHiddenCharacter(ch)) return {n, 1};
  const int width = platform::CharacterWidth(ch);
  if (width == 0 && column == 0) return {n, 1};
  return {n, width};
}

CharacterStep StepPrinterCharacter(int column, int width) {
  CharacterStep next;
  // A width of 2 at count 78 gives 80 and fills the line; at 79 it would give 81, so the line ends
  // first and the count restarts from 0.
  if (column + width > kPrinterWidth) {
    next.lineEndBefore = true;
    column = 0;
  }
  column += width;
  const bool full = column >= kPrinterWidth;
  next.step = {column, full, full || next.lineEndBefore};
  return next;
}

PrintedLine NextPrintedLine(const Str& text, int from, int column,
                            platform::TextEncoding encoding) {
  for (int i = from; i < text.size();) {
    const PrinterCharacter ch = PrinterCharacterAt(text.view(), i, encoding, column);
    if (ch.width < 0) {
      PrinterStep step = StepPrinterColumn(column, text.at(i));
      if (step.paperMoves) {
        // Marks on the filling character belong to this line. Left for the next one, they would
        // stand at column 0, where a mark counts as one column.
        const int marks =
            FillsLine(text.view(), i, ch, column) ? MarksAt(text.view(), i + 1, encoding) : 0;
        return {i + 1 + marks, true, false};
      }
      column = step.column;
      ++i;
      continue;
    }
    CharacterStep next = StepPrinterCharacter(column, ch.width);
    // With count 79 and a wide character at text[from], end equals from: the text moves on only
    // after PrinterLine's line end has put the count back to 0.
    if (next.lineEndBefore) return {i, true, true};
    if (next.step.paperMoves)
      return {i + ch.length + MarksAt(text.view(), i + ch.length, encoding), true, false};
    column = next.step.column;
    i += ch.length;
  }
  return {text.size(), false, false};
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
  for (int i = 0; i < text.size();) {
    // Looked up at the live count, which the previous round moved on, because byte-order and
    // combining marks count differently at column 0.
    const PrinterCharacter ch =
        PrinterCharacterAt(text.view(), i, c.printerEncoding, c.printerColumn);
    // Marks on a character that fills the line go before the line end.
    const int marks = FillsLine(text.view(), i, ch, c.printerColumn)
                          ? MarksAt(text.view(), i + ch.length, c.printerEncoding)
                          : 0;
    if (ch.width < 0) {
      SendChar(c, text.at(i),
               text.view().substr(static_cast<size_t>(i + 1), static_cast<size_t>(marks)));
    } else {
      SendCharacter(
          c, text.view().substr(static_cast<size_t>(i), static_cast<size_t>(ch.length + marks)),
          ch.width);
    }
    // Marks already sent are skipped. After a character that does not fill the line, marks is 0
    // and they come round as characters of width 0.
    i += ch.length + marks;
  }
}

void PrinterLine(Console& c, const Str& text) {
  PrinterText(c, text);
  SendLineEnd(c);
}

void PrinterTab(Console& c, int column) {
  // 81 becomes 1; 160 becomes 0 and is then raised to 1. The padding therefore stops at count 79
  // at most and never fills the line, which would reset the count and keep the loop running.
  if (column > kPrinterWidth) column %= kPrinterWidth;
  if (column < 1) column = 1;
  // A target already passed is reached on the next line: count 10 and column 5 give a line end and
  // four spaces, while column 11 sends nothing.
  if (c.printerColumn > column - 1) SendLineEnd(c);
  while (c.printerColumn < column - 1) SendChar(c, ' ');
}

void StartPrinterPass(Console& c, const Str& title, platform::TextEncoding encoding) {
  c.pc.NoteActivity();
  c.printerEncoding = encoding;
  c.pc.Printer().SetTextEncoding(encoding);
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
