#include "platform/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/cp437.h"
#include "platform/frame_writer.h"
#include "platform/key_decoder.h"
#include "platform/palette.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace manual::platform {

// --- cursor and change tracking

int CursorStyleFor(uint8_t cursorStart, uint8_t cursorEnd) {
  constexpr int kBlinkingBlock = 1;
  constexpr int kBlinkingUnderline = 3;
  int start = cursorStart & 0x1F;
  int end = cursorEnd & 0x1F;
  if (start > end) return kBlinkingBlock;
  return end - start + 1 <= 2 ? kBlinkingUnderline : kBlinkingBlock;
}

CursorLook LookOf(const Pc& pc) {
  if (!pc.CursorVisible()) return CursorLook{};
  return CursorLook{true, std::clamp(pc.cursorRow, 0, kScreenRows - 1),
                    std::clamp(pc.cursorColumn, 0, kScreenColumns - 1),
                    CursorStyleFor(pc.cursorStart, pc.cursorEnd)};
}

ShownScreen::Changes ShownScreen::Compare(const Pc& pc) const {
  Changes changes;
  for (int row = 0; row < kScreenRows; ++row) {
    const uint16_t* now = &pc.cells[row * kScreenColumns];
    const uint16_t* was = Row(row);
    const bool known = rowKnown_[row];
    int column = 0;
    while (column < kScreenColumns) {
      if (known && now[column] == was[column]) {
        ++column;
        continue;
      }
      int first = column;
      while (column < kScreenColumns && (!known || now[column] != was[column])) ++column;
      changes.runs.push_back({row, first, column - first});
    }
  }
  changes.cursor = !cursorKnown_ || LookOf(pc) != cursor_;
  return changes;
}

bool ShownScreen::Shows(const Pc& pc) const {
  return cursorKnown_ && LookOf(pc) == cursor_ &&
         std::all_of(rowKnown_.begin(), rowKnown_.end(), [](bool known) { return known; }) &&
         std::memcmp(pc.cells.data(), cells_.data(), sizeof cells_) == 0;
}

void ShownScreen::Record(const Pc& pc) {
  RecordCells(pc.cells);
  cursor_ = LookOf(pc);
  cursorKnown_ = true;
}

void ShownScreen::RecordCells(const std::array<uint16_t, kScreenCells>& cells) {
  cells_ = cells;
  rowKnown_.fill(true);
}

void ShownScreen::Forget() {
  rowKnown_.fill(false);
  cursorKnown_ = false;
}

void ShownScreen::Scroll(int top, int bottom, int shift) {
  top = std::max(top, 0);
  bottom = std::min(bottom, kScreenRows - 1);
  const int count = std::abs(shift);
  if (shift == 0 || bottom < top) return;
  if (count > bottom - top) {
    for (int row = top; row <= bottom; ++row) rowKnown_[row] = false;
    return;
  }
  auto move = [&](int to, int from) {
    std::copy_n(&cells_[from * kScreenColumns], kScreenColumns, &cells_[to * kScreenColumns]);
    rowKnown_[to] = rowKnown_[from];
  };
  if (shift > 0) {
    for (int row = top; row + count <= bottom; ++row) move(row, row + count);
    for (int row = bottom - count + 1; row <= bottom; ++row) rowKnown_[row] = false;
  } else {
    for (int row = bottom; row - count >= top; --row) move(row, row - count);
    for (int row = top; row < top + count; ++row) rowKnown_[row] = false;
  }
}

// --- the size notice

namespace {

// The words of a text, split at spaces; a size ("80 x 25") is one word.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = std::min(text.find(' ', start), text.size());
    std::string word = text.substr(start, end - start);
    if (!words.empty() && (word == "x" || words.back().ends_with(" x")))
      words.back() += ' ' + word;
    else if (!word.empty())
      words.push_back(word);
    start = end + 1;
  }
  return words;
}

// Greedy wrapping of words (each kept whole where it fits) into lines of at most width.
void Wrap(const std::vector<std::string>& words, int width, std::vector<std::string>& lines) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) <= width) {
      line += ' ' + word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    line = word.substr(0, static_cast<size_t>(width));
  }
  if (!line.empty()) lines.push_back(line);
}

}  // namespace

