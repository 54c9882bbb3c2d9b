// The frame writer against a model terminal: whatever the writer sends, played on a terminal that
// shows the previous frame, must leave exactly the new frame on it (and nothing outside the PC
// screen), for terminals with and without the sequences the writer likes to use.
#include "platform/frame_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/row_plan.h"

namespace manual::platform {
namespace {

using Cells = CellArray;

std::string Format(const char* format, int a, int b = 0) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

// What a terminal description offers; the base is an xterm-like terminal.
struct Variant {
  const char* name;
  int lines = 25;
  int columns = 80;
  bool scrolling = true;     // csr, indn, rin
  bool right = true;         // cuf, cuu, cud
  bool autoMargins = true;   // am
  bool pendingWrap = true;   // xenl
  bool margins = true;       // rmam, smam
  bool lineDrawing = false;  // some codes are drawn in the alternate character set
  bool monochrome = false;   // video attributes instead of colours
  const char* normal = "\033[m\017";
  bool insert = false;  // ich1
  // The terminal waits on the last column although its description says it moves on at once (as
  // tmux does whatever TERM says).
  bool waitsAnyway = false;
  // While it waits on the last column, only a cursor address, a carriage return or a new scroll
  // region end the wait; a relative move keeps it, so the next glyph goes to the start of the row
  // below wherever the move went (as GNU screen does at its full width).
  bool keepsWrap = false;
  friend void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }
};

TerminalCodes CodesFor(const Variant& v) {
  TerminalCodes codes;
  codes.lines = v.lines;
  codes.columns = v.columns;
  codes.moveTo = [](int r, int c) { return Format("\033[%d;%dH", r + 1, c + 1); };
  if (v.scrolling) {
    codes.scrollRows = [](int t, int b) { return Format("\033[%d;%dr", t + 1, b + 1); };
    codes.scrollUp = [](int n) { return Format("\033[%dS", n); };
    codes.scrollDown = [](int n) { return Format("\033[%dT", n); };
    codes.scrollForward = "\n";
    codes.scrollReverse = "\033M";
  }
  if (v.right) {
    codes.right = [](int n) { return n == 1 ? std::string("\033[C") : Format("\033[%dC", n); };
    codes.upBy = [](int n) { return Format("\033[%dA", n); };
    codes.downBy = [](int n) { return Format("\033[%dB", n); };
  }
  if (!v.monochrome) {
    codes.foreground = [](int n) { return Format("\033[38;5;%dm", n); };
    codes.background = [](int n) { return Format("\033[48;5;%dm", n); };
  }
  codes.carriageReturn = "\r";
  codes.down = "\n";
  codes.downKeepsColumn = true;
  codes.clear = "\033[H\033[2J";
  codes.normal = v.normal;
  codes.bold = "\033[1m";
  codes.blink = "\033[5m";
  codes.reverse = "\033[7m";
  codes.charsetOn = "\016";
  codes.charsetOff = "\017";
  codes.autoMargins = v.autoMargins;
  codes.pendingWrap = v.pendingWrap;
  if (v.margins) {
    codes.marginsOff = "\033[?7l";
    codes.marginsOn = "\033[?7h";
  }
  codes.left = "\b";
  if (v.insert) codes.insertOne = "\033[@";
  return codes;
}

// Codes 0-127 are one byte, 128-255 two (a lead byte and the code); in the line-drawing variant
// codes 176-223 are letters of the alternate character set.
std::array<Glyph, 256> GlyphsFor(const Variant& v) {
  std::array<Glyph, 256> glyphs;
  for (int code = 0; code < 256; ++code) {
    if (v.lineDrawing && code >= 176 && code < 224)
      glyphs[code] = Glyph{std::string(1, static_cast<char>('`' + code % 31)), true};
    else if (code < 128)
      glyphs[code] = Glyph{std::string(1, static_cast<char>(33 + code % 94)), false};
    else
      glyphs[code] = Glyph{std::string{'\xC2', static_cast<char>(0x80 + code % 64)}, false};
  }
  return glyphs;
}

std::array<Look, 256> LooksFor(const Variant& v) {
  std::array<Look, 256> looks;
  for (int attr = 0; attr < 256; ++attr) {
    Look& look = looks[attr];
    look.blink = (attr & 0x80) != 0;
    if (v.monochrome) {
      look.bold = (attr & 8) != 0;
      look.reverse = (attr & 0x70) >= 0x30;
    } else {
      look.foreground = attr & 15;
      look.background = 16 + ((attr >> 4) & 7);
    }
  }
  return looks;
}

// A terminal that understands what the variants send: cursor addressing and relative moves,
// scroll regions, line feeds and reverse index at the margins, scrolling by counts, SGR, the two
// character sets, automatic margins with or without the wait after the last column, and a
// background colour erase (scrolled-in lines take the current background).
class ModelTerminal {
 public:
  struct Cell {
    std::string glyph = " ";
    Look look;
    bool lineDrawing = false;
    friend bool operator==(const Cell&, const Cell&) = default;
    friend void PrintTo(const Cell& c, std::ostream* os) {
      *os << '"' << c.glyph << "\" fg " << c.look.foreground << " bg " << c.look.background
          << (c.look.bold ? " bold" : "") << (c.look.blink ? " blink" : "")
          << (c.look.reverse ? " reverse" : "") << (c.lineDrawing ? " line drawing" : "");
    }
  };

