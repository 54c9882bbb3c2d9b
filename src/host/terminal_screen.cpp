#include "host/terminal_screen.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/palette.h"
#include "platform/row_plan.h"
#include "platform/too_small_notice.h"
#include "platform/utf8.h"

namespace manual::host {

using platform::ColorDepth;
using platform::kScreenColumns;
using platform::kScreenRows;

namespace {

// The queries that go out before the cursor style is first changed: the style the user has
// (DECRQSS for DECSCUSR), then the device attributes (DA1), which every terminal answers, so that
// their answer shows when everything has come back.
constexpr const char* kAskCursorStyle = "\033P$q q\033\\\033[c";

bool TooSmall(TerminalSize size) {
  return size.lines < platform::kFewestLines || size.columns < kScreenColumns;
}

}  // namespace

TerminalScreen::TerminalScreen(TerminfoTerminal& terminal, platform::KeyDecoder& answers)
    : terminal_(terminal), answers_(answers), size_(terminal.Size()), tooSmall_(TooSmall(size_)) {
  hideCursor_ = WithoutPadding(Capability("civis"));
  showCursor_ = WithoutPadding(Capability("cnorm"));
}

TerminalScreen::~TerminalScreen() = default;

void TerminalScreen::Resize() {
  size_ = terminal_.Size();
  tooSmall_ = TooSmall(size_);
  noticeShown_ = false;
  repaint_ = true;
  shown_.Forget();
}

void TerminalScreen::Redraw() {
  Resize();
  // Taking the terminal hid the cursor; its style is sent again with it.
  visibility_ = 0;
  cursorStyle_ = 0;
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
    if (!cursorStyleAsked_ && terminal_.asksCursorStyle) {
      // Before the first change: the style the user has, to be given back at the end. The answers
      // come in with the keys; nothing waits for them here.
      bytes = kAskCursorStyle;
      answers_.AwaitReplies();
    }
    cursorStyleAsked_ = true;
    Send(bytes + ExpandSequence(terminal_.setCursorStyle, style));
  } else if (terminal_.linuxConsole) {
    // The console's own cursor sizes: 2 an underline, 6 a full block.
    Send(style == platform::CursorStyleFor(6, 7) ? "\033[?2c" : "\033[?6c");
  } else {
    return;
  }
  bool first = cursorStyle_ == 0;
  cursorStyle_ = style;
  // From now on every way out gives the style back.
  if (first) terminal_.NoteChange(TerminfoTerminal::Change::kCursorStyle, CursorStyleAtEnd());
}

void TerminalScreen::SetVisibility(int v) {
  if (v == visibility_) return;
  Send(v != 0 ? showCursor_ : hideCursor_);
  visibility_ = v;
}

std::string TerminalScreen::CursorStyleAtEnd() const {
  if (cursorStyle_ == 0) return {};  // never changed: nothing to give back
  if (terminal_.setCursorStyle != nullptr) {
    // The user's own style where the terminal told it; where it was asked and did not say, the
    // terminal's default one; where it could not be asked, the description's reset (Se), or
    // else the default.
    std::optional<int> told = answers_.replies().cursorStyle;
    if (told) return ExpandSequence(terminal_.setCursorStyle, *told);
    if (!terminal_.asksCursorStyle && terminal_.resetCursorStyle != nullptr)
      return WithoutPadding(terminal_.resetCursorStyle);
    return ExpandSequence(terminal_.setCursorStyle, 0);
  }
  if (terminal_.linuxConsole) return "\033[?0c";
  return {};
}

void TerminalScreen::ShowNotice() {
  // On the terminal's own colours, centred: each line and the lines as a whole.
  std::string bytes = WithoutPadding(Capability("sgr0")) + WithoutPadding(Capability("clear"));
  std::vector<std::string> lines = platform::TooSmallNoticeLines(size_.columns, size_.lines);
  int top = std::max(0, (size_.lines - static_cast<int>(lines.size())) / 2);
  for (size_t i = 0; i < lines.size(); ++i) {
    int length = static_cast<int>(lines[i].size());
    bytes += Expand("cup", top + static_cast<int>(i), std::max(0, (size_.columns - length) / 2));
    bytes += lines[i];
  }
  SetVisibility(0);
  Send(bytes);
  noticeShown_ = true;
}

void TerminalScreen::PrepareWriter() {
  const ColorDepth depth = terminal_.depth;
  platform::TerminalCodes codes = CodesFromDescription(depth, size_);
  std::array<platform::Glyph, 256> glyphs;
  std::array<platform::Look, 256> looks;
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<uint8_t>(code);
    glyphs[code] = terminal_.utf8
                       ? platform::Glyph{platform::Utf8(platform::Cp437ToUnicode(byte)), false}
                       : LineDrawingGlyph(byte, terminal_.acsc, terminal_.canSwitchSets);
    platform::CellStyle style = platform::StyleFor(byte, depth);
    platform::Look& look = looks[code];
    look.bold = style.bold;
    look.blink = style.blink;
    look.reverse = style.reverse;
    if (depth != ColorDepth::kMonochrome) {
      int fg = byte & (depth == ColorDepth::k8 ? 7 : 15);
      look.foreground = platform::TerminalColor(fg, depth);
      look.background = platform::TerminalColor((byte >> 4) & 7, depth);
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
  // A terminal of fewer lines than the PC screen shows the rows the row plan keeps.
  const platform::CellArray* cells = &pc.cells;
  platform::CursorLook look = platform::LookOf(pc);
  if (size_.lines < kScreenRows) {
    planned_ = platform::PlanScreen(pc.cells, look, size_.lines);
    cells = &planned_.cells;
    look = planned_.cursor;
  }
  if (shown_.Shows(*cells, look)) return;
  if (!writer_) PrepareWriter();
  // The whole frame (cursor included) is gathered and written with one write, so the terminal
  // never shows half of it.
  inFrame_ = true;
  if (!look.visible) SetVisibility(0);
  if (repaint_) writer_->Resize(size_.lines, size_.columns);
  writer_->SetExtraGlyphs(&pc.glyphs, terminal_.utf8);
  writer_->Write(*cells, shown_, repaint_, output_);
  repaint_ = false;
  if (look.visible) {
    writer_->MoveCursor(look.row, look.column, output_);
    // Showing the cursor (cnorm) may reset its style, so the style follows it.
    bool appeared = visibility_ != 1;
    SetVisibility(1);
    if (appeared || look.style != cursorStyle_) SendCursorStyle(look.style);
  }
  shown_.Record(*cells, look);
  inFrame_ = false;
  Send(std::string());
}

std::string TerminalScreen::Leave(const platform::Pc* lastScreen) {
  const std::string clear =
      WithoutPadding(Capability("sgr0")) + WithoutPadding(Capability("clear"));
  // The notice goes; the prompt starts at the top of the cleared terminal.
  if (tooSmall_) return clear;
  if (lastScreen != nullptr)
    Present(*lastScreen);
  else if (terminal_.alternateScreen)
    return clear;  // nothing of the manual stays where the alternate screen is ignored
  // The cursor at the start of the line below the PC screen: where the terminal is taller, that
  // line is there; else a blank line is scrolled in below the screen shown first.
  if (size_.lines > kScreenRows) return Expand("cup", kScreenRows, 0);
  return Expand("cup", std::min(size_.lines, kScreenRows) - 1, 0) + "\n";
}

}  // namespace manual::host
