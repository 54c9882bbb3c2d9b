// The frame writer and the glyphs beyond code page 437: their own text on a terminal that shows
// UTF-8, the cells' stand-ins elsewhere, and a wide glyph only when both its cells are written.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "platform/frame_writer.h"
#include "platform/utf8.h"

namespace manual::platform {
namespace {

std::string Move(int row, int column) {
  return "\033[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

class FrameWriterGlyphsTest : public ::testing::Test {
 protected:
  FrameWriterGlyphsTest() {
    for (Cell& c : cells) c = MakeCell(' ', 7);
    dash = table.Intern("\xE2\x80\x94", 1, '-', 0x2014);
    wide = table.Intern("\xE6\xBC\xA2", 2, '?', 0x6F22);
  }
  void Put(int column, uint8_t ch, uint16_t extension = 0, uint8_t attr = 7) {
    cells[static_cast<size_t>(column)] = MakeCell(ch, attr, extension);
  }
  std::string Frame(bool utf8, bool first = true) {
    writer.SetExtraGlyphs(&table, utf8);
    std::string out;
    writer.Write(cells, shown, first, out);
    return out;
  }

  ExtraGlyphs table;
  uint16_t dash = 0, wide = 0;
  CellArray cells{};
  ShownScreen shown;
  // Cursor addresses alone, no colours, each code as its Unicode character.
  FrameWriter writer{
      [] {
        TerminalCodes c;
        c.moveTo = Move;
        c.normal = "\033[m";
        return c;
      }(),
      [] {
        std::array<Glyph, 256> g;
        for (int i = 0; i < 256; ++i)
          g[static_cast<size_t>(i)] = Glyph{Utf8(Cp437ToUnicode(static_cast<uint8_t>(i))), false};
        return g;
      }(),
      std::array<Look, 256>{}};
};

TEST_F(FrameWriterGlyphsTest, AUtf8TerminalGetsTheTextAndTheNextCellIsAddressedAfresh) {
  Put(0, 'a');
  Put(1, '-', dash);
  Put(2, 'b');
  const std::string out = Frame(true);
  EXPECT_NE(out.find("a\xE2\x80\x94" + Move(0, 2) + "b"), std::string::npos) << out;
}

TEST_F(FrameWriterGlyphsTest, OtherTerminalsGetTheStandIns) {
  Put(0, 'a');
  Put(1, '-', dash);
  Put(2, '?', wide);
  Put(3, ' ', wide | kRightHalf);
  Put(4, 'b');
  const std::string out = Frame(false);
  EXPECT_NE(out.find("a-? b"), std::string::npos) << out;
  EXPECT_EQ(out.find("\xE2\x80\x94"), std::string::npos);
  EXPECT_EQ(out.find("\xE6\xBC\xA2"), std::string::npos);
}

TEST_F(FrameWriterGlyphsTest, AWideGlyphIsWrittenOnceForItsTwoCells) {
  Put(0, 'a');
  Put(1, '?', wide);
  Put(2, ' ', wide | kRightHalf);
  Put(3, 'b');
  const std::string out = Frame(true);
  EXPECT_NE(out.find("a\xE6\xBC\xA2" + Move(0, 3) + "b"), std::string::npos) << out;
}

TEST_F(FrameWriterGlyphsTest, HalfOfAWideGlyphWrittenAloneShowsItsStandIn) {
  Put(1, '?', wide);
  Put(2, ' ', wide | kRightHalf);
  Frame(true);
  // Only the second half changes (its colour): writing the glyph there would spill over.
  Put(2, ' ', wide | kRightHalf, 0x70);
  std::string out = Frame(true, false);
  EXPECT_EQ(out.find("\xE6\xBC\xA2"), std::string::npos) << out;
  EXPECT_NE(out.find(Move(0, 2)), std::string::npos) << out;
  // Only the first half changes: the glyph would cover a cell that is not written.
  Put(1, '?', wide, 0x70);
  Put(2, ' ', wide | kRightHalf, 0x07);
  Frame(true, true);
  Put(1, '?', wide, 0x07);
  out = Frame(true, false);
  EXPECT_EQ(out.find("\xE6\xBC\xA2"), std::string::npos) << out;
  EXPECT_NE(out.find(Move(0, 1) + "?"), std::string::npos) << out;
}

TEST_F(FrameWriterGlyphsTest, WithoutATableCellsShowTheirStandIns) {
  Put(0, '-', dash);
  writer.SetExtraGlyphs(nullptr, true);
  std::string out;
  writer.Write(cells, shown, true, out);
  EXPECT_EQ(out.find("\xE2\x80\x94"), std::string::npos);
}

}  // namespace
}  // namespace manual::platform