  ModelTerminal(const Variant& v)
      : v_(v), cells_(static_cast<size_t>(v.lines * v.columns)), bottom_(v.lines - 1) {}

  void Fill(const std::string& glyph) {
    for (Cell& c : cells_) c = Cell{glyph, Look{3, 4}, false};
  }
  const Cell& At(int r, int c) const { return cells_[static_cast<size_t>(r * v_.columns + c)]; }
  int row() const { return row_; }
  int column() const { return column_; }

  // Plays bytes; false (with the reason) on anything it does not understand.
  bool Play(const std::string& bytes, std::string& error) {
    for (size_t i = 0; i < bytes.size();) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 033) {
        if (i + 1 < bytes.size() && bytes[i + 1] == 'M') {
          ReverseIndex();
          i += 2;
          continue;
        }
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return Fail(error, "ESC", i);
        size_t end = i + 2;
        while (end < bytes.size() &&
               (std::isdigit(bytes[end]) || bytes[end] == ';' || bytes[end] == '?'))
          ++end;
        if (end >= bytes.size()) return Fail(error, "cut CSI", i);
        if (!Csi(bytes.substr(i + 2, end - i - 2), bytes[end])) return Fail(error, "CSI", i);
        i = end + 1;
        continue;
      }
      if (b == '\r') {
        column_ = 0;
        wait_ = false;
      } else if (b == '\b') {
        column_ = std::max(column_ - 1, 0);
        wait_ = wait_ && v_.keepsWrap;
      } else if (b == '\n') {
        LineFeed();  // (on the last column it keeps waiting, as tmux does)
      } else if (b == 016) {
        charset_ = true;
      } else if (b == 017) {
        charset_ = false;
      } else if (b < 32) {
        return Fail(error, "control", i);
      } else {
        size_t length = b == 0xC2 ? 2 : 1;
        Print(bytes.substr(i, length));
        i += length;
        continue;
      }
      ++i;
    }
    return true;
  }

 private:
  bool Fail(std::string& error, const char* what, size_t at) {
    error = std::string(what) + " at byte " + std::to_string(at);
    return false;
  }
  void Scroll(int top, int bottom, int n) {  // n > 0 up, n < 0 down
    std::vector<Cell> copy = cells_;
    for (int r = top; r <= bottom; ++r) {
      int from = r + n;
      for (int c = 0; c < v_.columns; ++c)
        cells_[static_cast<size_t>(r * v_.columns + c)] =
            from >= top && from <= bottom ? copy[static_cast<size_t>(from * v_.columns + c)]
                                          : Cell{" ", Look{-1, look_.background}, false};
    }
  }
  void LineFeed() {
    if (row_ == bottom_)
      Scroll(top_, bottom_, 1);
    else if (row_ < v_.lines - 1)
      ++row_;
  }
  void ReverseIndex() {
    wait_ = wait_ && v_.keepsWrap;
    if (row_ == top_)
      Scroll(top_, bottom_, -1);
    else if (row_ > 0)
      --row_;
  }
  void Print(const std::string& glyph) {
    if (wait_ && wrap_) {
      column_ = 0;
      LineFeed();
    }
    wait_ = false;
    cells_[static_cast<size_t>(row_ * v_.columns + column_)] = Cell{glyph, look_, charset_};
    if (column_ < v_.columns - 1) {
      ++column_;
    } else if (wrap_ && v_.autoMargins) {
      if (v_.pendingWrap || v_.waitsAnyway) {
        wait_ = true;
      } else {
        column_ = 0;
        LineFeed();
      }
    }
  }
  bool Csi(const std::string& p, char final) {
    std::vector<int> n;
    if (!p.empty() && p[0] == '?') {
      if (p != "?7" || (final != 'l' && final != 'h')) return false;
      wrap_ = final == 'h';
      return true;
    }
    for (size_t i = 0; i <= p.size();) {
      size_t semi = p.find(';', i);
      if (semi == std::string::npos) semi = p.size();
      n.push_back(semi > i ? std::stoi(p.substr(i, semi - i)) : 0);
      i = semi + 1;
    }
    auto arg = [&](size_t k, int fallback) { return k < n.size() && n[k] > 0 ? n[k] : fallback; };
    // Attributes never end the wait; the cursor address, a region and a clear always do.
    if (final != 'm') wait_ = wait_ && v_.keepsWrap && final != 'H' && final != 'r' && final != 'J';
    switch (final) {
      case 'H':
        row_ = std::min(arg(0, 1), v_.lines) - 1;
        column_ = std::min(arg(1, 1), v_.columns) - 1;
        return true;
      case 'J':
        if (n[0] != 2) return false;
        for (Cell& c : cells_) c = Cell{" ", Look{-1, look_.background}, false};
        return true;
      case 'r':
        top_ = arg(0, 1) - 1;
        bottom_ = std::min(arg(1, v_.lines), v_.lines) - 1;
        row_ = column_ = 0;
        return top_ < bottom_;
      case 'S':
        Scroll(top_, bottom_, arg(0, 1));
        return true;
      case 'T':
        Scroll(top_, bottom_, -arg(0, 1));
        return true;
      case 'C':
        column_ = std::min(column_ + arg(0, 1), v_.columns - 1);
        return true;
      case '@':  // blanks inserted at the cursor push the rest of the row to the right
        for (int k = 0; k < arg(0, 1); ++k) {
          auto first = cells_.begin() + row_ * v_.columns;
          std::rotate(first + column_, first + v_.columns - 1, first + v_.columns);
          first[column_] = Cell{" ", Look{-1, look_.background}, false};
        }
        return true;
      case 'A':  // up and down stop at the margins of the scroll region they start in
        row_ = std::max(row_ - arg(0, 1), row_ >= top_ ? top_ : 0);
        return true;
      case 'B':
        row_ = std::min(row_ + arg(0, 1), row_ <= bottom_ ? bottom_ : v_.lines - 1);
        return true;
      case 'm':
        for (size_t k = 0; k < n.size(); ++k) {
          switch (n[k]) {
            case 0:
              look_ = Look{};
              break;
            case 1:
              look_.bold = true;
              break;
            case 5:
              look_.blink = true;
              break;
            case 7:
              look_.reverse = true;
              break;
            case 38:
            case 48:
              if (k + 2 >= n.size() || n[k + 1] != 5) return false;
              (n[k] == 38 ? look_.foreground : look_.background) = n[k + 2];
              k += 2;
              break;
            default:
              return false;
          }
        }
        return true;
      default:
        return false;
    }
  }

  Variant v_;
  std::vector<Cell> cells_;
  int row_ = 0, column_ = 0;
  bool wait_ = false;  // after the last column, waiting for the next character
  bool wrap_ = true;   // automatic margins on (?7h)
  bool charset_ = false;
  int top_ = 0, bottom_;
  Look look_{};
};