std::vector<std::string> TooSmallNoticeLines(int columns, int rows) {
  if (columns < 1 || rows < 1) return {};
  std::vector<std::string> lines;
  Wrap(Words(kTooSmallNotice), columns, lines);
  std::vector<std::string> withSize = lines;
  Wrap(Words("(this one is " + std::to_string(columns) + " x " + std::to_string(rows) + ")"),
       columns, withSize);
  if (static_cast<int>(withSize.size()) <= rows) return withSize;
  lines.resize(std::min(lines.size(), static_cast<size_t>(rows)));
  return lines;
}

// --- signals
//
// The handlers only note the signal and write a byte to a pipe; Pump waits on that pipe beside
// the terminal and acts on the note.

namespace {

int signalPipe[2] = {-1, -1};
volatile sig_atomic_t pendingSignal = 0;
volatile sig_atomic_t resizePending = 0;

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

extern "C" void NoteSignal(int sig) {
  int savedErrno = errno;
  if (sig == SIGWINCH)
    resizePending = 1;
  else if (pendingSignal == 0)
    pendingSignal = sig;
  if (signalPipe[1] >= 0) {
    char byte = 0;
    ssize_t ignored = write(signalPipe[1], &byte, 1);
    (void)ignored;
  }
  errno = savedErrno;
}

TerminalBackend* activeBackend = nullptr;
std::terminate_handler previousTerminate = nullptr;

void RestoreThenTerminate() {
  if (activeBackend != nullptr) activeBackend->Restore();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

// How long an Escape waits for the rest of a key sequence, and how long a sequence that stopped
// half way waits for its end. An answer from the terminal is never typed, so the rest of one is
// worth a longer wait.
constexpr int kEscapeDelayMs = 50;
constexpr int kSequenceWaitMs = 50;
constexpr int kReplyWaitMs = 500;
// How long the end waits for the answers to the queries, so that they do not reach the shell.
constexpr int kRepliesAtEndMs = 500;

// The queries that go out before the cursor style is first changed: the style the user has
// (DECRQSS for DECSCUSR), then the device attributes (DA1), which every terminal answers, so that
// their answer shows when everything has come back.
constexpr const char* kAskCursorStyle = "\033P$q q\033\\\033[c";
// xterm's "meta sends escape" (private mode 1036): saved, set while the program runs, restored.
constexpr const char* kSaveAndSetMetaEscape = "\033[?1036s\033[?1036h";
constexpr const char* kRestoreMetaEscape = "\033[?1036r";

// Readable-but-empty wake-ups in a row after which standard input counts as gone.
constexpr int kEmptyWakeLimit = 100;

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

bool TerminalTypeUsable();

const char* StringCapability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

// A locale in which no character lies above 127 (C, POSIX): every byte above 127 that arrives is
// something other than a typed character.
bool SevenBitLocale() {
  for (int byte = 0xA0; byte <= 0xFF; ++byte)
    if (btowc(byte) != WEOF) return false;
  return true;
}

int MillisecondsSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int>((now.tv_sec - start.tv_sec) * 1000 +
                          (now.tv_nsec - start.tv_nsec) / 1000000);
}

// A sequence without its padding ($<...>): the terminals this runs on need none.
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

std::string Plain(const char* name) {
  return WithoutPadding(StringCapability(name));
}

std::function<std::string(int)> WithOne(const char* name, int (*map)(int) = nullptr) {
  const char* format = StringCapability(name);
  if (format == nullptr) return {};
  return [format, map](int a) { return WithoutPadding(tiparm(format, map ? map(a) : a)); };
}

std::function<std::string(int, int)> WithTwo(const char* name) {
  const char* format = StringCapability(name);
  if (format == nullptr) return {};
  return [format](int a, int b) { return WithoutPadding(tiparm(format, a, b)); };
}

// The older colour sequences (setf, setb) number red and blue, cyan and brown the other way round.
int SetfColor(int ansi) {
  constexpr int kSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return (ansi & ~7) | kSwap[ansi & 7];
}

std::string Utf8(char32_t ch) {
  std::string out;
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
  return out;
}

}  // namespace

