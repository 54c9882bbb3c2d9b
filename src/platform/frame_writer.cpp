#include "platform/frame_writer.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace manual::platform {

namespace {

// Whether a sequence is nothing but one SGR (ESC [ parameters m); `parameters` receives them.
bool SgrParameters(std::string_view sequence, std::string_view& parameters) {
  if (sequence.size() < 3 || sequence[0] != '\033' || sequence[1] != '[' || sequence.back() != 'm')
    return false;
  parameters = sequence.substr(2, sequence.size() - 3);
  return parameters.find_first_not_of("0123456789;") == std::string_view::npos;
}

// The pieces one after the other, neighbouring SGR sequences as one.
std::string JoinSgr(const std::vector<std::string>& pieces) {
  std::string out;
  std::string joined;
  for (const std::string& piece : pieces) {
    std::string_view parameters;
    if (SgrParameters(piece, parameters)) {
      if (!joined.empty()) joined += ';';
      joined += parameters.empty() ? std::string_view("0") : parameters;
      continue;
    }
    if (!joined.empty()) out += "\033[" + joined + "m";
    joined.clear();
    out += piece;
  }
  if (!joined.empty()) out += "\033[" + joined + "m";
  return out;
}

// An attribute must go, which only the reset to the normal attributes can do.
bool NeedsReset(const Look& from, const Look& to) {
  return (from.bold && !to.bold) || (from.blink && !to.blink) || (from.reverse && !to.reverse) ||
         (from.foreground >= 0 && to.foreground < 0) || (from.background >= 0 && to.background < 0);
}

int CellsDiffering(const Cell* a, const Cell* b) {
  int n = 0;
  for (int i = 0; i < kScreenColumns; ++i) n += a[i] != b[i];
  return n;
}

constexpr uint8_t AttrOf(Cell cell) {
  return static_cast<uint8_t>(cell >> 8);
}
constexpr uint8_t CodeOf(Cell cell) {
  return static_cast<uint8_t>(cell & 0xFF);
}

}  // namespace

FrameWriter::FrameWriter(TerminalCodes codes, std::array<Glyph, 256> glyphs,
                         std::array<Look, 256> looks)
    : codes_(std::move(codes)), glyphs_(std::move(glyphs)), looks_(looks) {}

void FrameWriter::Resize(int lines, int columns) {
  codes_.lines = lines;
  codes_.columns = columns;
  rowKnown_ = false;
  scrollCosts_.fill(0);  // the return to the whole screen depends on its size
}

const std::string& FrameWriter::Transition(const Look& from, const Look& to) const {
  auto pack = [](const Look& l) {
    return static_cast<uint64_t>(l.foreground + 1) | static_cast<uint64_t>(l.background + 1) << 10 |
           static_cast<uint64_t>(l.bold) << 20 | static_cast<uint64_t>(l.blink) << 21 |
           static_cast<uint64_t>(l.reverse) << 22;
  };
  auto [entry, added] = transitions_.try_emplace(pack(from) << 32 | pack(to));
  if (!added) return entry->second;
  std::vector<std::string> pieces;
  Look now = from;
  if (NeedsReset(from, to)) {
    pieces.push_back(codes_.normal);
    now = Look{};
  }
  if (to.bold && !now.bold) pieces.push_back(codes_.bold);
  if (to.blink && !now.blink) pieces.push_back(codes_.blink);
  if (to.reverse && !now.reverse) pieces.push_back(codes_.reverse);
  if (to.foreground >= 0 && to.foreground != now.foreground && codes_.foreground)
    pieces.push_back(codes_.foreground(to.foreground));
  if (to.background >= 0 && to.background != now.background && codes_.background)
    pieces.push_back(codes_.background(to.background));
  entry->second = JoinSgr(pieces);
  return entry->second;
}