class FrameWriterTest : public ::testing::TestWithParam<Variant> {
 protected:
  Variant v = GetParam();
  std::array<Glyph, 256> glyphs = GlyphsFor(v);
  std::array<Look, 256> looks = LooksFor(v);
  FrameWriter writer{CodesFor(v), glyphs, looks};
  ModelTerminal terminal{v};
  ShownScreen shown;
  std::mt19937 random{20240611};

  // Writes a frame and plays it; the terminal must then show `cells` and nothing else.
  void Show(const Cells& cells, bool clearFirst, const std::string& step) {
    SCOPED_TRACE(step);
    std::string out;
    writer.Write(cells, shown, clearFirst, out);
    std::string error;
    ASSERT_TRUE(terminal.Play(out, error)) << error;
    // A terminal that moves on at once after its last column and cannot stop doing so keeps its
    // bottom right corner (see IsLeftAloneWhenWritingThereWouldScroll).
    const bool cornerLeft = v.autoMargins && !v.pendingWrap && !v.margins && !v.insert;
    for (int r = 0; r < v.lines; ++r) {
      for (int c = 0; c < v.columns; ++c) {
        if (cornerLeft && r == v.lines - 1 && c == v.columns - 1) continue;
        ModelTerminal::Cell expected;
        if (r < kScreenRows && c < kScreenColumns) {
          uint16_t cell = cells[r * kScreenColumns + c];
          const Glyph& g = glyphs[cell & 0xFF];
          expected = {g.bytes, looks[cell >> 8], g.lineDrawing};
        }
        ASSERT_EQ(terminal.At(r, c), expected) << "row " << r << " column " << c;
      }
    }
    // The cursor goes where it is asked.
    int row = static_cast<int>(random() % std::min(v.lines, kScreenRows)),
        column = static_cast<int>(random() % 80);
    out.clear();
    writer.MoveCursor(row, column, out);
    ASSERT_TRUE(terminal.Play(out, error)) << error;
    EXPECT_EQ(terminal.row(), row);
    EXPECT_EQ(terminal.column(), column);
  }
  uint16_t RandomCell() {
    // Few attributes, so that runs of one look are common.
    static const uint8_t kAttrs[] = {0x1F, 0x1F, 0x1F, 0x71, 0x70, 0x07, 0x9E};
    return static_cast<uint16_t>((kAttrs[random() % 7] << 8) | (random() % 256));
  }
};

