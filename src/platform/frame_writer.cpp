#include "platform/frame_writer.h"

#include <algorithm>
#include <utility>

namespace manual::platform {

FrameWriter::FrameWriter(TerminalCodes codes, std::array<Glyph, 256> glyphs,
                         std::array<Look, 256> looks)
    : codes_(std::move(codes)),
      glyphs_(std::move(glyphs)),
      looks_(looks),
      transitions_(codes_, looks_) {
  Prepare();
}

// The parts that depend on the terminal's size.
void FrameWriter::Prepare() {
  rows_ = std::clamp(codes_.lines, 0, kScreenRows);
  motion_ = CursorMotion(codes_);
  scroller_ = ScrollPlanner(codes_, rows_);
}

void FrameWriter::Resize(int lines, int columns) {
  cursor_.Forget();
  if (lines == codes_.lines && columns == codes_.columns) return;
  codes_.lines = lines;
  codes_.columns = columns;
  Prepare();
}

void FrameWriter::SetLook(const Look& look, std::string& out) {
  if (look == look_) return;
  // The reset may also leave the alternate character set.
  if (SgrTransitions::NeedsReset(look_, look) && charset_ == Charset::kOn)
    charset_ = Charset::kUnknown;
  transitions_.Append(look_, look, out);
  look_ = look;
}

void FrameWriter::SetCharset(bool on, std::string& out) {
  if (on && charset_ != Charset::kOn) {
    out += codes_.charsetOn;
    charset_ = Charset::kOn;
  } else if (!on && charset_ != Charset::kOff) {
    out += codes_.charsetOff;
    charset_ = Charset::kOff;
  }
}

void FrameWriter::MoveCursor(int row, int column, std::string& out) {
  // Only to the rows written: a row below them is not on the terminal.
  if (row < 0 || row >= rows_) return;
  motion_.Move(cursor_, row, column, out);
}

std::vector<FrameWriter::Segment> FrameWriter::Segments(const CellArray& cells,
                                                        const ShownScreen& shown) const {
  std::vector<Segment> segments;
  auto addSpan = [&](int row, int first, int end) {
    const Cell* now = &cells[row * kScreenColumns];
    int column = first;
    while (column < end) {
      int start = column;
      uint8_t attr = AttrOf(now[column]);
      while (column < end && AttrOf(now[column]) == attr) ++column;
      segments.push_back({row, start, column - start, attr});
    }
  };
  for (int row = 0; row < rows_; ++row) {
    const Cell* now = &cells[row * kScreenColumns];
    int spanFirst = -1;
    int spanEnd = -1;
    shown.ForEachChangedRun(cells, row, [&](int first, int end) {
      if (spanFirst >= 0) {
        // Unchanged cells between two changed runs are written again when that is no longer
        // than moving over them and needs no change of look or character set.
        const Cell last = now[spanEnd - 1];
        bool join = true;
        size_t bytes = 0;
        for (int c = spanEnd; c < first && join; ++c) {
          const Glyph& glyph = GlyphOf(now[c]);
          join = LookOf(now[c]) == LookOf(last) && glyph.lineDrawing == GlyphOf(last).lineDrawing;
          bytes += glyph.bytes.size();
        }
        if (join && bytes <= static_cast<size_t>(motion_.SkipCost(row, spanEnd, first - spanEnd))) {
          spanEnd = end;
          return;
        }
        addSpan(row, spanFirst, spanEnd);
      }
      spanFirst = first;
      spanEnd = end;
    });
    if (spanFirst >= 0) addSpan(row, spanFirst, spanEnd);
  }
  return segments;
}

// The order of writing: a segment of another look between two of the same look waits for a
// second pass when that saves more in changes of look than it costs in moves; the second pass
// goes one look after the other, in the order the looks first came.
void FrameWriter::Order(const std::vector<Segment>& segments, std::vector<Segment>& order) const {
  std::vector<Segment> later;
  order.clear();
  for (size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments[i];
    if (!order.empty() && i + 1 < segments.size()) {
      const Segment& next = segments[i + 1];
      const Look& around = looks_[order.back().attr];
      const Look& own = looks_[s.attr];
      if (around == looks_[next.attr] && !(around == own)) {
        size_t saved = transitions_.Cost(around, own) + transitions_.Cost(own, around);
        size_t moves = static_cast<size_t>(motion_.AddressCost(s.row, s.column));
        if (next.row == s.row && next.column == s.column + s.length)
          moves += static_cast<size_t>(motion_.SkipCost(s.row, s.column, s.length));
        if (saved > moves) {
          later.push_back(s);
          continue;
        }
      }
    }
    order.push_back(s);
  }
  std::vector<Look> looks;
  for (const Segment& s : later)
    if (std::find(looks.begin(), looks.end(), looks_[s.attr]) == looks.end())
      looks.push_back(looks_[s.attr]);
  std::stable_sort(later.begin(), later.end(), [&](const Segment& a, const Segment& b) {
    return std::find(looks.begin(), looks.end(), looks_[a.attr]) <
           std::find(looks.begin(), looks.end(), looks_[b.attr]);
  });
  order.insert(order.end(), later.begin(), later.end());
}

void FrameWriter::WriteSegment(const CellArray& cells, const Segment& segment, std::string& out) {
  MoveCursor(segment.row, segment.column, out);
  SetLook(looks_[segment.attr], out);
  const Cell* now = &cells[segment.row * kScreenColumns];
  const int end = segment.column + segment.length;
  bool wideOpen = false;  // the cell before was the first half of a wide glyph, written whole
  // Where a run of glyphs of the code page can go out one after the other, the cursor moving on
  // by one column each: before the terminal's last column.
  const int plainEnd = std::min(end, codes_.columns - 1);
  for (int column = segment.column; column < end; ++column) {
    if (column < plainEnd && cursor_.columnKnown && !cursor_.waiting &&
        CellExtension(now[column]) == 0) {
      const int first = column;
      for (; column < plainEnd && CellExtension(now[column]) == 0; ++column) {
        const Glyph& glyph = GlyphOf(now[column]);
        SetCharset(glyph.lineDrawing, out);
        out += glyph.bytes;
      }
      cursor_.column += column - first;
      wideOpen = false;
      --column;  // the loop's step
      continue;
    }
    const Glyph& glyph = GlyphOf(now[column]);
    const bool corner = column == codes_.columns - 1 && segment.row == codes_.lines - 1;
    if (corner && codes_.autoMargins && !codes_.pendingWrap) {
      WriteCorner(now, column, out);
      wideOpen = false;
      continue;
    }
    // A cell skipped just before leaves the cursor somewhere unknown.
    if (!cursor_.columnKnown) MoveCursor(segment.row, column, out);
    // A glyph beyond the code page as its own text on a terminal that shows UTF-8; a wide one
    // only when both its cells are written together, else each half shows its stand-in.
    const uint16_t extension = CellExtension(now[column]);
    const ExtraGlyph* extra = extraText_ && extra_ ? extra_->Find(extension) : nullptr;
    bool sent = false;
    if (extra && (extension & kRightHalf)) {
      sent = wideOpen;
    } else if (extra && (extra->width == 1 || (column + 1 < end && CellExtension(now[column + 1]) ==
                                                                       (extension | kRightHalf)))) {
      SetCharset(false, out);
      out += extra->text;
      sent = true;
    }
    wideOpen = sent && extra->width == 2 && !(extension & kRightHalf);
    if (!sent) {
      SetCharset(glyph.lineDrawing, out);
      out += glyph.bytes;
    }
    motion_.AfterGlyph(cursor_);
    // A terminal may count a glyph's cells otherwise: the next cell is addressed afresh.
    if (sent && !wideOpen) cursor_.columnKnown = false;
  }
}

// The bottom right corner of a terminal that moves on at once after its last column: writing
// there would scroll the screen. With the automatic margins turned off for it, or else written
// one cell to the left and pushed into the corner by a blank inserted before it (the cell to the
// left is then written again); left alone when the terminal can do neither.
void FrameWriter::WriteCorner(const Cell* row, int index, std::string& out) {
  const int r = codes_.lines - 1;
  const Glyph& glyph = GlyphOf(row[index]);
  if (!codes_.marginsOff.empty() && !codes_.marginsOn.empty()) {
    MoveCursor(r, index, out);
    SetCharset(glyph.lineDrawing, out);
    out += codes_.marginsOff + glyph.bytes + codes_.marginsOn;
  } else if (!codes_.insertOne.empty() && index > 0) {
    MoveCursor(r, index - 1, out);
    SetCharset(glyph.lineDrawing, out);
    out += glyph.bytes;
    cursor_.column = index;
    MoveCursor(r, index - 1, out);
    out += codes_.insertOne;
    const Cell left = row[index - 1];
    SetLook(LookOf(left), out);
    SetCharset(GlyphOf(left).lineDrawing, out);
    out += GlyphOf(left).bytes;
    cursor_.column = index;
    return;
  }
  cursor_.Forget();
}

void FrameWriter::EndFrame(std::string& out) {
  SetCharset(false, out);
  if (!(look_ == Look{})) out += codes_.normal;
  look_ = Look{};
}

void FrameWriter::Write(const CellArray& cells, ShownScreen& shown, bool clearFirst,
                        std::string& out) {
  // A terminal that cannot put its cursor anywhere (a "dumb" one) is left as it is.
  if (!motion_.CanAddress()) {
    shown.RecordCells(cells);
    return;
  }
  // Every frame starts from the normal attributes; where the cursor stands is not relied on.
  look_ = Look{};
  charset_ = Charset::kOff;
  cursor_.Forget();
  if (clearFirst) {
    out += codes_.clear;
    shown.Forget();
    cursor_.At(0, 0);
  } else {
    Scroll scroll = scroller_.Find(cells, shown);
    if (scroll.shift != 0) {
      // Rows scroll in with the terminal's own colours when the normal attributes are set (a
      // terminal that erases with the current background would otherwise colour what lies beyond
      // column 80).
      SetLook(Look{}, out);
      scroller_.Emit(scroll, out);
      cursor_.Forget();
      shown.Scroll(scroll.top, scroll.bottom, scroll.shift);
    }
  }
  std::vector<Segment> order;
  Order(Segments(cells, shown), order);
  for (const Segment& s : order) WriteSegment(cells, s, out);
  EndFrame(out);
  shown.RecordCells(cells);
}

}  // namespace manual::platform