struct TerminalBackend::Impl {
  SCREEN* screen = nullptr;
  bool active = false;
  bool utf8 = false;
  bool sevenBitInput = false;  // a seven-bit locale: input is taken byte by byte
  bool linuxConsole = false;
  bool alternateScreen = false;  // what the program shows goes when it ends
  bool metaSendsEscape = false;  // xterm's mode 1036 was saved and set
  PairPlan plan;
  KeyDecoder decoder;
  ShownScreen shown;
  bool tooSmall = false;
  bool noticeShown = false;
  bool repaint = true;                   // the terminal must be cleared and drawn afresh
  int visibility = -1;                   // the cursor is shown (1) or hidden (0)
  int cursorStyle = 0;                   // last DECSCUSR parameter sent, 0 for none
  const char* setCursorStyle = nullptr;  // terminfo Ss
  bool cursorStyleAsked = false;         // the user's style was asked for
  std::unique_ptr<FrameWriter> writer;   // made for the terminal at the first frame
  std::string hideCursor, showCursor;    // civis, cnorm
  // What goes to the terminal: a frame is gathered here and written at once.
  std::string output;
  bool inFrame = false;
  int emptyWakes = 0;
  struct sigaction previous[5];

  void StartCurses();
  void SetUpColors();
  void LearnKeys();
  void InstallSignals();
  void RemoveSignals();
  void CheckSignals(bool drain = false);
  void Resize();
  void Present(const Pc& pc);
  void PrepareWriter();
  void Send(const std::string& bytes);
  void ShowNotice();
  void SetVisibility(int v);
  void SendCursorStyle(int style);
  std::string CursorStyleAtEnd() const;
  std::vector<TermInput> ReadBurst();
  void ReadKeys(Pc& pc);
  void CollectReplies();
  std::string LeaveScreen(const Pc* lastScreen);
  bool WaitForInput(int ms);
};

void TerminalBackend::Impl::StartCurses() {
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
  if (!TerminalTypeUsable() || (screen = newterm(nullptr, stdout, stdin)) == nullptr)
    throw std::runtime_error(std::string("cannot use the terminal type \"") +
                             (term != nullptr ? term : "") + "\"");
  active = true;
  raw();
  noecho();
  nonl();
  // The cursor is hidden until a frame shows it. ncurses learns it here, so that endwin shows it
  // again; the frames show and hide it themselves.
  curs_set(0);
  visibility = 0;
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  typeahead(-1);  // an update is always finished, typed keys or not
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kEscapeDelayMs);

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

  setCursorStyle = StringCapability("Ss");
  alternateScreen = StringCapability("smcup") != nullptr && StringCapability("rmcup") != nullptr;
  // Alt with a letter: xterm's default sends it as the letter with the eighth bit set (in UTF-8,
  // "c" becomes "ã"), which cannot be told from a typed character. Where the terminal is xterm or
  // says it is like it, Alt is asked to send Escape and the letter instead.
  if (tigetflag("XT") > 0 || (term != nullptr && std::strncmp(term, "xterm", 5) == 0)) {
    WriteAll(STDOUT_FILENO, kSaveAndSetMetaEscape);
    metaSendsEscape = true;
  }
  // Where no character is above 127, such a byte from a terminal with a meta key is Alt.
  sevenBitInput = !utf8 && SevenBitLocale();
  decoder.SetEightBitMeta(sevenBitInput && tigetflag("km") > 0);
  SetUpColors();
  LearnKeys();
  tooSmall = LINES < kScreenRows || COLS < kScreenColumns;
}

void TerminalBackend::Impl::SetUpColors() {
  ColorDepth depth = ColorDepth::kMonochrome;
  if (has_colors() && start_color() == OK) depth = ChooseColorDepth(true, COLORS, COLOR_PAIRS);
  plan = PlanPairs(depth, depth == ColorDepth::kMonochrome ? 0 : COLOR_PAIRS);
  if (depth == ColorDepth::kMonochrome) return;
  // The frames set the colours of every PC cell themselves (FrameWriter); ncurses draws only
  // blanks and the size notice, in pair 0. Pair 0 keeps the terminal's own colours, so that
  // whatever lies outside the PC screen (a terminal larger than 80 x 25, the size notice) shows
  // them; where the terminal cannot go back to its own colours, or has one pair too few for the
  // PC's mixes (pair 0 then stands for light grey on black), it is light grey on black.
  if (plan.pairZeroIsGrey || use_default_colors() != OK)
    assume_default_colors(TerminalColor(7, depth), TerminalColor(0, depth));
  // Blanks (an erased screen, what lies outside the PC screen) are in pair 0: the terminal's own
  // colours, or light grey on black where pair 0 must stand for that mix.
  wbkgdset(stdscr, static_cast<chtype>(' ') | COLOR_PAIR(0));
}