// A reader's frame: text rows in one look with a bar cell at their end, a bar row below.
Cells ReaderScreen(int first) {
  Cells cells;
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      uint8_t code = static_cast<uint8_t>('a' + (first + r * 7 + c) % 26);
      if ((first + r + c) % 9 == 0) code = ' ';
      uint8_t attr = 0x1F;
      if (c == 79 || r == 23) {
        attr = 0x71;
        code = 0xB1;
      }
      if (c == 0) code = 0xBA;
      cells[r * kScreenColumns + c] = static_cast<uint16_t>((attr << 8) | code);
    }
  }
  return cells;
}

TEST_P(FrameWriterTest, EveryFrameLeavesExactlyItsCells) {
  terminal.Fill("#");  // whatever was there before
  Cells cells = ReaderScreen(0);
  Show(cells, true, "first frame");
  for (int step = 0; step < 60; ++step) {
    std::string what;
    switch (random() % 6) {
      case 0: {  // the text moves up or down by a few rows within a band, then a few cells change
        int top = static_cast<int>(random() % 5) + 1;
        int bottom = 22 - static_cast<int>(random() % 4);
        int shift = static_cast<int>(random() % 5) + 1;
        if (random() % 2) shift = -shift;
        Cells next = cells;
        for (int r = top; r <= bottom; ++r) {
          int from = r + shift;
          for (int c = 0; c < kScreenColumns; ++c)
            next[r * kScreenColumns + c] =
                from >= top && from <= bottom ? cells[from * kScreenColumns + c] : RandomCell();
        }
        for (int k = 0; k < 4; ++k) next[(top + k) * kScreenColumns + 79] = RandomCell();
        cells = next;
        what = "scroll by " + std::to_string(shift);
        break;
      }
      case 1:  // scattered cells
        for (int k = 0; k < 30; ++k) cells[random() % kScreenCells] = RandomCell();
        what = "scattered cells";
        break;
      case 2: {  // a run of one row recoloured
        int r = static_cast<int>(random() % kScreenRows);
        uint16_t attr = RandomCell() & 0xFF00;
        for (int c = 10; c < 30; ++c)
          cells[r * kScreenColumns + c] = static_cast<uint16_t>(attr | (cells[r * 80 + c] & 0xFF));
        what = "recoloured run";
        break;
      }
      case 3:  // everything new
        for (Cell& cell : cells) cell = RandomCell();
        what = "new screen";
        break;
      case 4:  // the corners and the last column
        cells[0] = RandomCell();
        cells[79] = RandomCell();
        cells[24 * 80] = RandomCell();
        cells[24 * 80 + 79] = RandomCell();
        cells[10 * 80 + 79] = RandomCell();
        what = "corners";
        break;
      default:
        what = "nothing";
        break;
    }
    Show(cells, false, "step " + std::to_string(step) + ": " + what);
    if (HasFatalFailure()) return;
  }
}

