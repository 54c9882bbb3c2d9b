#include "host/curses_terminal.h"

#include <errno.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>
#include <wchar.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace manual::host {

using platform::ColorDepth;

namespace {

// xterm's "meta sends escape" (private mode 1036): saved, set while the program runs, restored.
constexpr const char* kSaveAndSetMetaEscape = "\033[?1036s\033[?1036h";
constexpr const char* kRestoreMetaEscape = "\033[?1036r";

bool TerminalTypeUsable();

// A locale in which no character lies above 127 (C, POSIX): every byte above 127 that arrives is
// something other than a typed character.
bool SevenBitLocale() {
  for (int byte = 0xA0; byte <= 0xFF; ++byte)
    if (btowc(byte) != WEOF) return false;
  return true;
}

}  // namespace

const char* Capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

std::string WithoutPadding(const char* sequence) {
  std::string out;
  if (sequence == nullptr) return out;
  for (const char* p = sequence; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

CursesTerminal::~CursesTerminal() {
  End();
  if (screen_ != nullptr) delscreen(screen_);
}

void CursesTerminal::Start() {
  // Only the character set is taken from the environment (LC_ALL, LC_CTYPE, LANG): it decides
  // how keys and glyphs are coded. Numbers, messages and the rest stay the program's own.
  std::setlocale(LC_CTYPE, "");
  utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const char* term = std::getenv("TERM");
  linuxConsole = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw std::runtime_error("standard input and output must be a terminal");
  // newterm leaks when the terminal type is unknown; find that out first. A type that cannot
  // place the cursor is refused the same way, before anything reaches the terminal.
  if (!TerminalTypeUsable() || (screen_ = newterm(nullptr, stdout, stdin)) == nullptr)
    throw std::runtime_error(std::string("cannot use the terminal type \"") +
                             (term != nullptr ? term : "") + "\"");
  active_ = true;
  raw();
  noecho();
  nonl();
  // The cursor is hidden until a frame shows it. ncurses learns it here, so that endwin shows it
  // again; the frames show and hide it themselves.
  curs_set(0);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  typeahead(-1);  // an update is always finished, typed keys or not
  // Curses hands an Escape over at once; how long it waits for what may follow is the key
  // parser's business (terminal_keys).
  set_escdelay(0);

  // Every key reaches the program: no signals from Ctrl+C / Ctrl+\ / Ctrl+Z, no flow control
  // from Ctrl+S / Ctrl+Q, no literal-next from Ctrl+V, Enter arrives as CR.
  termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) == 0) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | IEXTEN | ECHO);
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    def_prog_mode();
  }

  setCursorStyle = Capability("Ss");
  alternateScreen = Capability("smcup") != nullptr && Capability("rmcup") != nullptr;
  // Alt with a letter: xterm's default sends it as the letter with the eighth bit set (in UTF-8,
  // "c" becomes "ã"), which cannot be told from a typed character. Where the terminal is xterm or
  // says it is like it, Alt is asked to send Escape and the letter instead.
  if (tigetflag("XT") > 0 || (term != nullptr && std::strncmp(term, "xterm", 5) == 0)) {
    WriteAll(STDOUT_FILENO, kSaveAndSetMetaEscape);
    metaSendsEscape_ = true;
  }
  // Where no character is above 127, such a byte from a terminal with a meta key is Alt.
  sevenBitInput = !utf8 && SevenBitLocale();
  eightBitMeta = sevenBitInput && tigetflag("km") > 0;
  SetUpColors();
}

void CursesTerminal::SetUpColors() {
  ColorDepth depth = ColorDepth::kMonochrome;
  if (has_colors() && start_color() == OK)
    depth = platform::ChooseColorDepth(true, COLORS, COLOR_PAIRS);
  plan = platform::PlanPairs(depth, depth == ColorDepth::kMonochrome ? 0 : COLOR_PAIRS);
  if (depth == ColorDepth::kMonochrome) return;
  // The frames set the colours of every PC cell themselves (FrameWriter); ncurses draws only
  // blanks and the size notice, in pair 0. Pair 0 keeps the terminal's own colours, so that
  // whatever lies outside the PC screen (a terminal larger than 80 x 25, the size notice) shows
  // them; where the terminal cannot go back to its own colours, or has one pair too few for the
  // PC's mixes (pair 0 then stands for light grey on black), it is light grey on black.
  if (plan.pairZeroIsGrey || use_default_colors() != OK)
    assume_default_colors(platform::TerminalColor(7, depth), platform::TerminalColor(0, depth));
  // Blanks (an erased screen, what lies outside the PC screen) are in pair 0: the terminal's own
  // colours, or light grey on black where pair 0 must stand for that mix.
  wbkgdset(stdscr, static_cast<chtype>(' ') | COLOR_PAIR(0));
}

void CursesTerminal::End() {
  if (!active_) return;
  active_ = false;
  endwin();
}

std::string CursesTerminal::ModesAtEnd() const {
  return metaSendsEscape_ ? kRestoreMetaEscape : "";
}

}  // namespace manual::host

// term.h defines macros named after every terminfo capability (lines, columns, ...), so it comes
// after everything else.
#include <term.h>

namespace manual::host {
namespace {

// Whether the terminal database describes $TERM as a screen the program can use: one that can
// place the cursor anywhere (not a printing terminal, nor a "dumb" one that only scrolls).
bool TerminalTypeUsable() {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return false;
  bool usable = Capability("cup") != nullptr && tigetflag("hc") <= 0;
  del_curterm(cur_term);
  return usable;
}

}  // namespace
}  // namespace manual::host
