// Cells with glyphs beyond code page 437: which writes keep the glyph, saved areas, and lines of
// a UTF-8 document put into a block of cells.
#include <functional>
#include <vector>

#include "toolkit/boxes.h"
#include "toolkit/screen.h"
#include "toolkit/text_output.h"
#include "toolkit_test_fixture.h"

namespace manual::toolkit::testing {
namespace {

using platform::CellExtension;
using platform::kRightHalf;
using platform::MakeCell;

class GlyphCellsTest : public ToolkitTest {
 protected:
  GlyphCellsTest() {
    dash = pc.glyphs.Intern("\xE2\x80\x94", 1, '-', 0x2014);
    wide = pc.glyphs.Intern("\xE6\xBC\xA2", 2, '?', 0x6F22);
  }
  uint16_t ExtensionAt(int row, int column) const { return CellExtension(Cell(row, column)); }
  // A line of the given characters and extensions, as the viewer holds a UTF-8 line.
  static console::Str Line(const std::string& chars, std::vector<uint16_t> glyphs) {
    console::Str s(chars);
    s.SetGlyphs(glyphs);
    return s;
  }
  uint16_t dash = 0, wide = 0;
};

TEST_F(GlyphCellsTest, ChangingTheAttributeAloneKeepsTheGlyphWritingACharacterDropsIt) {
  const struct {
    const char* name;
    std::function<void(Toolkit&)> write;
    bool keeps;
    uint8_t attr;  // the cell's attribute afterwards
  } cases[] = {
      {"PaintArea", [](Toolkit& tk) { PaintArea(tk, 5, 9, 5, 11, 0x70); }, true, 0x70},
      {"StoreCellAttr", [](Toolkit& tk) { StoreCellAttr(tk, CellNumber(tk, 5, 10), 0x4E); }, true,
       0x4E},
      {"StoreCellChar", [](Toolkit& tk) { StoreCellChar(tk, CellNumber(tk, 5, 10), 'x'); }, false,
       0x1F},
      {"PutText", [](Toolkit& tk) { PutTextAt(tk, 5, 10, "x", 0x70); }, false, 0x70},
      {"PutTextKeepingColours", [](Toolkit& tk) { PutTextAt(tk, 5, 10, "x", kKeepAttr); }, false,
       0x1F},
      {"ClearArea", [](Toolkit& tk) { ClearArea(tk, 5, 9, 5, 11, 0x70); }, false, 0x70},
      {"DrawBox", [](Toolkit& tk) { DrawBox(tk, 4, 10, 6, 12, 2, 0x70); }, false, 0x70},
  };
  for (const auto& c : cases) {
    pc.cells[Index(5, 10)] = MakeCell('-', 0x1F, dash);
    c.write(tk);
    EXPECT_EQ(ExtensionAt(5, 10), c.keeps ? dash : 0) << c.name;
    EXPECT_EQ(Attr(5, 10), c.attr) << c.name;
  }
}

TEST_F(GlyphCellsTest, ASavedAreaComesBackWithItsGlyphs) {
  FillPattern();
  for (int c = 2; c <= 78; c += 2) {
    pc.cells[Index(6, c)] = MakeCell('?', 0x1F, wide);
    pc.cells[Index(6, c + 1)] = MakeCell(' ', 0x1F, wide | kRightHalf);
  }
  pc.cells[Index(7, 40)] = MakeCell('-', 0x1F, dash);
  const auto before = Snapshot();
  std::vector<platform::Cell> saved(static_cast<size_t>(AreaCellCount(4, 1, 9, 80)));
  SaveArea(tk, 4, 1, 9, 80, saved.data());
  // A dialog as the search draws it, with its shadow painted over the text.
  ClearArea(tk, 4, 10, 8, 70, 112);
  DrawBox(tk, 4, 10, 8, 70, 2, 112);
  PaintArea(tk, 9, 12, 9, 72, 8);
  ASSERT_EQ(ExtensionAt(6, 40), 0);
  RestoreArea(tk, 4, 1, 9, 80, saved.data());
  EXPECT_TRUE(Changed(before, Snapshot()).empty());
}

TEST_F(GlyphCellsTest, ALineWindowPutsTheGlyphsIntoTheCells) {
  // "a—漢b": a plain cell, a glyph, a wide glyph over two cells, a plain cell.
  const console::Str line =
      Line("a-? b", {0, dash, wide, static_cast<uint16_t>(wide | kRightHalf), 0});
  PutLineWindowAt(tk, 3, 2, &line, 1, 1, 6, 0x1F);
  EXPECT_EQ(Row(3, 2, 7), "a-? b ");
  const std::vector<uint16_t> extensions = {ExtensionAt(3, 2), ExtensionAt(3, 3),
                                            ExtensionAt(3, 4), ExtensionAt(3, 5),
                                            ExtensionAt(3, 6), ExtensionAt(3, 7)};
  EXPECT_EQ(extensions,
            (std::vector<uint16_t>{0, dash, wide, static_cast<uint16_t>(wide | kRightHalf), 0, 0}));

  // Characters only: the colours stay, a highlight among them too.
  PaintArea(tk, 3, 3, 3, 3, 0x70);
  PutLineWindowAt(tk, 3, 2, &line, 1, 1, 6, kKeepAttr);
  EXPECT_EQ(Attr(3, 3), 0x70);
  EXPECT_EQ(ExtensionAt(3, 3), dash);

  // A plain line over them leaves plain cells.
  const console::Str plain("plain!");
  PutLineWindowAt(tk, 3, 2, &plain, 1, 1, 6, 0x1F);
  for (int c = 2; c <= 7; ++c) EXPECT_EQ(ExtensionAt(3, c), 0) << c;
}

TEST_F(GlyphCellsTest, AWideCharacterCutByAnEdgeOfTheBlockShowsAsASpace) {
  const console::Str line = Line("a? b", {0, wide, static_cast<uint16_t>(wide | kRightHalf), 0});
  // Scrolled so that the block starts at its second half.
  PutLineWindowAt(tk, 3, 2, &line, 1, 3, 3, 0x1F);
  EXPECT_EQ(Row(3, 2, 4), " b ");
  EXPECT_EQ(ExtensionAt(3, 2), 0);
  // A block that ends at its first half.
  PutLineWindowAt(tk, 4, 2, &line, 1, 1, 2, 0x1F);
  EXPECT_EQ(Row(4, 2, 3), "a ");
  EXPECT_EQ(ExtensionAt(4, 3), 0);
  // Whole, it keeps both halves.
  PutLineWindowAt(tk, 5, 2, &line, 1, 1, 3, 0x1F);
  EXPECT_EQ(ExtensionAt(5, 3), wide);
  EXPECT_EQ(ExtensionAt(5, 4), wide | kRightHalf);
}

}  // namespace
}  // namespace manual::toolkit::testing