TEST_P(FrameWriterTest, LinesMovingUpAndDownByOne) {
  terminal.Fill("#");
  Show(ReaderScreen(0), true, "first frame");
  for (int first = 1; first <= 5; ++first) Show(ReaderScreen(first), false, "down");
  for (int first = 4; first >= 0; --first) Show(ReaderScreen(first), false, "up");
}

// The print menu: rows 1-24 blank in white on blue but for the menu's lines, the status line
// on row 25.
Cells MenuScreen() {
  Cells cells;
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      uint8_t code = ' ';
      if ((r == 7 || r == 8 || r == 9 || r == 11) && c >= 9 && c < 40)
        code = static_cast<uint8_t>('a' + (r + c) % 26);
      if (r == 24) code = static_cast<uint8_t>('A' + c % 26);
      cells[r * kScreenColumns + c] = static_cast<uint16_t>(0x1F00 | code);
    }
  }
  return cells;
}

// The PC's rows as the row plan puts them on the terminal, through the viewer and the print
// menu and back: every terminal row shows its planned PC row, the cursor is on its planned row.
TEST_P(FrameWriterTest, PlannedRowsOnTheTerminal) {
  terminal.Fill("#");
  struct Step {
    const char* what;
    Cells cells;
    int cursorRow, cursorColumn;  // -1: hidden
    bool clearFirst;
  };
  std::vector<Step> steps = {
      {"first screen", ReaderScreen(0), -1, 0, true},
      {"down", ReaderScreen(1), -1, 0, false},
      {"down", ReaderScreen(2), -1, 0, false},
      {"print menu", MenuScreen(), 11, 68, false},
      {"back to the viewer", ReaderScreen(2), -1, 0, false},
      {"up", ReaderScreen(1), -1, 0, false},
      {"repaint", ReaderScreen(1), 5, 79, true},
  };
  // Then rows that come and go: the text moves while a few rows are blanked (the plan then leaves
  // other rows out), the cursor somewhere or hidden.
  for (int k = 0; k < 40; ++k) {
    Cells cells = ReaderScreen(static_cast<int>(random() % 6));
    for (int n = static_cast<int>(random() % 4); n > 0; --n) {
      int r = static_cast<int>(random() % kScreenRows);
      uint16_t blank = static_cast<uint16_t>((random() % 256) << 8 | (n == 1 ? 0 : ' '));
      for (int c = 0; c < kScreenColumns; ++c) cells[r * kScreenColumns + c] = blank;
    }
    int cursorRow = random() % 3 == 0 ? -1 : static_cast<int>(random() % kScreenRows);
    steps.push_back({"rows that come and go", cells, cursorRow, static_cast<int>(random() % 80),
                     random() % 10 == 0});
  }
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const RowPlan plan = PlanRows(step.cells, step.cursorRow, v.lines);
    Cells composed;
    ComposeRows(plan, step.cells, composed);
    std::string out, error;
    writer.Write(composed, shown, step.clearFirst, out);
    CursorLook cursor{step.cursorRow >= 0, std::max(step.cursorRow, 0), step.cursorColumn, 1};
    CursorLook placed = PlaceCursor(plan, cursor);
    if (placed.visible) writer.MoveCursor(placed.row, placed.column, out);
    ASSERT_TRUE(terminal.Play(out, error)) << error;
    const bool cornerLeft = v.autoMargins && !v.pendingWrap && !v.margins && !v.insert;
    for (int t = 0; t < std::min(v.lines, kScreenRows); ++t) {
      for (int c = 0; c < kScreenColumns; ++c) {
        if (cornerLeft && t == v.lines - 1 && c == v.columns - 1) continue;
        uint16_t cell = step.cells[plan.pcRow[t] * kScreenColumns + c];
        const Glyph& g = glyphs[cell & 0xFF];
        ModelTerminal::Cell expected{g.bytes, looks[cell >> 8], g.lineDrawing};
        ASSERT_EQ(terminal.At(t, c), expected) << "terminal row " << t << " column " << c;
      }
    }
    if (placed.visible) {
      EXPECT_EQ(terminal.row(), placed.row);
      EXPECT_EQ(terminal.column(), placed.column);
    }
  }
}

