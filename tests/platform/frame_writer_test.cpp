// The frame writer against a model terminal: whatever the writer sends, played on a terminal that
// shows the previous frame, must leave exactly the new frame on it (and nothing outside the PC
// screen), for terminals with and without the sequences the writer likes to use.
#include "platform/frame_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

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
        wait_ = false;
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
    wait_ = false;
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
    wait_ = false;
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
    int row = static_cast<int>(random() % kScreenRows), column = static_cast<int>(random() % 80);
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
