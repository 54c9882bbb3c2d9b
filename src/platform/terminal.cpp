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

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/cp437.h"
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
    const uint16_t* was = &cells_[row * kScreenColumns];
    int column = 0;
    while (column < kScreenColumns) {
      if (known_ && now[column] == was[column]) {
        ++column;
        continue;
      }
      int first = column;
      while (column < kScreenColumns && (!known_ || now[column] != was[column])) ++column;
      changes.runs.push_back({row, first, column - first});
    }
  }
  changes.cursor = !known_ || LookOf(pc) != cursor_;
  return changes;
}

void ShownScreen::Record(const Pc& pc) {
  cells_ = pc.cells;
  cursor_ = LookOf(pc);
  known_ = true;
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
// half way waits for its end.
constexpr int kEscapeDelayMs = 50;
constexpr int kSequenceWaitMs = 50;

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

bool TerminalTypeKnown();

const char* StringCapability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

}  // namespace

struct TerminalBackend::Impl {
  SCREEN* screen = nullptr;
  bool active = false;
  bool utf8 = false;
  bool linuxConsole = false;
  PairPlan plan;
  KeyDecoder decoder;
  ShownScreen shown;
  bool tooSmall = false;
  bool noticeShown = false;
  bool repaint = true;                     // the terminal must be cleared and drawn afresh
  int visibility = -1;                     // last curs_set value
  int cursorStyle = 0;                     // last DECSCUSR parameter sent, 0 for none
  const char* setCursorStyle = nullptr;    // terminfo Ss
  const char* resetCursorStyle = nullptr;  // terminfo Se
  int emptyWakes = 0;
  struct sigaction previous[5];

  void StartCurses();
  void SetUpColors();
  void LearnKeys();
  void InstallSignals();
  void RemoveSignals();
  void CheckSignals();
  void Resize();
  void Present(const Pc& pc);
  void ShowNotice();
  void DrawRun(const Pc& pc, const ShownScreen::Run& run);
  void SetVisibility(int v);
  void SendCursorStyle(int style);
  void ReadKeys(Pc& pc);
  bool WaitForInput(int ms);
};

void TerminalBackend::Impl::StartCurses() {
  std::setlocale(LC_ALL, "");
  utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const char* term = std::getenv("TERM");
  linuxConsole = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw std::runtime_error("standard input and output must be a terminal");
  // newterm leaks when the terminal type is unknown; find that out first.
  if (!TerminalTypeKnown() || (screen = newterm(nullptr, stdout, stdin)) == nullptr)
    throw std::runtime_error(std::string("cannot use the terminal type \"") +
                             (term != nullptr ? term : "") + "\"");
  active = true;
  raw();
  noecho();
  nonl();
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
  resetCursorStyle = StringCapability("Se");
  SetUpColors();
  LearnKeys();
  tooSmall = LINES < kScreenRows || COLS < kScreenColumns;
}

void TerminalBackend::Impl::SetUpColors() {
  ColorDepth depth = ColorDepth::kMonochrome;
  if (has_colors() && start_color() == OK) depth = ChooseColorDepth(true, COLORS, COLOR_PAIRS);
  plan = PlanPairs(depth, depth == ColorDepth::kMonochrome ? 0 : COLOR_PAIRS);
  if (depth == ColorDepth::kMonochrome) return;
  // Every PC cell is drawn with a pair of its own colours, so pair 0 is free unless the terminal
  // has one pair too few. Free, it keeps the terminal's own colours: ncurses may then erase with
  // the terminal's clear and erase sequences (and a scroll brings in lines it takes for blank)
  // instead of writing spaces in a colour. Whatever lies outside the PC screen (a terminal
  // larger than 80 x 25, the size notice) then shows the terminal's own colours.
  if (!plan.pairZeroIsGrey && use_default_colors() != OK) {
    // A terminal that cannot go back to its own colours: black outside the PC screen.
    assume_default_colors(TerminalColor(7, depth), TerminalColor(0, depth));
  }
  for (int fg = 0; fg < plan.foregrounds; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      int pair = plan.PairFor(fg, bg);
      int f = TerminalColor(fg, depth);
      int b = TerminalColor(bg, depth);
      if (pair == 0)
        assume_default_colors(f, b);
      else
        init_pair(static_cast<short>(pair), static_cast<short>(f), static_cast<short>(b));
    }
  }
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

