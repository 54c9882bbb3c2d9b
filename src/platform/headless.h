// The headless machine used by tests: keys come from a script, the cells are read back directly,
// tones and printer bytes are recorded.
#pragma once

#include <array>
#include <cstdint>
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
  void StartPass(std::string_view title) override { titles.emplace_back(title); }
  PrinterCondition Send(std::string_view bytes) override;
  void EndSheet() override { sheetEnds.push_back(bytes.size()); }
  PrinterCondition Status() override { return statusCondition; }
  PrinterCondition EndPass() override;
  void CancelPass() override;
  std::string Problem() const override { return problem; }

  // Fails the send that would start printed line `line` (1-based, counting every CR LF sent so
  // far, over all passes) with `condition`, once; afterwards the printer works again. Several
  // failures may be set up; each strikes once, in the order of their lines (for the same line, in
  // the order they were set up), so FailAtLine(1, c) twice fails the first two attempts to print
  // anything at all.
  void FailAtLine(int line, PrinterCondition condition);
  // The send that would start printed line `line` waits for a printer that does not answer, as
  // the spooler port does: it calls the wait hook `looks` times (stopping early when the hook
  // says stop), then fails with kNotReady. Once, like FailAtLine.
  void StallAtLine(int line, int looks);
  // Failures set up and not yet struck.
  size_t PendingFailures() const { return failures_.size(); }
  // Printed lines (CR LF pairs) accepted so far.
  int LinesSent() const { return linesSent_; }

  std::string bytes;
  // Number of passes ended (handed on or cancelled), and the length of `bytes` at the end of
  // each.
  int passes = 0;
  std::vector<size_t> passEnds;
  // The length of `bytes` when each cancelled pass was cancelled.
  std::vector<size_t> cancels;
  // The title of every pass started, in order.
  std::vector<std::string> titles;
  // The length of `bytes` at every end of a sheet.
  std::vector<size_t> sheetEnds;
  // Every condition reported by Send, in order.
  std::vector<PrinterCondition> failures;
  PrinterCondition statusCondition = PrinterCondition::kReady;
  // What EndPass reports.
  PrinterCondition endCondition = PrinterCondition::kReady;
  std::string problem;
  // Calls of the wait hook made while stalling.
  int waitLooks = 0;

 private:
  struct Failure {
    int line;
    PrinterCondition condition;
    int stallLooks;  // 0: fail at once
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
  void Tone(Pc& pc, int hz, double ticks) override {
    tones.push_back({hz, ticks});
    screensAtTones.push_back(pc.cells);
  }
  double Seconds() override { return clock; }

  // Called at the start of every look for a key, with the wait the machine asked for; tests use it
  // to see the screen as the user would while the program waits.
  std::function<void(Pc&, int waitMs)> onPump;

  std::vector<ToneRecord> tones;
  // The cells of the screen as each tone sounded.
  std::vector<CellArray> screensAtTones;
  double clock = 0;
  int pumps = 0;
  // Idle looks without a key before the program counts as stuck.
  int idleLimit = 10000;

 private:
  struct IdleMark {};
  std::deque<std::variant<KeyEvent, IdleMark>> script_;
  int idleLooks_ = 0;
};

// A PC on the headless backend with a recording printer on its port: the machine every test,
// benchmark and fuzz target builds on.
struct HeadlessPc {
  HeadlessBackend backend;
  RecordingPrinter printer;
  Pc pc{backend, printer};
};

}  // namespace manual::platform