const Variant kVariants[] = {
    {"xterm_like"},
    {"larger_terminal", 30, 100},
    {"no_scroll_region", 25, 80, false},
    {"no_relative_moves", 25, 80, true, false},
    {"margins_move_on_at_once", 25, 80, true, true, true, false},
    {"margins_fixed_in_the_corner", 25, 80, true, true, true, false, false},
    {"corner_by_insertion", 25, 80, true, true, true, false, false, false, false, "\033[m\017",
     true},
    {"claims_to_move_on", 25, 80, true, true, true, false, false, false, false, "\033[m\017", true,
     true},
    {"no_automatic_margins", 25, 80, true, true, false, false},
    {"line_drawing", 25, 80, true, true, true, true, true, true},
    {"monochrome", 25, 80, true, true, true, true, true, false, true, "\033[0m"},
    {"keeps_wrap_like_screen", 25, 80, true, true, true, true, true, false, false, "\033[m\017",
     false, false, true},
    {"keeps_wrap_line_drawing", 25, 80, true, true, true, true, true, true, false, "\033[m\017",
     false, false, true},
    {"keeps_wrap_no_scroll_region", 25, 80, false, true, true, true, true, false, false,
     "\033[m\017", false, false, true},
    // Terminals with fewer lines than the PC screen are written their first rows.
    {"lines_24", 24, 80},
    {"lines_23_keeps_wrap", 23, 80, true, true, true, true, true, false, false, "\033[m\017", false,
     false, true},
    {"lines_24_margins_move_on_at_once", 24, 80, true, true, true, false},
    {"lines_24_corner_left_alone", 24, 80, true, true, true, false, false},
};

INSTANTIATE_TEST_SUITE_P(Terminals, FrameWriterTest, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) {
                           return std::string(info.param.name);
                         });

// The corner of a terminal that moves on at once and cannot stop doing so is left alone rather
// than scroll the screen.
TEST(FrameWriterCorner, IsLeftAloneWhenWritingThereWouldScroll) {
  Variant v{"corner", 25, 80, true, true, true, false, false};
  auto glyphs = GlyphsFor(v);
  auto looks = LooksFor(v);
  FrameWriter writer(CodesFor(v), glyphs, looks);
  ModelTerminal terminal(v);
  ShownScreen shown;
  Cells cells = ReaderScreen(0);
  std::string out, error;
  writer.Write(cells, shown, true, out);
  ASSERT_TRUE(terminal.Play(out, error)) << error;
  EXPECT_EQ(terminal.At(0, 0).glyph, glyphs[cells[0] & 0xFF].bytes) << "nothing scrolled";
  EXPECT_EQ(terminal.At(24, 79).glyph, " ");
  EXPECT_EQ(terminal.At(24, 78).glyph, glyphs[cells[24 * 80 + 78] & 0xFF].bytes);
}

// A terminal that cannot address its cursor (TERM=dumb) is sent nothing at all.
TEST(FrameWriterCorner, ATerminalWithoutCursorAddressingGetsNothing) {
  Variant v{"dumb"};
  TerminalCodes codes = CodesFor(v);
  codes.moveTo = nullptr;
  FrameWriter writer(codes, GlyphsFor(v), LooksFor(v));
  ShownScreen shown;
  std::string out;
  writer.Write(ReaderScreen(0), shown, true, out);
  writer.Write(ReaderScreen(1), shown, false, out);
  writer.MoveCursor(3, 4, out);
  EXPECT_EQ(out, "");
}

