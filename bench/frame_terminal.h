// The terminal the frame benchmarks write for: the sequences of tmux-256color (automatic margins
// that wait after the last column, scroll regions, 256 colours), with the reader's glyphs in UTF-8
// and its colours at 256-colour depth.
#pragma once

#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "platform/frame_writer.h"
#include "platform/palette.h"
#include "platform/utf8.h"

namespace manual::bench {

// Builds the codes as closures that each hold a copy of `format`, so they stay valid after this
// function returns. `lines` is not set here; a caller that needs a certain height sets it on the
// returned copy, as CodesOf in frame_bytes.cpp does.
inline platform::TerminalCodes AnsiCodes() {
  auto format = [](const char* f, int a, int b = 0) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, f, a, b);
    return std::string(buffer);
  };
  platform::TerminalCodes codes;
  // Rows and columns come in counted from 0, while the terminal counts from 1: (0, 0) gives
  // ESC[1;1H.
  codes.moveTo = [format](int r, int c) { return format("\033[%d;%dH", r + 1, c + 1); };
  codes.scrollRows = [format](int t, int b) { return format("\033[%d;%dr", t + 1, b + 1); };
  codes.scrollUp = [format](int n) { return format("\033[%dS", n); };
  codes.scrollDown = [format](int n) { return format("\033[%dT", n); };
  // A missing count means 1, so a single step takes three bytes instead of four.
  codes.right = [format](int n) { return n == 1 ? std::string("\033[C") : format("\033[%dC", n); };
  codes.upBy = [format](int n) { return format("\033[%dA", n); };
  codes.downBy = [format](int n) { return format("\033[%dB", n); };
  codes.foreground = [format](int n) { return format("\033[38;5;%dm", n); };
  codes.background = [format](int n) { return format("\033[48;5;%dm", n); };
  // A line feed scrolls only from the bottom row of the scroll region; elsewhere it just moves the
  // cursor down, hence the same byte in `down`.
  codes.scrollForward = std::string("\n");
  codes.scrollReverse = std::string("\033M");
  codes.carriageReturn = std::string("\r");
  codes.down = std::string("\n");
  codes.clear = std::string("\033[H\033[J");
  codes.normal = std::string("\033[m\017");
  codes.bold = std::string("\033[1m");
  codes.blink = std::string("\033[5m");
  codes.reverse = std::string("\033[7m");
  // `downKeepsColumn` holds only while the tty does not turn a line feed into CR LF.
  codes.autoMargins = codes.pendingWrap = codes.downKeepsColumn = true;
  return codes;
}

inline std::array<platform::Glyph, 256> AnsiGlyphs() {
  std::array<platform::Glyph, 256> glyphs;
  for (int code = 0; code < 256; ++code)
    glyphs[code] = {platform::Utf8(platform::Cp437ToUnicode(static_cast<uint8_t>(code))), false};
  return glyphs;
}

// Indexed by the cell's attribute byte: 31 (0x1F) gives foreground 15 on background 1, and 0x9F
// the same with blink.
inline std::array<platform::Look, 256> AnsiLooks() {
  std::array<platform::Look, 256> looks;
  for (int code = 0; code < 256; ++code) {
    looks[code].foreground = platform::TerminalColor(code & 15, platform::ColorDepth::k256);
    // The mask keeps bit 7, the blink flag, out of the background number.
    looks[code].background = platform::TerminalColor((code >> 4) & 7, platform::ColorDepth::k256);
    looks[code].blink = (code & 0x80) != 0;
  }
  return looks;
}

// Every call rebuilds the codes and both 256-entry tables, so benchmarks that call it inside the
// timed loop count that work too.
inline platform::FrameWriter AnsiWriter() {
  return platform::FrameWriter(AnsiCodes(), AnsiGlyphs(), AnsiLooks());
}

}  // namespace manual::bench