void TerminalBackend::Impl::LearnKeys() {
  for (const std::string& name : KeyDecoder::ExtendedKeyNames()) {
    const char* sequence = StringCapability(name.c_str());
    if (sequence == nullptr) continue;
    int code = key_defined(sequence);
    if (code > 0) decoder.LearnExtendedKey(name, code);
  }
}

void TerminalBackend::Impl::InstallSignals() {
  if (pipe(signalPipe) != 0) throw std::runtime_error("cannot create the signal pipe");
  for (int fd : signalPipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  pendingSignal = 0;
  resizePending = 0;
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int i = 0; i < 4; ++i) sigaction(kStopSignals[i], &action, &previous[i]);
  sigaction(SIGWINCH, &action, &previous[4]);
}

void TerminalBackend::Impl::RemoveSignals() {
  if (signalPipe[0] < 0) return;
  for (int i = 0; i < 4; ++i) sigaction(kStopSignals[i], &previous[i], nullptr);
  sigaction(SIGWINCH, &previous[4], nullptr);
  close(signalPipe[0]);
  close(signalPipe[1]);
  signalPipe[0] = signalPipe[1] = -1;
}

void TerminalBackend::Impl::CheckSignals(bool drain) {
  // The pipe only wakes the wait; the notes say what happened. It is emptied when the wait saw a
  // byte in it or a note is there, so a pass of the key loop with nothing to do costs no read.
  if (drain || pendingSignal != 0 || resizePending != 0) {
    char buffer[64];
    while (read(signalPipe[0], buffer, sizeof buffer) > 0) {
    }
  }
  if (pendingSignal != 0) throw Interrupted{pendingSignal};
  if (resizePending != 0) {
    resizePending = 0;
    Resize();
  }
}

void TerminalBackend::Impl::Resize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resizeterm(size.ws_row, size.ws_col);
  tooSmall = LINES < kScreenRows || COLS < kScreenColumns;
  noticeShown = false;
  repaint = true;
  shown.Forget();
}

// Outside a frame the bytes go out at once; inside one they wait for the frame's single write.
void TerminalBackend::Impl::Send(const std::string& bytes) {
  output += bytes;
  if (inFrame) return;
  WriteAll(STDOUT_FILENO, output);
  output.clear();
}

void TerminalBackend::Impl::SendCursorStyle(int style) {
  if (setCursorStyle != nullptr) {
    std::string bytes;
    if (!cursorStyleAsked) {
      // Before the first change: the style the user has, to be given back at the end. The answers
      // come in with the keys; nothing waits for them here.
      bytes = kAskCursorStyle;
      cursorStyleAsked = true;
      decoder.AwaitReplies();
    }
    Send(bytes + WithoutPadding(tiparm(setCursorStyle, style)));
  } else if (linuxConsole) {
    // The console's own cursor sizes: 2 an underline, 6 a full block.
    Send(style == CursorStyleFor(6, 7) ? "\033[?2c" : "\033[?6c");
  } else {
    return;
  }
  cursorStyle = style;
}

void TerminalBackend::Impl::SetVisibility(int v) {
  if (v == visibility) return;
  Send(v != 0 ? showCursor : hideCursor);
  visibility = v;
}

std::string TerminalBackend::Impl::CursorStyleAtEnd() const {
  if (cursorStyle == 0) return {};  // never changed: nothing to give back
  // The user's own style where the terminal told it, else the terminal's default one.
  if (setCursorStyle != nullptr)
    return WithoutPadding(tiparm(setCursorStyle, decoder.replies().cursorStyle.value_or(0)));
  if (linuxConsole) return "\033[?0c";
  return {};
}

void TerminalBackend::Impl::ShowNotice() {
  werase(stdscr);
  clearok(curscr, TRUE);
  SetVisibility(0);
  leaveok(stdscr, TRUE);
  // Centred, each line and the lines as a whole.
  std::vector<std::string> lines = TooSmallNoticeLines(COLS, LINES);
  int top = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
  for (size_t i = 0; i < lines.size(); ++i) {
    int length = static_cast<int>(lines[i].size());
    mvwaddnstr(stdscr, top + static_cast<int>(i), std::max(0, (COLS - length) / 2),
               lines[i].c_str(), length);
  }
  wnoutrefresh(stdscr);
  doupdate();
  noticeShown = true;
}

