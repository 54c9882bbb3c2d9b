// The real machine under the emulated PC: a terminal driven through ncursesw.
//
// The cell memory is the truth. The terminal shows it only when the program looks for a key:
// Pump copies the cells that changed since the last time to the terminal, updates the cursor,
// then takes the typed keys (or waits for them in poll(2)).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace manual::platform {

// Thrown out of Pump when a signal asks the program to stop (SIGTERM, SIGHUP, SIGINT or SIGQUIT
// sent from outside) or the terminal went away (reported as SIGHUP). Whoever catches it restores
// the terminal and ends the process with that signal.
struct Interrupted {
  int signal;
};

// The terminal cursor style (the DECSCUSR parameter) that shows a PC cursor of scan lines
// start-end: a blinking underline (3) for one of 2 lines or fewer, a blinking block (1) for a
// taller one (a start line after the end line splits the cursor: a block too).
int CursorStyleFor(uint8_t cursorStart, uint8_t cursorEnd);

// The cursor as the terminal shows it. A hidden cursor has no position or style.
struct CursorLook {
  bool visible = false;
  int row = 0;     // 0-24
  int column = 0;  // 0-79
  int style = 0;   // CursorStyleFor
  friend bool operator==(const CursorLook&, const CursorLook&) = default;
};
CursorLook LookOf(const Pc& pc);

// What the terminal shows of the PC screen, to find what changed since it was last shown.
class ShownScreen {
 public:
  // A stretch of changed cells within one row.
  struct Run {
    int row;
    int column;
    int length;
    friend bool operator==(const Run&, const Run&) = default;
  };
  struct Changes {
    std::vector<Run> runs;  // row by row, left to right
    bool cursor = false;    // the cursor looks different
    bool Any() const { return cursor || !runs.empty(); }
  };
  // What differs between the PC and what is shown. Before anything was recorded (or after
  // Forget) that is every cell and the cursor.
  Changes Compare(const Pc& pc) const;
  // The terminal shows the PC's screen and cursor as they are (a quick test before Compare).
  bool Shows(const Pc& pc) const;
  // The PC's screen is now what the terminal shows.
  void Record(const Pc& pc);
  // The terminal lost what it showed (it was resized or cleared).
  void Forget();

  // The terminal now shows `cells`; the cursor is as it was.
  void RecordCells(const std::array<uint16_t, kScreenCells>& cells);
  // The terminal scrolled rows top to bottom (0-based) by `shift` rows: up when shift > 0 (row
  // r shows what row r + shift showed), down when shift < 0. The rows that came in are unknown.
  void Scroll(int top, int bottom, int shift);
  // What a row shows; only meaningful when the row is known.
  const uint16_t* Row(int row) const { return &cells_[row * kScreenColumns]; }
  bool RowKnown(int row) const { return rowKnown_[row]; }

 private:
  std::array<bool, kScreenRows> rowKnown_{};
  bool cursorKnown_ = false;
  std::array<uint16_t, kScreenCells> cells_{};
  CursorLook cursor_{};
};

class TerminalBackend : public Backend {
 public:
  // Takes over the terminal on standard input and output: the alternate screen, raw keys
  // (Ctrl+C, Ctrl+Z, Ctrl+S and Ctrl+Q are keys, not signals) and handlers for SIGTERM, SIGHUP,
  // SIGINT, SIGQUIT and SIGWINCH. Throws std::runtime_error when the terminal cannot be used.
  TerminalBackend();
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void Pump(Pc& pc, int waitMs) override;
  void Tone(Pc& pc, int hz, double ticks) override;
  double Seconds() override;

  // Gives the terminal back as it was found: the normal screen, the shell's modes, the cursor's
  // style, the meta key's mode and the previous signal handlers. Safe to call more than once.
  //
  // On a terminal without an alternate screen what was shown stays: lastScreen, when given, is
  // shown first (the program's last screen), and the cursor ends at the start of the line below
  // it, where the shell's prompt gets a line of its own. The size notice does not stay.
  void Restore(const Pc* lastScreen = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  double lastBell_ = -1e9;  // when the last plain bell rang (Seconds)
};

// The notice shown while the terminal is smaller than the PC screen.
constexpr const char* kTooSmallNotice = "manual needs a terminal of at least 80 x 25";

// The lines of the size notice on a terminal of columns x rows: the notice, then the size the
// terminal has, wrapped at spaces ("80 x 25" and the like stay whole) so that every line fits the
// width. Where the rows are too few the size goes first; nothing is ever wider than the terminal
// or more lines than it has rows.
std::vector<std::string> TooSmallNoticeLines(int columns, int rows);

}  // namespace manual::platform
