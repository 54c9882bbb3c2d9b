// Taking over the terminal from its terminfo description alone, and giving it back.
//
// The description is read once (setupterm); its sequences are looked up with tigetstr, tigetflag
// and tigetnum and expanded with tiparm. The terminal's modes (termios) are set here, and every
// other change made to the terminal (keypad mode, alternate screen, cursor, xterm's meta mode,
// the cursor's style) is noted in an undo list that every way out plays back: the normal end,
// an exception, a signal that ends the process, a stop from the shell.
#pragma once

#include <termios.h>

#include <array>
#include <string>

#include "platform/frame_writer.h"
#include "platform/palette.h"

namespace manual::host {

// A string capability of the terminal description, or nullptr when it lacks it.
const char* Capability(const char* name);
// A sequence without its padding ($<...>): the terminals this runs on need none. Empty for
// nullptr.
std::string WithoutPadding(const char* sequence);
// A capability expanded with its parameters (tiparm), without padding; empty when it is missing.
std::string Expand(const char* name, int a = 0, int b = 0);
// A sequence with parameters (tiparm), without padding; empty for nullptr.
std::string ExpandSequence(const char* format, int a = 0, int b = 0);
// Writes all of `bytes` to fd (a failed write ends it: the terminal is gone).
void WriteAll(int fd, const std::string& bytes);

// The size of the terminal: what the terminal reports (TIOCGWINSZ) wins; LINES and COLUMNS
// stand in only where it reports nothing, then the description's own lines and cols, then
// 24 x 80. Values of 0 or less count as unknown.
struct TerminalSize {
  int lines = 0;
  int columns = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};
TerminalSize ChooseTerminalSize(TerminalSize reported, const char* linesVariable,
                                const char* columnsVariable, TerminalSize described);

// How code page 437 code `code` is drawn where the terminal cannot show Unicode: a line-drawing
// character of the alternate set where the description's acsc has it (and the terminal can
// switch sets), else a plain ASCII stand-in.
platform::Glyph LineDrawingGlyph(uint8_t code, const char* acsc, bool canSwitchSets);

// The terminal description's sequences for the frame writer, from one table of fields and
// capability names. Colours only at a depth that has them.
platform::TerminalCodes CodesFromDescription(platform::ColorDepth depth, TerminalSize size);

// The colour depth of the terminal description read last: from its number of colours, RGB
// (direct colour) where it says so, none without colour sequences.
platform::ColorDepth DescribedColorDepth();

// Whether the terminal is known to take DECRQSS, the query for the cursor's style, as a query
// (never showing it as text or sending it back as keys): xterm, tmux and the terminals that name
// themselves in the environment. GNU screen and PuTTY (which says it is "xterm") do not.
// `environment` looks a variable up (getenv).
bool AsksForCursorStyle(const char* term, const char* (*environment)(const char*));

// The sequence that sets the cursor's style (DECSCUSR) where the description lacks Ss but the
// terminal family is known to take it (rxvt-unicode, kitty, mlterm); nullptr elsewhere.
const char* KnownCursorStyleSequence(const char* term);

class TerminfoTerminal {
 public:
  // The changes made to the terminal that are undone at the end, in the order they are undone.
  enum class Change {
    kCursorVisible,    // cnorm
    kKeypad,           // rmkx
    kAlternateScreen,  // rmcup
    kCursorStyle,      // the user's style, or the default one
    kMetaEscape,       // xterm's mode 1036 as it was
    kCount
  };

  TerminfoTerminal() = default;
  ~TerminfoTerminal();
  TerminfoTerminal(const TerminfoTerminal&) = delete;
  TerminfoTerminal& operator=(const TerminfoTerminal&) = delete;

  // Reads the description of $TERM and takes over the terminal on standard input and output.
  // Throws std::runtime_error when the terminal cannot be used (nothing reached it then).
  void Start();
  // Gives the terminal back as it was found: `before` goes out first (where the cursor is to
  // stay), then the undo list, then the modes. Safe to call more than once; Take takes it again.
  void GiveBack(const std::string& before = {});
  // Takes the terminal again after GiveBack, or after the shell took it while the process was
  // stopped: the modes and every change again. What was shown must be drawn afresh.
  void Take();
  // Notes what undoes a change, or nothing (an empty string) to forget it.
  void NoteChange(Change change, std::string undo);

  bool active() const { return active_; }
  // The terminal's size now.
  TerminalSize Size() const;

  // What Start found.
  bool utf8 = false;             // the character set is UTF-8
  bool sevenBitInput = false;    // a seven-bit locale: input is taken byte by byte
  bool eightBitMeta = false;     // ... and bytes above 127 are Alt from a terminal's meta key
  bool linuxConsole = false;     // the Linux console (its own cursor and bell sequences)
  bool alternateScreen = false;  // what the program shows goes when it ends
  bool asksCursorStyle = false;  // the user's cursor style may be asked for
  const char* setCursorStyle = nullptr;    // terminfo Ss, or the family's known sequence
  const char* resetCursorStyle = nullptr;  // terminfo Se
  const char* acsc = nullptr;              // the alternate set's line-drawing characters
  bool canSwitchSets = false;              // smacs and rmacs
  platform::ColorDepth depth = platform::ColorDepth::kMonochrome;

 private:
  // The sequences that make the changes, in the order they are made.
  std::string TakeSequence() const;
  void SetModes();

  bool active_ = false;
  bool modesSaved_ = false;
  termios saved_{};
  bool metaSendsEscape_ = false;
  TerminalSize described_;
  std::array<std::string, static_cast<size_t>(Change::kCount)> undo_;
};

// Gives the terminal back from a signal handler: only async-signal-safe calls, with what the
// terminal noted last. Does nothing when no terminal is taken over.
void GiveBackFromSignalHandler();

}  // namespace manual::host
