#include "host/terminal_screen.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/palette.h"
#include "platform/too_small_notice.h"
#include "platform/utf8.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace manual::host {

using platform::ColorDepth;
using platform::kScreenColumns;
using platform::kScreenRows;

namespace {

// The queries that go out before the cursor style is first changed: the style the user has
// (DECRQSS for DECSCUSR), then the device attributes (DA1), which every terminal answers, so that
// their answer shows when everything has come back.
constexpr const char* kAskCursorStyle = "\033P$q q\033\\\033[c";

std::string Plain(const char* name) {
  return WithoutPadding(Capability(name));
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

// The older colour sequences (setf, setb) number red and blue, cyan and brown the other way round.
int SetfColor(int ansi) {
  constexpr int kSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return (ansi & ~7) | kSwap[ansi & 7];
}

bool TooSmall() {
  return LINES < kScreenRows || COLS < kScreenColumns;
}

}  // namespace

TerminalScreen::TerminalScreen(const CursesTerminal& terminal, platform::KeyDecoder& answers)
    : terminal_(terminal), answers_(answers), tooSmall_(TooSmall()) {}

TerminalScreen::~TerminalScreen() = default;

void TerminalScreen::Resize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resizeterm(size.ws_row, size.ws_col);
  tooSmall_ = TooSmall();
  noticeShown_ = false;
  repaint_ = true;
  shown_.Forget();
}

// Outside a frame the bytes go out at once; inside one they wait for the frame's single write.
void TerminalScreen::Send(const std::string& bytes) {
  output_ += bytes;
  if (inFrame_) return;
  WriteAll(STDOUT_FILENO, output_);
  output_.clear();
}

void TerminalScreen::SendCursorStyle(int style) {
  if (terminal_.setCursorStyle != nullptr) {
    std::string bytes;
    if (!cursorStyleAsked_) {
      // Before the first change: the style the user has, to be given back at the end. The answers
      // come in with the keys; nothing waits for them here.
      bytes = kAskCursorStyle;
      cursorStyleAsked_ = true;
      answers_.AwaitReplies();
    }
    Send(bytes + WithoutPadding(tiparm(terminal_.setCursorStyle, style)));
  } else if (terminal_.linuxConsole) {
    // The console's own cursor sizes: 2 an underline, 6 a full block.
    Send(style == platform::CursorStyleFor(6, 7) ? "\033[?2c" : "\033[?6c");
  } else {
    return;
  }
  cursorStyle_ = style;
}

void TerminalScreen::SetVisibility(int v) {
  if (v == visibility_) return;
  Send(v != 0 ? showCursor_ : hideCursor_);
  visibility_ = v;
}

std::string TerminalScreen::CursorStyleAtEnd() const {
  if (cursorStyle_ == 0) return {};  // never changed: nothing to give back
  // The user's own style where the terminal told it, else the terminal's default one.
  if (terminal_.setCursorStyle != nullptr)
    return WithoutPadding(
        tiparm(terminal_.setCursorStyle, answers_.replies().cursorStyle.value_or(0)));
  if (terminal_.linuxConsole) return "\033[?0c";
  return {};
}

void TerminalScreen::ShowNotice() {
  werase(stdscr);
  clearok(curscr, TRUE);
  SetVisibility(0);
  leaveok(stdscr, TRUE);
  // Centred, each line and the lines as a whole.
  std::vector<std::string> lines = platform::TooSmallNoticeLines(COLS, LINES);
  int top = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
  for (size_t i = 0; i < lines.size(); ++i) {
    int length = static_cast<int>(lines[i].size());
    mvwaddnstr(stdscr, top + static_cast<int>(i), std::max(0, (COLS - length) / 2),
               lines[i].c_str(), length);
  }
  wnoutrefresh(stdscr);
  doupdate();
  noticeShown_ = true;
}

