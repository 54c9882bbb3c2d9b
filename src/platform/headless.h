// The headless machine used by tests: keys come from a script, the cells are read back directly,
// tones and printer bytes are recorded.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/pc.h"

namespace manual::platform {

// Thrown when the program waits for a key that the script no longer has.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted()
      : std::runtime_error("key script exhausted while the program waits for a key") {}
};

struct ToneRecord {
  int hz;
  double ticks;
  friend bool operator==(const ToneRecord&, const ToneRecord&) = default;
};

// A printer that records every byte it accepts, and can be told to report a condition once a
// given number of line ends (CR LF) have gone out.
class RecordingPrinter : public PrinterPort {
 public:
  PrinterCondition Send(std::string_view bytes) override;
  PrinterCondition Status() override { return statusCondition; }
  void EndPass() override;

  // Fails the send that would start printed line `line` (1-based, counting every CR LF sent so
  // far, over all passes) with `condition`, once; afterwards the printer works again. Several
  // failures may be set up; each strikes once, in the order of their lines (for the same line, in
  // the order they were set up), so FailAtLine(1, c) twice fails the first two attempts to print
  // anything at all.
  void FailAtLine(int line, PrinterCondition condition);
  // Failures set up and not yet struck.
  size_t PendingFailures() const { return failures_.size(); }
  // Printed lines (CR LF pairs) accepted so far.
  int LinesSent() const { return linesSent_; }

  std::string bytes;
  // Number of passes ended, and the length of `bytes` at the end of each.
  int passes = 0;
  std::vector<size_t> passEnds;
  // Every condition reported by Send, in order.
  std::vector<PrinterCondition> failures;
  PrinterCondition statusCondition = PrinterCondition::kReady;

 private:
  struct Failure {
    int line;
    PrinterCondition condition;
  };
  int linesSent_ = 0;  // CR LF pairs accepted so far
  std::vector<Failure> failures_;
};

class HeadlessBackend : public Backend {
 public:
  // Script steps. Keys are handed over one at a time, each when the program looks for a key.
  void Key(uint8_t ch, uint8_t scan = 0) { script_.push_back(KeyEvent{ch, scan}); }
  void Key(KeyEvent k) { script_.push_back(k); }
  void Text(std::string_view text);
  // Later keys are handed over only once the program has gone idle (nothing but polling).
  void WaitIdle() { script_.push_back(IdleMark{}); }
  bool ScriptDone() const { return script_.empty(); }

  void Pump(Pc& pc, int waitMs) override;
  void Tone(int hz, double ticks) override { tones.push_back({hz, ticks}); }
  double Seconds() override { return clock; }
  PrinterPort& Printer() override { return printer; }

  // Called at the start of every look for a key, with the wait the machine asked for; tests use it
  // to see the screen as the user would while the program waits.
  std::function<void(Pc&, int waitMs)> onPump;

  std::vector<ToneRecord> tones;
  RecordingPrinter printer;
  double clock = 0;
  int pumps = 0;
  // Idle looks without a key before the program counts as stuck.
  int idleLimit = 10000;

 private:
  struct IdleMark {};
  std::deque<std::variant<KeyEvent, IdleMark>> script_;
  int idleLooks_ = 0;
};

}  // namespace manual::platform