void TerminalBackend::Impl::PrepareWriter() {
  TerminalCodes codes;
  codes.lines = LINES;
  codes.columns = COLS;
  codes.moveTo = WithTwo("cup");
  codes.scrollRows = WithTwo("csr");
  codes.scrollUp = WithOne("indn");
  codes.scrollDown = WithOne("rin");
  codes.right = WithOne("cuf");
  if (const char* one = StringCapability("cuf1"); codes.right && one != nullptr) {
    auto many = codes.right;
    codes.right = [many, one = WithoutPadding(one)](int n) { return n == 1 ? one : many(n); };
  }
  codes.left = Plain("cub1");
  codes.insertOne = Plain("ich1");
  if (auto insert = WithOne("ich"); codes.insertOne.empty() && insert) codes.insertOne = insert(1);
  codes.upBy = WithOne("cuu");
  codes.downBy = WithOne("cud");
  codes.scrollForward = Plain("ind");
  codes.scrollReverse = Plain("ri");
  codes.carriageReturn = Plain("cr");
  // cud1 keeps the column unless it is a line feed that the terminal's modes turn into a
  // carriage return and a line feed.
  termios modes{};
  bool lineFeedReturns = tcgetattr(STDOUT_FILENO, &modes) != 0 ||
                         ((modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0);
  codes.down = Plain("cud1");
  codes.downKeepsColumn = codes.down != "\n" || !lineFeedReturns;
  codes.clear = Plain("clear");
  codes.normal = Plain("sgr0");
  codes.bold = Plain("bold");
  codes.blink = Plain("blink");
  codes.reverse = Plain("rev");
  codes.charsetOn = Plain("smacs");
  codes.charsetOff = Plain("rmacs");
  codes.autoMargins = tigetflag("am") > 0;
  codes.pendingWrap = tigetflag("xenl") > 0;
  codes.marginsOff = Plain("rmam");
  codes.marginsOn = Plain("smam");
  if (plan.depth != ColorDepth::kMonochrome) {
    codes.foreground = WithOne("setaf");
    codes.background = WithOne("setab");
    if (!codes.foreground || !codes.background) {
      codes.foreground = WithOne("setf", SetfColor);
      codes.background = WithOne("setb", SetfColor);
    }
  }
  hideCursor = Plain("civis");
  showCursor = Plain("cnorm");

  std::array<Glyph, 256> glyphs;
  std::array<Look, 256> looks;
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<uint8_t>(code);
    if (utf8) {
      glyphs[code] = Glyph{Utf8(Cp437ToUnicode(byte)), false};
    } else {
      AsciiGlyph glyph = Cp437ToAscii(byte);
      // A line-drawing character as the terminal's alternate set has it, or the ASCII stand-in
      // ncurses keeps for a terminal without that set.
      chtype drawn = glyph.lineDrawing ? NCURSES_ACS(glyph.ch)
                                       : static_cast<chtype>(static_cast<unsigned char>(glyph.ch));
      glyphs[code] =
          Glyph{std::string(1, static_cast<char>(drawn & A_CHARTEXT)), (drawn & A_ALTCHARSET) != 0};
    }
    CellStyle style = StyleFor(byte, plan);
    Look& look = looks[code];
    look.bold = style.bold;
    look.blink = style.blink;
    look.reverse = style.reverse;
    if (plan.depth != ColorDepth::kMonochrome) {
      int fg = byte & (plan.depth == ColorDepth::k8 ? 7 : 15);
      look.foreground = TerminalColor(fg, plan.depth);
      look.background = TerminalColor((byte >> 4) & 7, plan.depth);
    }
  }
  writer = std::make_unique<FrameWriter>(std::move(codes), std::move(glyphs), looks);
  output.reserve(16384);  // a full frame, so that gathering one does not reallocate
}

