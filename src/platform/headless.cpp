/*
 * Plays scripted keys into the PC and records the printer's bytes, with time kept by a simulated
 * clock. Send strikes failures from a list kept sorted by line. Pump takes script steps from the
 * front, at most one key a call.
 */
#include "platform/headless.h"

namespace manual::platform {

PrinterCondition RecordingPrinter::Send(std::string_view bytes_in) {
  for (char c : bytes_in) {
    if (!failures_.empty() && linesSent_ + 1 >= failures_.front().line) {
      Failure failure = failures_.front();
      failures_.erase(failures_.begin());
      for (int look = 0; look < failure.stallLooks; ++look) {
        ++waitLooks;
        if (!KeepWaiting()) break;
      }
      failures.push_back(failure.condition);
      return failure.condition;
    }
    // Looking back into the stored bytes also counts a CR LF split between two sends.
    if (c == '\n' && !bytes.empty() && bytes.back() == '\r') ++linesSent_;
    bytes.push_back(c);
  }
  return PrinterCondition::kReady;
}

PrinterCondition RecordingPrinter::EndPass() {
  ++passes;
  passEnds.push_back(bytes.size());
  return endCondition;
}

void RecordingPrinter::CancelPass() {
  ++passes;
  passEnds.push_back(bytes.size());
  cancels.push_back(bytes.size());
}

void RecordingPrinter::FailAtLine(int line, PrinterCondition condition) {
  auto at = failures_.begin();
  while (at != failures_.end() && at->line <= line) ++at;
  failures_.insert(at, Failure{line, condition, 0});
}

void RecordingPrinter::StallAtLine(int line, int looks) {
  auto at = failures_.begin();
  while (at != failures_.end() && at->line <= line) ++at;
  failures_.insert(at, Failure{line, PrinterCondition::kNotReady, looks});
}

void HeadlessBackend::Text(std::string_view text) {
  for (unsigned char c : text) script_.push_back(KeyEvent{c, 0});
}

void HeadlessBackend::Pump(Pc& pc, int waitMs) {
  ++pumps;
  if (onPump) onPump(pc, waitMs);
  bool idle = waitMs != 0;
  if (idle) clock += waitMs > 0 ? waitMs / 1000.0 : 0.05;
  // Polls with a zero wait leave the mark; once it goes, a key behind it is delivered in this same
  // call.
  if (!script_.empty() && std::holds_alternative<IdleMark>(script_.front()) && idle)
    script_.pop_front();
  if (!script_.empty() && std::holds_alternative<KeyEvent>(script_.front())) {
    pc.keys.push_back(std::get<KeyEvent>(script_.front()));
    script_.pop_front();
    idleLooks_ = 0;
    return;
  }
  if (idle && (waitMs < 0 || script_.empty()) && ++idleLooks_ > idleLimit) throw ScriptExhausted();
  if (waitMs < 0 && script_.empty()) throw ScriptExhausted();
}

}  // namespace manual::platform
