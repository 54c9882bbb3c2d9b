// The bytes of one frame: what brings a terminal from the screen it shows to the PC's screen, as
// one piece of output that the backend writes at once, so that a terminal never shows half a
// frame.
//
// The writer works from what the terminal shows (ShownScreen): it scrolls a band of rows where the
// PC's text moved up or down (ScrollPlanner), then writes the cells that differ. Colour changes
// are few: cells are written in runs of one look, a short run of another look between two runs of
// the same look (a scroll-bar cell at the end of a text row, the bar in the bottom border) is
// written after the rest, and a change of foreground and background is one SGR sequence where the
// terminal's sequences allow it (SgrTransitions). The cursor goes from cell to cell by the
// shortest move (CursorMotion). Each frame leaves the terminal in its normal attributes.
//
// A terminal with fewer lines than the PC screen shows its first `lines` rows: the writer writes
// those rows only, and scrolls and moves within them (a caller that shows other rows puts them
// there first, see row_plan.h).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/cursor_motion.h"
#include "platform/extra_glyphs.h"
#include "platform/scroll_plan.h"
#include "platform/sgr_transitions.h"
#include "platform/shown_screen.h"
#include "platform/terminal_codes.h"

namespace manual::platform {

class FrameWriter {
 public:
  FrameWriter(TerminalCodes codes, std::array<Glyph, 256> glyphs, std::array<Look, 256> looks);

  // The terminal's size may have changed; where the cursor is counts as unknown.
  void Resize(int lines, int columns);

  // Appends to `out` what brings the terminal from `shown` to `cells`, and records in `shown` what
  // the terminal shows then (the cells; the cursor stays the caller's). With `clearFirst` the
  // screen is cleared first and every cell written. Only the rows the terminal has (the first
  // min(lines, 25)) are written. The cursor's place afterwards is wherever the last cell left it;
  // MoveCursor puts it somewhere. A terminal without cursor addressing gets nothing.
  void Write(const CellArray& cells, ShownScreen& shown, bool clearFirst, std::string& out);
  // Appends the cheapest move of the cursor to a cell of the PC screen (one of the rows written).
  void MoveCursor(int row, int column, std::string& out);
  // The glyphs beyond the code page that cell extensions refer to, and whether the terminal shows
  // them as their UTF-8 text (else each cell shows its code page stand-in).
  void SetExtraGlyphs(const ExtraGlyphs* table, bool showText) {
    extra_ = table;
    extraText_ = showText;
  }
  // Forgets where the cursor is (something else wrote to the terminal).
  void ForgetCursor() { cursor_.Forget(); }

  // The SGR sequence (or sequences) that go from look `from` to look `to`: a reset when an
  // attribute must go, then what must be added, the foreground and background in one sequence
  // where both are plain SGR sequences.
  std::string Transition(const Look& from, const Look& to) const {
    return transitions_.Between(from, to);
  }

 private:
  struct Segment {
    int row;
    int column;
    int length;
    uint8_t attr;
  };
  // How the terminal draws a cell's character, and the look of its attribute.
  const Glyph& GlyphOf(Cell cell) const { return glyphs_[CodeOf(cell)]; }
  const Look& LookOf(Cell cell) const { return looks_[AttrOf(cell)]; }

  void Prepare();
  std::vector<Segment> Segments(const CellArray& cells, const ShownScreen& shown) const;
  void Order(const std::vector<Segment>& segments, std::vector<Segment>& order) const;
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
  int rows_ = kScreenRows;  // rows of the PC screen the terminal has
  // The writer's parts, made for the terminal's codes and size.
  CursorMotion motion_;
  SgrTransitions transitions_;
  ScrollPlanner scroller_;
  // What the writer knows of the terminal while it writes.
  Look look_{};
  enum class Charset { kOff, kOn, kUnknown } charset_ = Charset::kOff;
  CursorPlace cursor_;
};

}  // namespace manual::platform