void TerminalScreen::PrepareWriter() {
  platform::TerminalCodes codes;
  codes.lines = LINES;
  codes.columns = COLS;
  codes.moveTo = WithTwo("cup");
  codes.scrollRows = WithTwo("csr");
  codes.scrollUp = WithOne("indn");
  codes.scrollDown = WithOne("rin");
  codes.right = WithOne("cuf");
  if (const char* one = Capability("cuf1"); codes.right && one != nullptr) {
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
  const platform::PairPlan& plan = terminal_.plan;
  if (plan.depth != ColorDepth::kMonochrome) {
    codes.foreground = WithOne("setaf");
    codes.background = WithOne("setab");
    if (!codes.foreground || !codes.background) {
      codes.foreground = WithOne("setf", SetfColor);
      codes.background = WithOne("setb", SetfColor);
    }
  }
  hideCursor_ = Plain("civis");
  showCursor_ = Plain("cnorm");

  std::array<platform::Glyph, 256> glyphs;
  std::array<platform::Look, 256> looks;
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<uint8_t>(code);
    if (terminal_.utf8) {
      glyphs[code] = platform::Glyph{platform::Utf8(platform::Cp437ToUnicode(byte)), false};
    } else {
      platform::AsciiGlyph glyph = platform::Cp437ToAscii(byte);
      // A line-drawing character as the terminal's alternate set has it, or the ASCII stand-in
      // ncurses keeps for a terminal without that set.
      chtype drawn = glyph.lineDrawing ? NCURSES_ACS(glyph.ch)
                                       : static_cast<chtype>(static_cast<unsigned char>(glyph.ch));
      glyphs[code] = platform::Glyph{std::string(1, static_cast<char>(drawn & A_CHARTEXT)),
                                     (drawn & A_ALTCHARSET) != 0};
    }
    platform::CellStyle style = platform::StyleFor(byte, plan);
    platform::Look& look = looks[code];
    look.bold = style.bold;
    look.blink = style.blink;
    look.reverse = style.reverse;
    if (plan.depth != ColorDepth::kMonochrome) {
      int fg = byte & (plan.depth == ColorDepth::k8 ? 7 : 15);
      look.foreground = platform::TerminalColor(fg, plan.depth);
      look.background = platform::TerminalColor((byte >> 4) & 7, plan.depth);
    }
  }
  writer_ = std::make_unique<platform::FrameWriter>(std::move(codes), std::move(glyphs), looks);
  output_.reserve(16384);  // a full frame, so that gathering one does not reallocate
}

void TerminalScreen::Present(const platform::Pc& pc) {
  if (tooSmall_) {
    if (!noticeShown_) ShowNotice();
    return;
  }
  if (shown_.Shows(pc)) return;
  if (!writer_) PrepareWriter();
  // The whole frame (cursor included) is gathered and written with one write, so the terminal
  // never shows half of it.
  inFrame_ = true;
  platform::CursorLook look = platform::LookOf(pc);
  if (!look.visible) SetVisibility(0);
  if (repaint_) {
    writer_->Resize(LINES, COLS);
    // ncurses' own picture of the screen stays blank and untouched: the frames are not drawn
    // through it, and reading a key must not make it draw.
    werase(stdscr);
    wnoutrefresh(stdscr);
  }
  writer_->SetExtraGlyphs(&pc.glyphs, terminal_.utf8);
  writer_->Write(pc.cells, shown_, repaint_, output_);
  repaint_ = false;
  if (look.visible) {
    writer_->MoveCursor(look.row, look.column, output_);
    // Showing the cursor (cnorm) may reset its style, so the style follows it.
    bool appeared = visibility_ != 1;
    SetVisibility(1);
    if (appeared || look.style != cursorStyle_) SendCursorStyle(look.style);
  }
  shown_.Record(pc);
  inFrame_ = false;
  Send(std::string());
}

std::string TerminalScreen::Leave(const platform::Pc* lastScreen) {
  const char* move = Capability("cup");
  if (tooSmall_) {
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

}  // namespace manual::host
