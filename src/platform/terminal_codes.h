// What the frame writer knows of a terminal: the control sequences of its description, how it
// draws each code page 437 code, and how it shows each attribute byte.
#pragma once

#include <functional>
#include <string>

#include "platform/pc.h"

namespace manual::platform {

// The control sequences of a terminal description that the writer uses, expanded and without
// padding. An empty string or function means the terminal lacks the sequence.
struct TerminalCodes {
  int lines = kScreenRows;  // the terminal's size
  int columns = kScreenColumns;
  std::function<std::string(int row, int column)> moveTo;        // cup, 0-based
  std::function<std::string(int top, int bottom)> scrollRows;    // csr, 0-based
  std::function<std::string(int count)> scrollUp, scrollDown;    // indn, rin
  std::function<std::string(int count)> right;                   // cuf (cuf1 for one)
  std::function<std::string(int count)> upBy, downBy;            // cuu, cud
  std::function<std::string(int color)> foreground, background;  // setaf, setab
  std::string scrollForward, scrollReverse;                      // ind, ri
  std::string carriageReturn, down;                              // cr, cud1
  bool downKeepsColumn = false;  // cud1 alone moves straight down (not a line feed that returns)
  std::string left;              // cub1
  std::string insertOne;         // ich1, or ich for one
  std::string clear;             // clear (homes the cursor)
  std::string normal;            // sgr0
  std::string bold, blink, reverse;
  std::string charsetOn, charsetOff;  // smacs, rmacs
  bool autoMargins = false;           // am: writing the last column moves the cursor on
  bool pendingWrap = false;           // xenl: ... only with the next character
  std::string marginsOff, marginsOn;  // rmam, smam
};

// How the terminal draws one code page 437 code: the bytes, and whether they are to be sent in
// the alternate (line-drawing) character set.
struct Glyph {
  std::string bytes;
  bool lineDrawing = false;
};

// How the terminal shows one attribute byte: colour numbers (-1 for the terminal's own colour)
// and video attributes.
struct Look {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  friend bool operator==(const Look&, const Look&) = default;
};

// The character and the attribute byte of a cell.
constexpr uint8_t CodeOf(Cell cell) {
  return static_cast<uint8_t>(cell & 0xFF);
}
constexpr uint8_t AttrOf(Cell cell) {
  return static_cast<uint8_t>((cell >> 8) & 0xFF);
}

}  // namespace manual::platform