void TerminalBackend::Impl::CheckSignals() {
  char buffer[64];
  while (read(signalPipe[0], buffer, sizeof buffer) > 0) {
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

void TerminalBackend::Impl::SendCursorStyle(int style) {
  if (setCursorStyle != nullptr) {
    WriteAll(STDOUT_FILENO, tiparm(setCursorStyle, style));
  } else if (linuxConsole) {
    // The console's own cursor sizes: 2 an underline, 6 a full block.
    WriteAll(STDOUT_FILENO, style == CursorStyleFor(6, 7) ? "\033[?2c" : "\033[?6c");
  } else {
    return;
  }
  cursorStyle = style;
}

void TerminalBackend::Impl::SetVisibility(int v) {
  if (v == visibility) return;
  curs_set(v);
  visibility = v;
}

void TerminalBackend::Impl::ShowNotice() {
  werase(stdscr);
  clearok(curscr, TRUE);
  SetVisibility(0);
  leaveok(stdscr, TRUE);
  // The notice, then the size the terminal has now; each line centred and cut to the width.
  std::string lines[2] = {kTooSmallNotice, "(this one is " + std::to_string(COLS) + " x " +
                                               std::to_string(LINES) + ")"};
  int top = std::max(0, LINES / 2 - 1);
  for (int i = 0; i < 2 && top + i < LINES; ++i) {
    int length = std::min(static_cast<int>(lines[i].size()), COLS);
    int column = std::max(0, (COLS - length) / 2);
    mvwaddnstr(stdscr, top + i, column, lines[i].c_str(), length);
  }
  wnoutrefresh(stdscr);
  doupdate();
  noticeShown = true;
}

void TerminalBackend::Impl::DrawRun(const Pc& pc, const ShownScreen::Run& run) {
  if (utf8) {
    cchar_t buffer[kScreenColumns];
    for (int i = 0; i < run.length; ++i) {
      uint16_t cell = pc.cells[run.row * kScreenColumns + run.column + i];
      CellStyle style = StyleFor(static_cast<uint8_t>(cell >> 8), plan);
      attr_t attrs = A_NORMAL;
      if (style.bold) attrs |= A_BOLD;
      if (style.reverse) attrs |= A_REVERSE;
      if (style.blink) attrs |= A_BLINK;
      wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(cell & 0xFF))),
                         L'\0'};
      setcchar(&buffer[i], text, attrs, static_cast<short>(style.pair), nullptr);
    }
    mvwadd_wchnstr(stdscr, run.row, run.column, buffer, run.length);
  } else {
    chtype buffer[kScreenColumns];
    for (int i = 0; i < run.length; ++i) {
      uint16_t cell = pc.cells[run.row * kScreenColumns + run.column + i];
      CellStyle style = StyleFor(static_cast<uint8_t>(cell >> 8), plan);
      AsciiGlyph glyph = Cp437ToAscii(static_cast<uint8_t>(cell & 0xFF));
      chtype c = glyph.lineDrawing ? NCURSES_ACS(glyph.ch)
                                   : static_cast<chtype>(static_cast<unsigned char>(glyph.ch));
      c |= COLOR_PAIR(style.pair);
      if (style.bold) c |= A_BOLD;
      if (style.reverse) c |= A_REVERSE;
      if (style.blink) c |= A_BLINK;
      buffer[i] = c;
    }
    mvwaddchnstr(stdscr, run.row, run.column, buffer, run.length);
  }
}

void TerminalBackend::Impl::Present(const Pc& pc) {
  if (tooSmall) {
    if (!noticeShown) ShowNotice();
    return;
  }
  ShownScreen::Changes changes = shown.Compare(pc);
  if (!changes.Any()) return;
  if (repaint) {
    werase(stdscr);
    clearok(curscr, TRUE);
    repaint = false;
  }
  for (const ShownScreen::Run& run : changes.runs) DrawRun(pc, run);
  CursorLook look = LookOf(pc);
  // A hidden cursor stays wherever the update left it: no move at the end of each update. (What
  // doupdate still sends at the end is its return to the normal attributes: 12 bytes on tmux.)
  if (!look.visible) SetVisibility(0);
  leaveok(stdscr, look.visible ? FALSE : TRUE);
  if (look.visible) wmove(stdscr, look.row, look.column);
  wnoutrefresh(stdscr);
  doupdate();
  if (look.visible) {
    // Showing the cursor (cnorm) may reset its style, so the style follows it. doupdate and
    // curs_set have flushed all curses had to send, so the style goes out in order.
    bool appeared = visibility != 1;
    SetVisibility(1);
    if (appeared || look.style != cursorStyle) SendCursorStyle(look.style);
  }
  shown.Record(pc);
}

bool TerminalBackend::Impl::WaitForInput(int ms) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  return poll(&fd, 1, ms) > 0 && (fd.revents & POLLIN) != 0;
}

void TerminalBackend::Impl::ReadKeys(Pc& pc) {
  std::vector<TermInput> burst;
  for (;;) {
    wint_t ch = 0;
    int result = wget_wch(stdscr, &ch);
    if (result == ERR) {
      if (KeyDecoder::EndsInsideSequence(burst) && WaitForInput(kSequenceWaitMs)) continue;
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
  if (burst.empty()) {
    // Readable again and again with nothing to read: the terminal is gone.
    if (++emptyWakes >= kEmptyWakeLimit) throw Interrupted{SIGHUP};
    return;
  }
  emptyWakes = 0;
  for (const KeyEvent& key : decoder.Decode(burst)) pc.keys.push_back(key);
}

// --- the backend

TerminalBackend::TerminalBackend(PrinterPort& printer)
    : printer_(printer), impl_(std::make_unique<Impl>()) {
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

void TerminalBackend::Restore() {
  Impl& m = *impl_;
  if (m.active) {
    m.active = false;
    if (m.cursorStyle != 0) {
      if (m.resetCursorStyle != nullptr)
        WriteAll(STDOUT_FILENO, m.resetCursorStyle);
      else if (m.linuxConsole)
        WriteAll(STDOUT_FILENO, "\033[?0c");
    }
    endwin();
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
    m.CheckSignals();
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

// Whether the terminal database describes $TERM.
bool TerminalTypeKnown() {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return false;
  del_curterm(cur_term);
  return true;
}

}  // namespace
}  // namespace manual::platform
