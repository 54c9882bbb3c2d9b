// The bytes of one frame: what brings a terminal from the screen it shows to the PC's screen, as
// one piece of output that the backend writes at once, so that a terminal never shows half a
// frame.
//
// The writer works from what the terminal shows (ShownScreen): it scrolls a band of rows where the
// PC's text moved up or down, then writes the cells that differ. Colour changes are few: cells are
// written in runs of one look, a short run of another look between two runs of the same look
// (a scroll-bar cell at the end of a text row, the bar in the bottom border) is written after the
// rest, and a change of foreground and background is one SGR sequence where the terminal's
// sequences allow it. Each frame leaves the terminal in its normal attributes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/extra_glyphs.h"
#include "platform/shown_screen.h"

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

class FrameWriter {
 public:
  FrameWriter(TerminalCodes codes, std::array<Glyph, 256> glyphs, std::array<Look, 256> looks);

  // The terminal's size changed.
  void Resize(int lines, int columns);

  // Appends to `out` what brings the terminal from `shown` to `cells`, and records in `shown` what
  // the terminal shows then (the cells; the cursor stays the caller's). With `clearFirst` the
  // screen is cleared first and every cell written. The cursor's place afterwards is wherever the
  // last cell left it; MoveCursor puts it somewhere. A terminal without cursor addressing gets
  // nothing.
  void Write(const CellArray& cells, ShownScreen& shown, bool clearFirst, std::string& out);
  // Appends the cheapest move of the cursor to a cell of the PC screen.
  void MoveCursor(int row, int column, std::string& out);
  // The glyphs beyond the code page that cell extensions refer to, and whether the terminal shows
  // them as their UTF-8 text (else each cell shows its code page stand-in).
  void SetExtraGlyphs(const ExtraGlyphs* table, bool showText) {
    extra_ = table;
    extraText_ = showText;
  }
  // Forgets where the cursor is (something else wrote to the terminal).
  void ForgetCursor() { rowKnown_ = false; }

  // The SGR sequence (or sequences) that go from look `from` to look `to`: a reset when an
  // attribute must go, then what must be added, the foreground and background in one sequence
  // where both are plain SGR sequences.
  const std::string& Transition(const Look& from, const Look& to) const;

 private:
  struct Segment {
    int row;
    int column;
    int length;
    uint8_t attr;
  };
  struct Scroll {
    int top = 0, bottom = 0, shift = 0;  // shift > 0: the text moved up
  };
  Scroll FindScroll(const CellArray& cells, const ShownScreen& shown) const;
  void EmitScroll(const Scroll& scroll, std::string& out);
  int ScrollCost(const Scroll& scroll) const;
  std::vector<Segment> Segments(const CellArray& cells, const ShownScreen& shown) const;
  int MoveCost(int row, int column) const;
  void WriteSegment(const CellArray& cells, const Segment& segment, std::string& out);
  void WriteCorner(const Cell* row, int index, std::string& out);
  void SetLook(const Look& look, std::string& out);
  void SetCharset(bool on, std::string& out);
  void EndFrame(std::string& out);

  TerminalCodes codes_;
  const ExtraGlyphs* extra_ = nullptr;
  bool extraText_ = false;
  std::array<Glyph, 256> glyphs_;
  std::array<Look, 256> looks_;
  // Worked out once: the length of the cursor address of each cell (0 before it is known) and
  // the sequences between looks.
  mutable std::array<uint8_t, kScreenCells> moveLengths_{};
  mutable std::array<int, 2 * kScreenRows> scrollCosts_{};  // by shift + kScreenRows
  mutable std::unordered_map<uint64_t, std::string> transitions_;
  // What the writer knows of the terminal while it writes.
  Look look_{};
  enum class Charset { kOff, kOn, kUnknown } charset_ = Charset::kOff;
  bool rowKnown_ = false;     // the cursor's row is known
  bool columnKnown_ = false;  // ... and its column
  bool waiting_ = false;      // it stands on the last column, which was just written (xenl)
  int row_ = 0, column_ = 0;
};

}  // namespace manual::platform