void TerminalBackend::Impl::Present(const Pc& pc) {
  if (tooSmall) {
    if (!noticeShown) ShowNotice();
    return;
  }
  if (shown.Shows(pc)) return;
  if (!writer) PrepareWriter();
  // The whole frame (cursor included) is gathered and written with one write, so the terminal
  // never shows half of it.
  inFrame = true;
  CursorLook look = LookOf(pc);
  if (!look.visible) SetVisibility(0);
  if (repaint) {
    writer->Resize(LINES, COLS);
    // ncurses' own picture of the screen stays blank and untouched: the frames are not drawn
    // through it, and reading a key must not make it draw.
    werase(stdscr);
    wnoutrefresh(stdscr);
  }
  writer->Write(pc.cells, shown, repaint, output);
  repaint = false;
  if (look.visible) {
    writer->MoveCursor(look.row, look.column, output);
    // Showing the cursor (cnorm) may reset its style, so the style follows it.
    bool appeared = visibility != 1;
    SetVisibility(1);
    if (appeared || look.style != cursorStyle) SendCursorStyle(look.style);
  }
  shown.Record(pc);
  inFrame = false;
  Send(std::string());
}

bool TerminalBackend::Impl::WaitForInput(int ms) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  return poll(&fd, 1, ms) > 0 && (fd.revents & POLLIN) != 0;
}

std::vector<TermInput> TerminalBackend::Impl::ReadBurst() {
  std::vector<TermInput> burst;
  for (;;) {
    wint_t ch = 0;
    int result = ERR;
    if (sevenBitInput) {
      // Byte by byte: the wide-character reader takes a byte above 127 for a broken character.
      int c = wgetch(stdscr);
      if (c != ERR) {
        result = c >= KEY_MIN ? KEY_CODE_YES : OK;
        ch = static_cast<wint_t>(c);
      }
    } else {
      result = wget_wch(stdscr, &ch);
    }
    if (result == ERR) {
      bool reply = decoder.EndsInsideReply(burst);
      if ((reply || KeyDecoder::EndsInsideSequence(burst)) &&
          WaitForInput(reply ? kReplyWaitMs : kSequenceWaitMs))
        continue;
      break;
    }
    if (result == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        resizePending = 1;
        continue;
      }
      burst.push_back(TermInput::Key(static_cast<int>(ch)));
    } else {
      burst.push_back(TermInput::Char(static_cast<char32_t>(ch)));
    }
    if (burst.size() >= 4096) break;
  }
  return burst;
}

void TerminalBackend::Impl::ReadKeys(Pc& pc) {
  std::vector<TermInput> burst = ReadBurst();
  if (burst.empty()) {
    // Readable again and again with nothing to read: the terminal is gone.
    if (++emptyWakes >= kEmptyWakeLimit) throw Interrupted{SIGHUP};
    return;
  }
  emptyWakes = 0;
  for (const KeyEvent& key : decoder.Decode(burst)) pc.keys.push_back(key);
}

void TerminalBackend::Impl::CollectReplies() {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (decoder.AwaitingReplies()) {
    int left = kRepliesAtEndMs - MillisecondsSince(start);
    if (left <= 0 || !WaitForInput(left)) return;
    std::vector<TermInput> burst = ReadBurst();
    if (burst.empty()) return;  // readable with nothing to read: the terminal is gone
    decoder.Decode(burst);      // keys typed meanwhile go with the program
  }
}

std::string TerminalBackend::Impl::LeaveScreen(const Pc* lastScreen) {
  const char* move = StringCapability("cup");
  if (tooSmall) {
    // The notice goes; the prompt starts at the top of the cleared terminal.
    werase(stdscr);
    clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    return move != nullptr ? WithoutPadding(tiparm(move, 0, 0)) : "";
  }
  if (lastScreen != nullptr) Present(*lastScreen);
  if (move == nullptr) return "";
  // endwin leaves the cursor at the start of the terminal's last line, which it may erase, moving
  // there from where curses believes the cursor to be. The frames are not drawn through curses, so
  // curses is told where the cursor is (mvcur from an unknown place sends an absolute address).
  // Where the terminal is taller than the PC screen, the cursor then goes back up to the line
  // below it.
  if (LINES > kScreenRows) {
    mvcur(-1, -1, kScreenRows, 0);
    return WithoutPadding(tiparm(move, kScreenRows, 0));
  }
  // Else a blank line is scrolled in below the PC screen first, and that is the last line.
  Send(WithoutPadding(tiparm(move, kScreenRows - 1, 0)) + "\n");
  mvcur(-1, -1, LINES - 1, 0);
  return "";
}

// --- the backend

