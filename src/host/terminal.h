// The real machine under the emulated PC: a terminal driven from its terminfo description.
//
// The cell memory is the truth. The terminal shows it only when the program looks for a key:
// Pump copies the cells that changed since the last time to the terminal, updates the cursor,
// then takes the typed keys (or waits for them in poll(2)).
//
// The backend is glue over four parts: taking the terminal and giving it back (terminfo_terminal),
// the frames and the size notice (terminal_screen), key reading (terminal_keys) and signals
// (terminal_signals, which also declares Interrupted, thrown out of Pump; a stop gives the
// terminal back until the process goes on).
#pragma once

#include <memory>

#include "host/terminal_signals.h"
#include "platform/pc.h"

namespace manual::host {

class TerminalBackend : public platform::Backend {
 public:
  // Takes over the terminal on standard input and output: the alternate screen, raw keys
  // (Ctrl+C, Ctrl+Z, Ctrl+S and Ctrl+Q are keys, not signals), with the signal handlers in place
  // first (terminal_signals). Throws std::runtime_error when the terminal cannot be used.
  TerminalBackend();
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void Pump(platform::Pc& pc, int waitMs) override;
  void Tone(platform::Pc& pc, int hz, double ticks) override;
  double Seconds() override;

  // Gives the terminal back as it was found: the normal screen, the shell's modes, the cursor,
  // its style, the keypad's and the meta key's modes and the previous signal handlers. Safe to
  // call more than once.
  //
  // lastScreen, when given, is shown first (the program's last screen), so that a terminal
  // without an alternate screen, or one that ignores it, keeps that rather than the manual; the
  // cursor ends at the start of the line below it, where the shell's prompt gets a line of its
  // own. Without it the alternate screen is cleared before it is left. The size notice does not
  // stay.
  void Restore(const platform::Pc* lastScreen = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  double lastBell_ = -1e9;  // when the last plain bell rang (Seconds)
};

}  // namespace manual::host