void FrameWriter::SetLook(const Look& look, std::string& out) {
  if (look == look_) return;
  // The reset may also leave the alternate character set.
  if (NeedsReset(look_, look) && charset_ == Charset::kOn) charset_ = Charset::kUnknown;
  out += Transition(look_, look);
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

int FrameWriter::MoveCost(int row, int column) const {
  uint8_t& length = moveLengths_[static_cast<size_t>(row * kScreenColumns + column)];
  if (length == 0)
    length = static_cast<uint8_t>(std::min<size_t>(codes_.moveTo(row, column).size(), 255));
  return length;
}

void FrameWriter::MoveCursor(int row, int column, std::string& out) {
  if (!codes_.moveTo) return;
  if (rowKnown_ && columnKnown_ && !waiting_ && row == row_ && column == column_) return;
  // The cursor address unless a relative move is shorter.
  std::string best;
  size_t bestLength = static_cast<size_t>(MoveCost(row, column));
  auto consider = [&](std::string candidate) {
    if (!candidate.empty() && candidate.size() < bestLength) {
      bestLength = candidate.size();
      best = std::move(candidate);
    }
  };
  if (rowKnown_ && !codes_.carriageReturn.empty()) {
    // Relative moves from a known row: forward on it, or to the start of it or of the next row.
    // (The carriage return also ends the wait of a cursor that stands after the last column.)
    std::string start = codes_.carriageReturn;
    if (row == row_ + 1 && row < codes_.lines && !codes_.down.empty()) start += codes_.down;
    if (row == row_ || start.size() > codes_.carriageReturn.size()) {
      if (column == 0) consider(start);
      if (column > 0 && codes_.right) consider(start + codes_.right(column));
      if (row == row_ && columnKnown_ && column > column_ && codes_.right)
        consider(codes_.right(column - column_));
    }
  }
  if (rowKnown_ && columnKnown_ && !waiting_ && row == row_ && column == column_ - 1)
    consider(codes_.left);
  // Straight up or down in the same column (such a move also ends the wait after the last
  // column, and keeps to it).
  if (rowKnown_ && columnKnown_ && column == column_ && row != row_) {
    // (A line feed does not end the wait on the last column.)
    if (row == row_ + 1 && codes_.downKeepsColumn && !waiting_) consider(codes_.down);
    if (row > row_ && codes_.downBy) consider(codes_.downBy(row - row_));
    if (row < row_ && codes_.upBy) consider(codes_.upBy(row_ - row));
  }
  out += best.empty() ? codes_.moveTo(row, column) : best;
  row_ = row;
  column_ = column;
  rowKnown_ = columnKnown_ = true;
  waiting_ = false;
}

FrameWriter::Scroll FrameWriter::FindScroll(const CellArray& cells,
                                            const ShownScreen& shown) const {
  Scroll best;
  if (!codes_.scrollRows || !codes_.moveTo) return best;
  auto row = [&cells](int r) { return &cells[r * kScreenColumns]; };
  auto hash = [](const Cell* cells) {
    uint64_t h = 1469598103934665603u;
    for (int c = 0; c < kScreenColumns; ++c) h = (h ^ cells[c]) * 1099511628211u;
    return h;
  };
  // Cells to write in each row when nothing scrolls.
  std::array<int, kScreenRows> stay{};
  std::array<uint64_t, kScreenRows> nowHash{}, wasHash{};
  for (int r = 0; r < kScreenRows; ++r) {
    stay[r] = shown.RowKnown(r) ? CellsDiffering(row(r), shown.Row(r)) : kScreenColumns;
    nowHash[r] = hash(row(r));
    wasHash[r] = hash(shown.Row(r));
  }
  int bestGain = 0;
  for (int shift = 1 - kScreenRows; shift < kScreenRows; ++shift) {
    if (shift == 0) continue;
    const bool up = shift > 0;
    if (up ? (codes_.scrollForward.empty() && !codes_.scrollUp)
           : (codes_.scrollReverse.empty() && !codes_.scrollDown))
      continue;
    const int count = std::abs(shift);
    // Worth a closer look only where rows that changed are found unchanged elsewhere.
    int matches = 0;
    for (int r = std::max(0, -shift); r < std::min(kScreenRows, kScreenRows - shift); ++r)
      matches += stay[r] > 0 && shown.RowKnown(r + shift) && nowHash[r] == wasHash[r + shift];
    if (matches < 2) continue;
    std::array<int, kScreenRows> moved{};  // cells to write in row r when it came from r + shift
    for (int r = 0; r < kScreenRows; ++r) {
      int from = r + shift;
      bool known = from >= 0 && from < kScreenRows && shown.RowKnown(from);
      moved[r] = known ? CellsDiffering(row(r), shown.Row(from)) : kScreenColumns;
    }
    std::array<int, kScreenRows + 1> stayBefore{}, movedBefore{};
    for (int r = 0; r < kScreenRows; ++r) {
      stayBefore[r + 1] = stayBefore[r] + stay[r];
      movedBefore[r + 1] = movedBefore[r] + moved[r];
    }
    int& cost = scrollCosts_[static_cast<size_t>(shift + kScreenRows)];
    if (cost == 0) cost = ScrollCost({0, kScreenRows - 1, shift});
    for (int top = 0; top < kScreenRows; ++top) {
      for (int bottom = top + count; bottom < kScreenRows; ++bottom) {
        // The rows that keep their text after the scroll, and the ones that come in empty.
        int keptFirst = up ? top : top + count;
        int keptLast = up ? bottom - count : bottom;
        int gain = stayBefore[bottom + 1] - stayBefore[top] -
                   (movedBefore[keptLast + 1] - movedBefore[keptFirst]) - count * kScreenColumns -
                   cost;
        if (gain > bestGain) {
          bestGain = gain;
          best = {top, bottom, shift};
        }
      }
    }
  }
  return best;
}

int FrameWriter::ScrollCost(const Scroll& scroll) const {
  std::string sequence;
  const int count = std::abs(scroll.shift);
  sequence += codes_.scrollRows(scroll.top, scroll.bottom);
  sequence += codes_.moveTo(scroll.shift > 0 ? scroll.bottom : scroll.top, 0);
  const std::string& one = scroll.shift > 0 ? codes_.scrollForward : codes_.scrollReverse;
  const auto& many = scroll.shift > 0 ? codes_.scrollUp : codes_.scrollDown;
  size_t repeated = one.empty() ? SIZE_MAX : one.size() * static_cast<size_t>(count);
  size_t once = many ? many(count).size() : SIZE_MAX;
  sequence += codes_.scrollRows(0, codes_.lines - 1);
  return static_cast<int>(sequence.size() + std::min(repeated, once));
}

void FrameWriter::EmitScroll(const Scroll& scroll, std::string& out) {
  // Rows scroll in with the terminal's own colours when the normal attributes are set (a terminal
  // that erases with the current background would otherwise colour what lies beyond column 80).
  SetLook(Look{}, out);
  const int count = std::abs(scroll.shift);
  out += codes_.scrollRows(scroll.top, scroll.bottom);
  rowKnown_ = columnKnown_ = waiting_ = false;  // setting the region may home the cursor
  MoveCursor(scroll.shift > 0 ? scroll.bottom : scroll.top, 0, out);
  const std::string& one = scroll.shift > 0 ? codes_.scrollForward : codes_.scrollReverse;
  const auto& many = scroll.shift > 0 ? codes_.scrollUp : codes_.scrollDown;
  std::string repeated;
  if (!one.empty())
    for (int i = 0; i < count; ++i) repeated += one;
  std::string once = many ? many(count) : std::string();
  out += (!once.empty() && (repeated.empty() || once.size() < repeated.size())) ? once : repeated;
  out += codes_.scrollRows(0, codes_.lines - 1);
  rowKnown_ = columnKnown_ = waiting_ = false;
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
  for (int row = 0; row < kScreenRows; ++row) {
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
          const Glyph& glyph = glyphs_[CodeOf(now[c])];
          join = looks_[AttrOf(now[c])] == looks_[AttrOf(last)] &&
                 glyph.lineDrawing == glyphs_[CodeOf(last)].lineDrawing;
          bytes += glyph.bytes.size();
        }
        size_t move = codes_.right ? codes_.right(first - spanEnd).size()
                                   : static_cast<size_t>(MoveCost(row, first));
        if (join && bytes <= move) {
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

void FrameWriter::WriteSegment(const CellArray& cells, const Segment& segment, std::string& out) {
  MoveCursor(segment.row, segment.column, out);
  SetLook(looks_[segment.attr], out);
  const Cell* now = &cells[segment.row * kScreenColumns];
  const int end = segment.column + segment.length;
  bool wideOpen = false;  // the cell before was the first half of a wide glyph, written whole
  for (int column = segment.column; column < end; ++column) {
    const Glyph& glyph = glyphs_[CodeOf(now[column])];
    const bool lastColumn = column == codes_.columns - 1;
    const bool corner = lastColumn && segment.row == codes_.lines - 1;
    if (corner && codes_.autoMargins && !codes_.pendingWrap) {
      WriteCorner(now, column, out);
      continue;
    }
    // A cell skipped just before leaves the cursor somewhere unknown.
    if (!columnKnown_) MoveCursor(segment.row, column, out);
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
    ++column_;
    // A terminal may count a glyph's cells otherwise: the next cell is addressed afresh.
    if (sent && !wideOpen) columnKnown_ = false;
    if (lastColumn) {
      if (codes_.autoMargins && codes_.pendingWrap) {
        column_ = codes_.columns - 1;  // waits on the last column until the next character
        waiting_ = true;
      } else if (codes_.autoMargins) {
        // The cursor went on to the next row, as the description says; a terminal that only
        // claims so (one that waits on the last column instead) is met with a cursor address.
        rowKnown_ = columnKnown_ = false;
      } else {
        column_ = codes_.columns - 1;
      }
    }
  }
}

// The bottom right corner of a terminal that moves on at once after its last column: writing
// there would scroll the screen. With the automatic margins turned off for it, or else written
// one cell to the left and pushed into the corner by a blank inserted before it (the cell to the
// left is then written again); left alone when the terminal can do neither.
void FrameWriter::WriteCorner(const Cell* row, int index, std::string& out) {
  const int r = codes_.lines - 1;
  const Glyph& glyph = glyphs_[CodeOf(row[index])];
  if (!codes_.marginsOff.empty() && !codes_.marginsOn.empty()) {
    MoveCursor(r, index, out);
    SetCharset(glyph.lineDrawing, out);
    out += codes_.marginsOff + glyph.bytes + codes_.marginsOn;
  } else if (!codes_.insertOne.empty() && index > 0) {
    MoveCursor(r, index - 1, out);
    SetCharset(glyph.lineDrawing, out);
    out += glyph.bytes;
    column_ = index;
    MoveCursor(r, index - 1, out);
    out += codes_.insertOne;
    const Cell left = row[index - 1];
    SetLook(looks_[AttrOf(left)], out);
    SetCharset(glyphs_[CodeOf(left)].lineDrawing, out);
    out += glyphs_[CodeOf(left)].bytes;
    column_ = index;
    return;
  }
  rowKnown_ = columnKnown_ = false;
}

void FrameWriter::EndFrame(std::string& out) {
  SetCharset(false, out);
  if (!(look_ == Look{})) out += codes_.normal;
  look_ = Look{};
}

void FrameWriter::Write(const CellArray& cells, ShownScreen& shown, bool clearFirst,
                        std::string& out) {
  // A terminal that cannot put its cursor anywhere (a "dumb" one) is left as it is.
  if (!codes_.moveTo) {
    shown.RecordCells(cells);
    return;
  }
  // Every frame starts from the normal attributes; where the cursor stands is not relied on.
  look_ = Look{};
  charset_ = Charset::kOff;
  rowKnown_ = columnKnown_ = waiting_ = false;
  if (clearFirst) {
    out += codes_.clear;
    shown.Forget();
    row_ = column_ = 0;
    rowKnown_ = columnKnown_ = true;
  } else {
    Scroll scroll = FindScroll(cells, shown);
    if (scroll.shift != 0) {
      EmitScroll(scroll, out);
      shown.Scroll(scroll.top, scroll.bottom, scroll.shift);
    }
  }

  // A segment of another look between two of the same look waits for a second pass when that
  // saves more in changes of look than it costs in moves.
  std::vector<Segment> segments = Segments(cells, shown);
  std::vector<Segment> first;
  std::vector<Segment> later;
  for (size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments[i];
    if (!first.empty() && i + 1 < segments.size()) {
      const Segment& next = segments[i + 1];
      const Look& around = looks_[first.back().attr];
      const Look& own = looks_[s.attr];
      if (around == looks_[next.attr] && !(around == own)) {
        size_t saved = Transition(around, own).size() + Transition(own, around).size();
        size_t moves = static_cast<size_t>(MoveCost(s.row, s.column));
        if (next.row == s.row && next.column == s.column + s.length)
          moves += codes_.right ? codes_.right(s.length).size()
                                : static_cast<size_t>(MoveCost(next.row, next.column));
        if (saved > moves) {
          later.push_back(s);
          continue;
        }
      }
    }
    first.push_back(s);
  }
  // The second pass one look after the other, in the order the looks first came.
  std::vector<Look> order;
  for (const Segment& s : later)
    if (std::find(order.begin(), order.end(), looks_[s.attr]) == order.end())
      order.push_back(looks_[s.attr]);
  std::stable_sort(later.begin(), later.end(), [&](const Segment& a, const Segment& b) {
    return std::find(order.begin(), order.end(), looks_[a.attr]) <
           std::find(order.begin(), order.end(), looks_[b.attr]);
  });
  for (const Segment& s : first) WriteSegment(cells, s, out);
  for (const Segment& s : later) WriteSegment(cells, s, out);
  EndFrame(out);
  shown.RecordCells(cells);
}

}  // namespace manual::platform
