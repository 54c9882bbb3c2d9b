#include "host/terminfo_terminal.h"

#include <errno.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <wchar.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "platform/cp437.h"

// term.h defines macros named after every terminfo capability (lines, columns, ...); only the
// functions are used here.
#include <term.h>
#undef lines
#undef columns

namespace manual::host {

using platform::ColorDepth;
using platform::TerminalCodes;

namespace {

// xterm's "meta sends escape" (private mode 1036): saved, set while the program runs, restored.
constexpr const char* kSaveAndSetMetaEscape = "\033[?1036s\033[?1036h";
constexpr const char* kRestoreMetaEscape = "\033[?1036r";

// What a signal handler plays back: the undo list and the modes as the terminal noted them
// last. Written only while no handler can read them half-written (the terminal's own thread,
// which the handlers interrupt only between statements that leave them whole: the length is set
// last).
char signalUndo[2048];
volatile sig_atomic_t signalUndoLength = 0;
termios signalModes{};
volatile sig_atomic_t signalActive = 0;  // the terminal is taken over
volatile sig_atomic_t signalModesSaved = 0;

// A locale in which no character lies above 127 (C, POSIX): every byte above 127 that arrives is
// something other than a typed character.
bool SevenBitLocale() {
  for (int byte = 0xA0; byte <= 0xFF; ++byte)
    if (btowc(byte) != WEOF) return false;
  return true;
}

// A whole positive number, or 0.
int PositiveNumber(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value <= 0 || value > 10000) return 0;
  return static_cast<int>(value);
}

bool StartsWith(const char* text, std::string_view prefix) {
  return text != nullptr && std::string_view(text).starts_with(prefix);
}

// The older colour sequences (setf, setb) number red and blue, cyan and brown the other way round.
int SetfColor(int ansi) {
  constexpr int kSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return (ansi & ~7) | kSwap[ansi & 7];
}

std::function<std::string(int)> WithOne(const char* name, int (*map)(int) = nullptr) {
  const char* format = Capability(name);
  if (format == nullptr) return {};
  return [format, map](int a) { return WithoutPadding(tiparm(format, map ? map(a) : a)); };
}

std::function<std::string(int, int)> WithTwo(const char* name) {
  const char* format = Capability(name);
  if (format == nullptr) return {};
  return [format](int a, int b) { return WithoutPadding(tiparm(format, a, b)); };
}

// The description's fields for the frame writer, each from one capability.
struct PlainCode {
  std::string TerminalCodes::*field;
  const char* name;
};
constexpr PlainCode kPlainCodes[] = {
    {&TerminalCodes::scrollForward, "ind"}, {&TerminalCodes::scrollReverse, "ri"},
    {&TerminalCodes::carriageReturn, "cr"}, {&TerminalCodes::down, "cud1"},
    {&TerminalCodes::left, "cub1"},         {&TerminalCodes::insertOne, "ich1"},
    {&TerminalCodes::clear, "clear"},       {&TerminalCodes::normal, "sgr0"},
    {&TerminalCodes::bold, "bold"},         {&TerminalCodes::blink, "blink"},
    {&TerminalCodes::reverse, "rev"},       {&TerminalCodes::charsetOn, "smacs"},
    {&TerminalCodes::charsetOff, "rmacs"},  {&TerminalCodes::marginsOff, "rmam"},
    {&TerminalCodes::marginsOn, "smam"},
};
struct OneParameterCode {
  std::function<std::string(int)> TerminalCodes::*field;
  const char* name;
};
constexpr OneParameterCode kOneParameterCodes[] = {
    {&TerminalCodes::scrollUp, "indn"}, {&TerminalCodes::scrollDown, "rin"},
    {&TerminalCodes::right, "cuf"},     {&TerminalCodes::upBy, "cuu"},
    {&TerminalCodes::downBy, "cud"},
};
struct TwoParameterCode {
  std::function<std::string(int, int)> TerminalCodes::*field;
  const char* name;
};
constexpr TwoParameterCode kTwoParameterCodes[] = {
    {&TerminalCodes::moveTo, "cup"},
    {&TerminalCodes::scrollRows, "csr"},
};
struct FlagCode {
  bool TerminalCodes::*field;
  const char* name;
};
constexpr FlagCode kFlagCodes[] = {
    {&TerminalCodes::autoMargins, "am"},
    {&TerminalCodes::pendingWrap, "xenl"},
};

// Keeps what a signal handler plays back in step with the terminal.
void PublishForSignals(
    const std::array<std::string, static_cast<size_t>(TerminfoTerminal::Change::kCount)>& undo,
    bool active) {
  signalActive = 0;
  size_t length = 0;
  // The terminal's normal attributes first: a fault may come in the middle of a frame.
  std::string normal = WithoutPadding(Capability("sgr0"));
  if (normal.size() <= sizeof signalUndo) {
    std::memcpy(signalUndo, normal.data(), normal.size());
    length = normal.size();
  }
  for (const std::string& bytes : undo) {
    if (length + bytes.size() > sizeof signalUndo) break;
    std::memcpy(signalUndo + length, bytes.data(), bytes.size());
    length += bytes.size();
  }
  signalUndoLength = static_cast<sig_atomic_t>(length);
  signalActive = active ? 1 : 0;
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

std::string ExpandSequence(const char* format, int a, int b) {
  if (format == nullptr) return {};
  return WithoutPadding(tiparm(format, a, b));
}

std::string Expand(const char* name, int a, int b) {
  return ExpandSequence(Capability(name), a, b);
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

TerminalSize ChooseTerminalSize(TerminalSize reported, const char* linesVariable,
                                const char* columnsVariable, TerminalSize described) {
  TerminalSize size;
  if (reported.lines > 0 && reported.columns > 0) return reported;
  // Each of the two on its own: a terminal that reports one but not the other is rare, and then
  // the variable or the description fills the gap.
  size.lines = reported.lines > 0 ? reported.lines : PositiveNumber(linesVariable);
  size.columns = reported.columns > 0 ? reported.columns : PositiveNumber(columnsVariable);
  if (size.lines <= 0) size.lines = described.lines > 0 ? described.lines : 24;
  if (size.columns <= 0) size.columns = described.columns > 0 ? described.columns : 80;
  return size;
}

platform::Glyph LineDrawingGlyph(uint8_t code, const char* acsc, bool canSwitchSets) {
  platform::AsciiGlyph glyph = platform::Cp437ToAscii(code);
  if (glyph.lineDrawing && canSwitchSets && acsc != nullptr) {
    // acsc is pairs: the VT100 key of a character, then what the terminal's alternate set has
    // for it. The last pair for a key counts.
    const char* found = nullptr;
    for (const char* p = acsc; p[0] != '\0' && p[1] != '\0'; p += 2)
      if (p[0] == glyph.ch) found = p + 1;
    if (found != nullptr) return {std::string(1, *found), true};
  }
  return {std::string(1, platform::Cp437ToPlainAscii(code)), false};
}

TerminalCodes CodesFromDescription(ColorDepth depth, TerminalSize size) {
  TerminalCodes codes;
  codes.lines = size.lines;
  codes.columns = size.columns;
  for (const PlainCode& c : kPlainCodes) codes.*c.field = WithoutPadding(Capability(c.name));
  for (const OneParameterCode& c : kOneParameterCodes) codes.*c.field = WithOne(c.name);
  for (const TwoParameterCode& c : kTwoParameterCodes) codes.*c.field = WithTwo(c.name);
  for (const FlagCode& c : kFlagCodes) codes.*c.field = tigetflag(c.name) > 0;
  // One column right: cuf1 where there is one, cuf for more.
  if (const char* one = Capability("cuf1"); codes.right && one != nullptr) {
    auto many = codes.right;
    codes.right = [many, one = WithoutPadding(one)](int n) { return n == 1 ? one : many(n); };
  }
  if (auto insert = WithOne("ich"); codes.insertOne.empty() && insert) codes.insertOne = insert(1);
  // cud1 keeps the column unless it is a line feed that the terminal's modes turn into a
  // carriage return and a line feed.
  termios modes{};
  bool lineFeedReturns = tcgetattr(STDOUT_FILENO, &modes) != 0 ||
                         ((modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0);
  codes.downKeepsColumn = codes.down != "\n" || !lineFeedReturns;
  if (depth != ColorDepth::kMonochrome) {
    codes.foreground = WithOne("setaf");
    codes.background = WithOne("setab");
    if (!codes.foreground || !codes.background) {
      codes.foreground = WithOne("setf", SetfColor);
      codes.background = WithOne("setb", SetfColor);
    }
  }
  return codes;
}

ColorDepth DescribedColorDepth() {
  // The depth follows the number of colours; direct-colour terminals say so with RGB (a flag,
  // or a number or string in some descriptions) or with 2^24 colours.
  bool rgb = tigetflag("RGB") > 0 || tigetnum("RGB") > 0 || Capability("RGB") != nullptr;
  bool colourSequences = (Capability("setaf") != nullptr && Capability("setab") != nullptr) ||
                         (Capability("setf") != nullptr && Capability("setb") != nullptr);
  if (!colourSequences) return ColorDepth::kMonochrome;
  return platform::ColorDepthFor(tigetnum("colors"), rgb);
}

bool AsksForCursorStyle(const char* term, const char* (*environment)(const char*)) {
  auto set = [environment](const char* name) {
    const char* value = environment(name);
    return value != nullptr && *value != '\0';
  };
  // tmux takes the query and answers what it can; GNU screen shows it or passes it on.
  if (set("TMUX") || StartsWith(term, "tmux")) return true;
  if (set("STY") || StartsWith(term, "screen") || StartsWith(term, "putty")) return false;
  // Terminals that name themselves in the environment and take DECRQSS.
  for (const char* name : {"XTERM_VERSION", "VTE_VERSION", "KONSOLE_VERSION", "KITTY_WINDOW_ID",
                           "WEZTERM_EXECUTABLE", "ALACRITTY_WINDOW_ID"})
    if (set(name)) return true;
  for (std::string_view prefix : {"xterm-kitty", "foot", "alacritty", "wezterm", "contour"})
    if (StartsWith(term, prefix)) return true;
  // Plain "xterm" and the like without a name in the environment may be PuTTY.
  return false;
}

const char* KnownCursorStyleSequence(const char* term) {
  // Each of these takes DECSCUSR (ESC [ n SP q) though its description has no Ss.
  for (std::string_view prefix : {"rxvt-unicode", "xterm-kitty", "kitty", "mlterm"})
    if (StartsWith(term, prefix)) return "\033[%p1%d q";
  return nullptr;
}

TerminfoTerminal::~TerminfoTerminal() {
  GiveBack();
}

void TerminfoTerminal::Start() {
  // Only the character set is taken from the environment (LC_ALL, LC_CTYPE, LANG): it decides
  // how keys and glyphs are coded. Numbers, messages and the rest stay the program's own.
  std::setlocale(LC_CTYPE, "");
  utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const char* term = std::getenv("TERM");
  std::string termName = term != nullptr ? term : "";
  linuxConsole = StartsWith(term, "linux");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw std::runtime_error("standard input and output must be a terminal");
  const std::string refused = "cannot use the terminal type \"" + termName + "\": ";
  if (termName.empty())
    throw std::runtime_error(refused + "TERM is not set (run with TERM=xterm-256color)");
  // A type that cannot place the cursor (a printing terminal, a "dumb" one that only scrolls) is
  // refused before anything reaches the terminal.
  const std::string cannotPlace =
      "it cannot place the cursor (run it in a terminal emulator, or with TERM=xterm-256color "
      "where the terminal is one)";
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != 0) {
    if (status == 1) throw std::runtime_error(refused + cannotPlace);  // a printing terminal
    throw std::runtime_error(refused +
                             "this system has no description of it (install its description, "
                             "for example the package ncurses-term, or run with "
                             "TERM=xterm-256color)");
  }
  if (Capability("cup") == nullptr || tigetflag("hc") > 0)
    throw std::runtime_error(refused + cannotPlace);

  described_ = {tigetnum("lines"), tigetnum("cols")};
  setCursorStyle = Capability("Ss");
  resetCursorStyle = Capability("Se");
  if (setCursorStyle == nullptr) setCursorStyle = KnownCursorStyleSequence(term);
  asksCursorStyle =
      AsksForCursorStyle(term, [](const char* name) -> const char* { return std::getenv(name); });
  alternateScreen = Capability("smcup") != nullptr && Capability("rmcup") != nullptr;
  acsc = Capability("acsc");
  canSwitchSets = Capability("smacs") != nullptr && Capability("rmacs") != nullptr;
  // Alt with a letter: xterm's default sends it as the letter with the eighth bit set (in UTF-8,
  // "c" becomes "ã"), which cannot be told from a typed character. Where the terminal is xterm or
  // says it is like it, Alt is asked to send Escape and the letter instead.
  metaSendsEscape_ = tigetflag("XT") > 0 || StartsWith(term, "xterm");
  // Where no character is above 127, such a byte from a terminal with a meta key is Alt.
  sevenBitInput = !utf8 && SevenBitLocale();
  eightBitMeta = sevenBitInput && tigetflag("km") > 0;
  depth = DescribedColorDepth();

  if (tcgetattr(STDIN_FILENO, &saved_) == 0) modesSaved_ = true;
  Take();
}

void TerminfoTerminal::SetModes() {
  if (!modesSaved_) return;
  // Every key reaches the program: no signals from Ctrl+C / Ctrl+\ / Ctrl+Z, no flow control
  // from Ctrl+S / Ctrl+Q, no literal-next from Ctrl+V, Enter arrives as CR, no echo, each byte as
  // it comes.
  termios modes = saved_;
  modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | IEXTEN | ECHO | ECHONL);
  modes.c_iflag &=
      ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
  // A line feed goes out as itself, not as a carriage return and a line feed: the frames move
  // the cursor down a row with it and keep the column.
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  while (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0 && errno == EINTR) {
  }
}

std::string TerminfoTerminal::TakeSequence() const {
  std::string bytes;
  if (alternateScreen) bytes += WithoutPadding(Capability("smcup"));
  bytes += WithoutPadding(Capability("enacs"));  // the alternate character set, where asked for
  bytes += WithoutPadding(Capability("smkx"));
  // The cursor is hidden until a frame shows it.
  bytes += WithoutPadding(Capability("civis"));
  if (metaSendsEscape_) bytes += kSaveAndSetMetaEscape;
  return bytes;
}

void TerminfoTerminal::Take() {
  // After a give-back the shell's modes may have changed meanwhile: they are what goes back next.
  if (!active_ && modesSaved_) tcgetattr(STDIN_FILENO, &saved_);
  signalModes = saved_;
  signalModesSaved = modesSaved_ ? 1 : 0;
  // Noted before anything changes, so that a signal from here on gives back what was changed.
  NoteChange(Change::kCursorVisible, WithoutPadding(Capability("cnorm")));
  NoteChange(Change::kKeypad, WithoutPadding(Capability("rmkx")));
  NoteChange(Change::kAlternateScreen, alternateScreen ? WithoutPadding(Capability("rmcup")) : "");
  NoteChange(Change::kMetaEscape, metaSendsEscape_ ? kRestoreMetaEscape : "");
  active_ = true;
  PublishForSignals(undo_, true);
  SetModes();
  WriteAll(STDOUT_FILENO, TakeSequence());
}

void TerminfoTerminal::NoteChange(Change change, std::string undo) {
  undo_[static_cast<size_t>(change)] = std::move(undo);
  PublishForSignals(undo_, active_);
}

void TerminfoTerminal::GiveBack(const std::string& before) {
  if (!active_) return;
  active_ = false;
  PublishForSignals(undo_, false);
  std::string bytes = before + WithoutPadding(Capability("sgr0"));
  for (const std::string& undo : undo_) bytes += undo;
  WriteAll(STDOUT_FILENO, bytes);
  if (modesSaved_) {
    while (tcsetattr(STDIN_FILENO, TCSANOW, &saved_) != 0 && errno == EINTR) {
    }
  }
}

TerminalSize TerminfoTerminal::Size() const {
  TerminalSize reported;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 || ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0)
    reported = {size.ws_row, size.ws_col};
  return ChooseTerminalSize(reported, std::getenv("LINES"), std::getenv("COLUMNS"), described_);
}

void GiveBackFromSignalHandler() {
  if (signalActive == 0) return;
  signalActive = 0;
  size_t done = 0;
  auto length = static_cast<size_t>(signalUndoLength);
  while (done < length) {
    ssize_t n = write(STDOUT_FILENO, signalUndo + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (signalModesSaved != 0) tcsetattr(STDIN_FILENO, TCSANOW, &signalModes);
}

}  // namespace manual::host