// Colour changes: the foreground and background together in one SGR sequence; a reset only where
// an attribute must go; sequences that are more than one SGR stay as they are.
TEST(FrameWriterTransition, OneSequencePerChangeOfLook) {
  Variant v{"xterm_like"};
  TerminalCodes codes = CodesFor(v);
  struct Case {
    Look from, to;
    const char* expected;
  };
  const Case cases[] = {
      {{}, {231, 19}, "\033[38;5;231;48;5;19m"},
      {{231, 19}, {19, 248}, "\033[38;5;19;48;5;248m"},
      {{231, 19}, {231, 248}, "\033[48;5;248m"},
      {{231, 19}, {231, 19}, ""},
      {{231, 19, true}, {231, 19, true, true}, "\033[5m"},
      {{231, 19, true}, {231, 19}, "\033[m\017\033[38;5;231;48;5;19m"},
      {{231, 19}, {}, "\033[m\017"},
      {{-1, 19}, {7, 19, false, false, true}, "\033[7;38;5;7m"},
  };
  FrameWriter writer(codes, GlyphsFor(v), LooksFor(v));
  for (const Case& c : cases) EXPECT_EQ(writer.Transition(c.from, c.to), c.expected);

  codes.normal = "\033[0m";
  FrameWriter plainReset(codes, GlyphsFor(v), LooksFor(v));
  EXPECT_EQ(plainReset.Transition({231, 19, true}, {231, 19}), "\033[0;38;5;231;48;5;19m");

  // A colour sequence that is not a plain SGR is sent as it is.
  codes.foreground = [](int n) { return Format("\033[3%dm\033(B", n); };
  FrameWriter odd(codes, GlyphsFor(v), LooksFor(v));
  EXPECT_EQ(odd.Transition({}, {1, 19}), "\033[31m\033(B\033[48;5;19m");
}

}  // namespace
}  // namespace manual::platform

