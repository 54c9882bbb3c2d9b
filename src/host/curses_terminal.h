// Taking over the terminal through curses, and giving it back.
//
// Curses reads the terminal description, sets the terminal's modes, reads the keys (terminal_keys)
// and draws the size notice; the frames of the PC screen are written without it
// (terminal_screen).
#pragma once

#include <string>

#include "platform/palette.h"

struct screen;  // curses' SCREEN

namespace manual::host {

// A string capability of the terminal description, or nullptr when it lacks it.
const char* Capability(const char* name);
// A sequence without its padding ($<...>): the terminals this runs on need none. Empty for
// nullptr.
std::string WithoutPadding(const char* sequence);
// Writes all of `bytes` to fd (a failed write ends it: the terminal is gone).
void WriteAll(int fd, const std::string& bytes);

class CursesTerminal {
 public:
  CursesTerminal() = default;
  ~CursesTerminal();
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // Takes over the terminal on standard input and output: raw keys (Ctrl+C, Ctrl+Z, Ctrl+S and
  // Ctrl+Q are keys, not signals), no echo, the keypad's keys by name, the colours, and xterm's
  // meta mode. Throws std::runtime_error when the terminal cannot be used; what was taken over
  // by then is given back by End.
  void Start();
  // Gives the terminal's modes back as they were found (endwin). Safe to call more than once.
  void End();
  // What goes out after End to give back what curses does not know about: the meta mode.
  std::string ModesAtEnd() const;

  bool active() const { return active_; }
  // What Start found.
  bool utf8 = false;             // the character set is UTF-8
  bool sevenBitInput = false;    // a seven-bit locale: input is taken byte by byte
  bool eightBitMeta = false;     // ... and bytes above 127 are Alt from a terminal's meta key
  bool linuxConsole = false;     // the Linux console (its own cursor and bell sequences)
  bool alternateScreen = false;  // what the program shows goes when it ends
  const char* setCursorStyle = nullptr;  // terminfo Ss
  platform::PairPlan plan;               // how the PC's colours are shown

 private:
  void SetUpColors();

  ::screen* screen_ = nullptr;
  bool active_ = false;           // curses holds the terminal
  bool metaSendsEscape_ = false;  // xterm's mode 1036 was saved and set
};

}  // namespace manual::host