TerminalBackend::TerminalBackend() : impl_(std::make_unique<Impl>()) {
  try {
    impl_->StartCurses();
    impl_->InstallSignals();
  } catch (...) {
    Restore();
    if (impl_->screen != nullptr) delscreen(impl_->screen);
    impl_->screen = nullptr;
    throw;
  }
  activeBackend = this;
  previousTerminate = std::set_terminate(RestoreThenTerminate);
}

TerminalBackend::~TerminalBackend() {
  Restore();
  if (activeBackend == this) {
    std::set_terminate(previousTerminate);
    activeBackend = nullptr;
  }
  if (impl_->screen != nullptr) delscreen(impl_->screen);
}

void TerminalBackend::Restore(const Pc* lastScreen) {
  Impl& m = *impl_;
  if (m.active) {
    std::string after;
    try {
      // The terminal's answers are read here, or the shell would read them after the end.
      m.CollectReplies();
      if (!m.alternateScreen) after = m.LeaveScreen(lastScreen);
    } catch (...) {
      // Whatever failed, the terminal is still given back.
    }
    m.active = false;
    endwin();
    // After endwin, which shows the cursor the terminal's normal way (on xterm that also stops it
    // blinking), so that the user's style is what remains.
    try {
      WriteAll(STDOUT_FILENO,
               m.CursorStyleAtEnd() + (m.metaSendsEscape ? kRestoreMetaEscape : "") + after);
    } catch (...) {
    }
  }
  m.RemoveSignals();
}

void TerminalBackend::Pump(Pc& pc, int waitMs) {
  Impl& m = *impl_;
  m.CheckSignals();
  m.Present(pc);
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
  int ready = poll(fds, 2, waitMs < 0 ? -1 : waitMs);
  if (ready < 0 && errno != EINTR) throw Interrupted{SIGHUP};
  if (ready == 0) return;  // nothing arrived: the screen is as presented
  if (ready < 0 || fds[1].revents != 0) {
    // A signal: stop, or show the screen at the terminal's new size.
    m.CheckSignals(true);
    m.Present(pc);
    if (ready < 0) return;
  }
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) throw Interrupted{SIGHUP};
  if ((fds[0].revents & POLLIN) != 0) m.ReadKeys(pc);
}

void TerminalBackend::Tone(Pc& pc, int hz, double ticks) {
  constexpr double kTicksPerSecond = 18.2;
  // Two plain bells closer together than this are heard as one.
  constexpr double kBellGapSeconds = 0.2;
  int ms = static_cast<int>(std::clamp(ticks, 0.0, 182.0) * 1000.0 / kTicksPerSecond + 0.5);
  Impl& m = *impl_;
  if (!m.active) return;
  // What the tone goes with is on the screen when it sounds.
  m.Present(pc);
  bool pitched = m.linuxConsole && hz >= 21 && hz <= 32767;
  if (pitched) {
    // The Linux console sets its bell's pitch and length by escape sequences; without parameters
    // they go back to the defaults. Successive tones follow one another rather than sounding as
    // one.
    WriteAll(STDOUT_FILENO,
             "\033[10;" + std::to_string(hz) + "]\033[11;" + std::to_string(std::max(ms, 1)) + "]");
    beep();
    WriteAll(STDOUT_FILENO, "\033[10]\033[11]");
    timespec rest{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&rest, nullptr);
    return;
  }
  // Elsewhere a bell has one sound, whatever its pitch and length; successive tones are bells
  // with a gap a listener can hear.
  double wait = lastBell_ + kBellGapSeconds - Seconds();
  if (wait > 0) {
    long ns = static_cast<long>(wait * 1e9);
    timespec rest{ns / 1000000000L, ns % 1000000000L};
    nanosleep(&rest, nullptr);
  }
  beep();
  lastBell_ = Seconds();
}

double TerminalBackend::Seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace manual::platform

// term.h defines macros named after every terminfo capability (lines, columns, ...), so it comes
// after everything else.
#include <term.h>

namespace manual::platform {
namespace {

// Whether the terminal database describes $TERM as a screen the program can use: one that can
// place the cursor anywhere (not a printing terminal, nor a "dumb" one that only scrolls).
bool TerminalTypeUsable() {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return false;
  bool usable = StringCapability("cup") != nullptr && tigetflag("hc") <= 0;
  del_curterm(cur_term);
  return usable;
}

}  // namespace
}  // namespace manual::platform