namespace manual::platform {
namespace {

// The moves the cursor takes, from where it is known to be: the shortest there is, and from a
// cursor waiting after the last column only the cursor address or a carriage return (GNU screen
// keeps the wait across a relative move).
TEST(CursorMotion, ShortestMoveThatEndsWhereAsked) {
  struct Case {
    const char* what;
    CursorPlace from;
    int row, column;
    const char* expected;
  };
  CursorPlace at4x9;
  at4x9.At(4, 9);
  CursorPlace waiting;
  waiting.At(9, 79);
  waiting.waiting = true;
  CursorPlace rowOnly;
  rowOnly.At(4, 9);
  rowOnly.columnKnown = false;
  const Case cases[] = {
      {"unknown: the address", CursorPlace{}, 4, 9, "\033[5;10H"},
      {"already there", at4x9, 4, 9, ""},
      {"forward on the row", at4x9, 4, 20, "\033[11C"},
      {"to the next row's start", at4x9, 5, 0, "\r\n"},
      {"one back", at4x9, 4, 8, "\b"},
      {"straight down by one", at4x9, 5, 9, "\n"},
      {"straight down by two", at4x9, 6, 9, "\033[2B"},
      {"straight up", at4x9, 2, 9, "\033[2A"},
      {"column unknown: from the row's start", rowOnly, 4, 30, "\r\033[30C"},
      {"waiting: down to the last column through the next row's start", waiting, 10, 79,
       "\r\n\033[79C"},
      {"waiting: up by the address", waiting, 8, 79, "\033[9;80H"},
      {"waiting: one back from the row's start", waiting, 9, 78, "\r\033[78C"},
      {"waiting: the same cell again", waiting, 9, 79, "\r\033[79C"},
  };
  const CursorMotion motion(CodesFor(Variant{"xterm_like"}));
  for (const Case& c : cases) {
    CursorPlace cursor = c.from;
    std::string out;
    motion.Move(cursor, c.row, c.column, out);
    EXPECT_EQ(out, c.expected) << c.what;
    EXPECT_TRUE(cursor.rowKnown && cursor.columnKnown && !cursor.waiting) << c.what;
    EXPECT_EQ(cursor.row, c.row) << c.what;
    EXPECT_EQ(cursor.column, c.column) << c.what;
  }
}

TEST(CursorMotion, AGlyphInTheLastColumn) {
  struct Case {
    const char* what;
    bool autoMargins, pendingWrap;
    bool known, waiting;
  };
  const Case cases[] = {
      {"waits there (am, xenl)", true, true, true, true},
      {"moves on, not relied on (am)", true, false, false, false},
      {"stays there (no am)", false, false, true, false},
  };
  for (const Case& c : cases) {
    Variant v{"margins"};
    v.autoMargins = c.autoMargins;
    v.pendingWrap = c.pendingWrap;
    const CursorMotion motion(CodesFor(v));
    CursorPlace cursor;
    cursor.At(7, 78);
    motion.AfterGlyph(cursor);
    EXPECT_EQ(cursor.column, 79) << c.what;
    EXPECT_FALSE(cursor.waiting) << c.what;
    motion.AfterGlyph(cursor);
    EXPECT_EQ(cursor.rowKnown && cursor.columnKnown, c.known) << c.what;
    EXPECT_EQ(cursor.waiting, c.waiting) << c.what;
    if (c.known) {
      EXPECT_EQ(cursor.row, 7) << c.what;
      EXPECT_EQ(cursor.column, 79) << c.what;
    }
  }
}

// Rows of distinct text; `shift` moves rows top to bottom up by that many, new rows coming in.
Cells Text(int top = 0, int bottom = -1, int shift = 0) {
  Cells cells;
  for (int r = 0; r < kScreenRows; ++r) {
    int from = r >= top && r <= bottom ? r + shift : r;
    if (from < top || from > bottom) from = r >= top && r <= bottom ? 100 + r : r;
    for (int c = 0; c < kScreenColumns; ++c)
      cells[r * kScreenColumns + c] = static_cast<uint16_t>(0x1F00 | ('a' + (from * 7 + c) % 26));
  }
  return cells;
}

TEST(ScrollPlanner, TheBandThatMoved) {
  const TerminalCodes codes = CodesFor(Variant{"xterm_like"});
  ShownScreen shown;
  shown.RecordCells(Text());
  EXPECT_EQ(ScrollPlanner(codes, 25).Find(Text(2, 20, 3), shown), (Scroll{2, 20, 3}));
  EXPECT_EQ(ScrollPlanner(codes, 25).Find(Text(5, 22, -2), shown), (Scroll{5, 22, -2}));
  EXPECT_EQ(ScrollPlanner(codes, 25).Find(Text(), shown), Scroll{}) << "nothing moved";
  // On a terminal of 23 lines the rows below it take no part.
  EXPECT_EQ(ScrollPlanner(codes, 23).Find(Text(2, 24, 1), shown), (Scroll{2, 22, 1}));
  // Without a scroll region nothing scrolls.
  EXPECT_EQ(
      ScrollPlanner(CodesFor(Variant{"plain", 25, 80, false}), 25).Find(Text(2, 20, 3), shown),
      Scroll{});

  // The region goes back to the whole terminal, whatever its size.
  TerminalCodes small = codes;
  small.lines = 23;
  std::string out;
  ScrollPlanner(small, 23).Emit({2, 22, 1}, out);
  EXPECT_EQ(out, "\033[3;23r\033[23;1H\n\033[1;23r");
  out.clear();
  ScrollPlanner(codes, 25).Emit({0, 9, -3}, out);
  EXPECT_EQ(out, "\033[1;10r\033[1;1H\033[3T\033[1;25r");
}

// What a change of look costs is what it sends.
TEST(SgrTransitions, CostIsTheBytesSent) {
  Variant v{"xterm_like"};
  TerminalCodes codes = CodesFor(v);
  codes.bold.clear();  // a terminal without bold
  const SgrTransitions transitions(codes, LooksFor(v));
  const Look looks[] = {{},
                        {231, 19},
                        {7, 16, true},
                        {3, 17, false, true},
                        {-1, 18},
                        {15, 16, true, true, true},
                        {1, 2, false, false, true}};
  for (const Look& from : looks)
    for (const Look& to : looks)
      EXPECT_EQ(transitions.Cost(from, to), transitions.Between(from, to).size());
  EXPECT_EQ(transitions.Between({}, {7, 16, true}), "\033[38;5;7;48;5;16m") << "no bold to send";
}

}  // namespace
}  // namespace manual::platform
