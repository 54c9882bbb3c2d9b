/*
 * Exercises the text-screen layer on a simulated machine: display detection, retrace timing, cell
 * access, colour attributes and pointer hiding. A typical test describes an adapter, calls a
 * toolkit routine, then reads back the detected state, the cells or the machine's counters.
 * Detection fills the shared screen state once, and later drawing relies on it; its retrace port
 * decides whether a cell access waits. The timing tests therefore detect first and count
 * afterwards. The attribute tests are pure arithmetic and need no fixture.
 */
#include "toolkit/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/boxes.h"
#include "toolkit/field_editor.h"
#include "toolkit/text_output.h"
#include "toolkit/toolkit_test_fixture.h"

namespace manual::toolkit {
namespace {

using testing::ToolkitTest;

// --- display detection

struct AdapterCase {
  const char* name;
  platform::VideoAdapter adapter;
  uint16_t displayClass;
  uint16_t screenBase;
  // Zero means that cells are accessed without waiting. In the table below only class 3 gets a
  // port, 0x3DA.
  uint16_t retracePort;
};

// The defaults describe a colour display with switches 9 and a status bit that never changes, so a
// case spells out only what sets it apart. The switches matter only where the EGA answers.
platform::VideoAdapter Adapter(uint16_t crt, bool combination, uint8_t code, bool ega,
                               bool egaMono = false, uint8_t switches = 9, bool toggles = false) {
  platform::VideoAdapter a;
  a.crtControllerPort = crt;
  a.combinationSupported = combination;
  a.activeDisplayCode = code;
  a.egaAnswers = ega;
  a.egaMonochrome = egaMono;
  a.egaSwitches = switches;
  a.monoStatusToggles = toggles;
  return a;
}

// In the detection table the controller port alone settles the screen base: 0x3B4 gives 0xB000 and
// 0x3D4 gives 0xB800, even when the attached display is of the other kind.
constexpr uint16_t kMono = 0x3B4;
constexpr uint16_t kColor = 0x3D4;

// GoogleTest builds a new fixture for each parameter, so no case starts with the display detected
// by the one before it.
class DetectDisplayTest : public ToolkitTest, public ::testing::WithParamInterface<AdapterCase> {};

TEST_P(DetectDisplayTest, ClassScreenBaseAndRetracePort) {
  const AdapterCase& c = GetParam();
  // The description has to be in place before the call, because detection reads it and keeps only
  // its conclusions in the screen state.
  pc.adapter = c.adapter;
  DetectDisplay(tk);
  EXPECT_EQ(tk.screen.displayClass, c.displayClass);
  EXPECT_EQ(tk.screen.screenBase, c.screenBase);
  EXPECT_EQ(tk.screen.retracePort, c.retracePort);
}

// The cases pin down the order of the questions as well as the answers. Display code 7 gives class
// 6 or 11 depending on the controller port, and code 8 gives 6 or 7. For the EGA, switch values 6
// and 0x0E share the low three bits 110 and lead away from the usual classes 5 and 4. The last
// argument turns each name into part of the test name, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Adapters, DetectDisplayTest,
    ::testing::Values(
        AdapterCase{"DefaultColourVga", platform::VideoAdapter{}, 7, 0xB800, 0},
        AdapterCase{"VgaColourDisplay", Adapter(kColor, true, 8, true), 7, 0xB800, 0},
        AdapterCase{"VgaColourDisplayMonoController", Adapter(kMono, true, 8, true), 6, 0xB000, 0},
        AdapterCase{"VgaMonoDisplayMonoController", Adapter(kMono, true, 7, true), 6, 0xB000, 0},
        AdapterCase{"VgaMonoDisplayColourController", Adapter(kColor, true, 7, true), 11, 0xB800,
                    0},
        AdapterCase{"Monochrome", Adapter(kMono, false, 0, false), 1, 0xB000, 0},
        AdapterCase{"Hercules", Adapter(kMono, false, 0, false, false, 9, true), 2, 0xB000, 0},
        // A toggling monochrome status bit wins before the combination service is asked.
        AdapterCase{"HerculesBeforeVga", Adapter(kMono, true, 7, true, false, 9, true), 2, 0xB000,
                    0},
        AdapterCase{"EgaColour", Adapter(kColor, false, 0, true, false, 9), 5, 0xB800, 0},
        AdapterCase{"EgaMonochrome", Adapter(kMono, false, 0, true, true, 9), 4, 0xB000, 0},
        AdapterCase{"EgaSwitchesSixColour", Adapter(kColor, false, 0, true, false, 6), 10, 0xB800,
                    0},
        AdapterCase{"EgaSwitchesSixMonoOnMonoController",
                    Adapter(kMono, false, 0, true, true, 0x0E), 1, 0xB000, 0},
        AdapterCase{"EgaSwitchesSixMonoOnColourController",
                    Adapter(kColor, false, 0, true, true, 6), 3, 0xB800, 0x3DA},
        // A combination code that is neither VGA display falls through to the EGA question.
        AdapterCase{"EgaWithOtherCombinationCode", Adapter(kColor, true, 4, true, false, 9), 5,
                    0xB800, 0},
        AdapterCase{"Cga", Adapter(kColor, false, 0, false), 3, 0xB800, 0x3DA},
        AdapterCase{"McgaMonoAnalog", Adapter(kColor, true, 0x0B, false), 8, 0xB800, 0},
        AdapterCase{"McgaColourAnalog", Adapter(kColor, true, 0x0C, false), 9, 0xB800, 0},
        AdapterCase{"McgaOtherDisplay", Adapter(kColor, true, 2, false), 9, 0xB800, 0}),
    [](const ::testing::TestParamInfo<AdapterCase>& info) { return std::string(info.param.name); });

TEST_F(ToolkitTest, MonochromeStatusBitIsReadUpTo32768TimesAfterTheFirstReading) {
  pc.adapter = Adapter(kMono, false, 0, false);
  DetectDisplay(tk);
  // One reading gives the value to compare with, then 32768 more look for a change. This bit never
  // changes, so the whole allowance is used up and the result is class 1 instead of 2.
  EXPECT_EQ(pc.statusPortReads, 1u + 32768u);
  EXPECT_EQ(tk.screen.displayClass, 1);
}

TEST_F(ToolkitTest, TogglingMonochromeStatusBitStopsAtTheFirstChange) {
  pc.adapter = Adapter(kMono, false, 0, false, false, 9, true);
  DetectDisplay(tk);
  // The second reading already differs from the first, which ends the polling.
  EXPECT_EQ(pc.statusPortReads, 2u);
  EXPECT_EQ(tk.screen.displayClass, 2);
}

// Polling serves to tell monochrome cards apart, so a colour controller skips it. Readings counted
// later on a CGA therefore come from retrace waits alone.
TEST_F(ToolkitTest, ColourControllerReadsNoStatusPortDuringDetection) {
  pc.adapter = Adapter(kColor, false, 0, false);
  DetectDisplay(tk);
  EXPECT_EQ(pc.statusPortReads, 0u);
}

// Every routine that touches the screen detects on its first call; the pure ones never do.
struct RoutineCase {
  const char* name;
  std::function<void(Toolkit&)> call;
  bool detects;
};

std::vector<RoutineCase> Routines() {
  // Static, because the returned lambdas use it after this function has ended. The 2 by 2 areas
  // below need 4 of the 16 cells.
  static platform::Cell buffer[16];
  return {
      {"PutText", [](Toolkit& tk) { PutText(tk, "ab", 7); }, true},
      {"PutLineWindow",
       [](Toolkit& tk) {
         console::Str line("abc");
         PutLineWindow(tk, &line, 1, 1, 3, 7);
       },
       true},
      {"DrawBox", [](Toolkit& tk) { DrawBox(tk, 1, 1, 3, 3, 1, 7); }, true},
      {"ClearArea", [](Toolkit& tk) { ClearArea(tk, 1, 1, 2, 2, 7); }, true},
      {"PaintArea", [](Toolkit& tk) { PaintArea(tk, 1, 1, 2, 2, 7); }, true},
      {"SaveArea", [](Toolkit& tk) { SaveArea(tk, 1, 1, 2, 2, buffer); }, true},
      {"RestoreArea", [](Toolkit& tk) { RestoreArea(tk, 1, 1, 2, 2, buffer); }, true},
      {"EditFieldEmptyText",
       [](Toolkit& tk) {
         console::Str text;
         int length = 0, action = 0;
         EditField(tk, text, length, action, 0, 0, 7, 7, 1, 1);
       },
       true},
      {"AreaCellCount", [](Toolkit&) { (void)AreaCellCount(1, 1, 2, 2); }, false},
      {"ColourAttributes",
       [](Toolkit&) {
         int f = 0, b = 0;
         SplitColorAttr(MakeColorAttr(1, 2), f, b);
       },
       false},
      {"RotateLinesUp",
       [](Toolkit&) {
         console::Str lines[2] = {"a", "b"};
         RotateLinesUp(lines, 1);
       },
       false},
  };
}

TEST_F(ToolkitTest, FirstScreenRoutineDetectsAndLaterCallsNeverDetectAgain) {
  for (const RoutineCase& r : Routines()) {
    SCOPED_TRACE(r.name);
    // A new machine and toolkit for each routine, since a detection made by one case would hide
    // that the next routine fails to detect.
    manual::testing::HeadlessMachine m;
    platform::Pc& machine = m.pc;
    Toolkit t(m.con);
    // A CGA gives a nonzero value in all three fields checked below, so each one shows that
    // detection took place.
    machine.adapter = Adapter(kColor, false, 0, false);  // a CGA
    r.call(t);
    if (!r.detects) {
      // Zero is the state before detection; a pure routine must leave it so.
      EXPECT_EQ(t.screen.screenBase, 0);
      EXPECT_EQ(t.screen.displayClass, 0);
      continue;
    }
    EXPECT_EQ(t.screen.screenBase, 0xB800);
    EXPECT_EQ(t.screen.displayClass, 3);
    // The adapter changes (as after a mode change); the first detection still holds.
    machine.adapter = Adapter(kMono, false, 0, false);
    // The count cannot be expected to stand still, because drawing on a CGA reads the status port
    // for its retrace waits. Only a jump as large as a full detection is ruled out.
    uint64_t reads = machine.statusPortReads;
    r.call(t);
    // Detecting again would find the monochrome adapter and give base 0xB000, class 1 and port 0.
    EXPECT_EQ(t.screen.screenBase, 0xB800);
    EXPECT_EQ(t.screen.displayClass, 3);
    EXPECT_EQ(t.screen.retracePort, 0x3DA);
    // A second detection would have polled the monochrome status port 32769 times.
    EXPECT_LT(machine.statusPortReads - reads, 32769u);
  }
}

// --- the retrace rule

class RetraceTest : public ToolkitTest {
 protected:
  void UseCga() {
    pc.adapter = Adapter(kColor, false, 0, false);
    DetectDisplay(tk);
    ASSERT_EQ(tk.screen.retracePort, 0x3DA);
  }
  // Status-port readings and interrupt masks taken by f.
  template <typename F>
  std::pair<uint64_t, uint64_t> Cost(F f) {
    // The counters only ever grow during a test, so the cost is a difference. Readings come first
    // in the pair and masks second, the order in which callers unpack it.
    uint64_t reads = pc.statusPortReads, masks = pc.interruptMasks;
    f();
    return {pc.statusPortReads - reads, pc.interruptMasks - masks};
  }
};

// On a CGA every cell access waits for the start of a retrace and runs with interrupts masked:
// each cell written comes right after a status reading that showed a retrace, one retrace a cell.
TEST_F(RetraceTest, EveryCellWriteFollowsItsOwnRetraceOnACga) {
  UseCga();
  int cell = CellNumber(tk, 3, 5);
  platform::Cell saved[6];
  // Six different values, 0x4141 to 0x4146, one for each cell of the 2 by 3 area that RestoreArea
  // writes.
  for (int i = 0; i < 6; ++i) saved[i] = static_cast<uint16_t>(0x4141 + i);
  struct Case {
    const char* name;
    std::function<void()> call;
    int cells;
  };
  // The counts follow from the areas: rows 1-2 by columns 1-4 make 8 cells, while a box of 3 rows
  // by 4 columns writes only its frame, 4 + 4 + 2 = 10, and leaves the inside alone.
  std::vector<Case> cases = {
      {"StoreCellChar", [&] { StoreCellChar(tk, cell, 'x'); }, 1},
      {"StoreCellAttr", [&] { StoreCellAttr(tk, cell, 0x1F); }, 1},
      {"StoreCell", [&] { StoreCell(tk, cell, 0x1F41); }, 1},
      {"MoveCells", [&] { MoveCells(tk, cell, cell + 1, 7, true); }, 7},
      {"FillCells", [&] { FillCells(tk, cell, 9, 0x0720); }, 9},
      {"PutText", [&] { PutText(tk, "hello", 7); }, 5},
      {"PutTextKeepAttr", [&] { PutText(tk, "hello", 255); }, 5},
      {"ClearArea", [&] { ClearArea(tk, 1, 1, 2, 4, 7); }, 8},
      {"ClearAreaKeepAttr", [&] { ClearArea(tk, 1, 1, 2, 4, 255); }, 8},
      {"PaintArea", [&] { PaintArea(tk, 1, 1, 2, 3, 8); }, 6},
      {"RestoreArea", [&] { RestoreArea(tk, 1, 1, 2, 3, saved); }, 6},
      {"DrawBox", [&] { DrawBox(tk, 1, 1, 3, 4, 2, 7); }, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillPattern();  // every cell the call writes changes, so that each write shows
    uint64_t masks = pc.interruptMasks;
    // Started after the pattern is filled in, so that those writes stay out of the trace.
    testing::AccessTrace trace(pc);
    c.call();
    const std::string& events = trace.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), 'W'), c.cells) << events;
    EXPECT_TRUE(testing::EveryWriteFollowsARetrace(events));
    // Interrupts are masked once per cell, not once for the whole run, so they can be served
    // between cells. MoveCells both loads and stores, yet its 7 cells take 7 masks.
    EXPECT_EQ(pc.interruptMasks - masks, static_cast<uint64_t>(c.cells));
  }
}

// The same for loads: each reading stamps the cells with its number, so the value a load gives
// is the number of the last reading before it. Every load must come after a reading that showed
// a retrace, each after its own.
TEST_F(RetraceTest, EveryCellLoadFollowsItsOwnRetraceOnACga) {
  UseCga();
  const int cell = CellNumber(tk, 3, 5);
  // Numbers count from 0 with 80 cells to a row, so row 2 starts at 80. The order is the one in
  // which SaveArea fills its buffer.
  const std::vector<int> area = {0, 1, 2, 80, 81, 82};  // rows 1-2, columns 1-3
  struct Case {
    const char* name;
    std::vector<int> cells;
    std::function<std::vector<int>()> loads;  // the values loaded, in order
  };
  std::vector<Case> cases = {
      {"LoadCellChar", {cell}, [&] { return std::vector<int>{LoadCellChar(tk, cell)}; }},
      {"LoadCell", {cell}, [&] { return std::vector<int>{static_cast<int>(LoadCell(tk, cell))}; }},
      {"SaveArea", area,
       [&] {
         platform::Cell buffer[6];
         SaveArea(tk, 1, 1, 2, 3, buffer);
         return std::vector<int>(buffer, buffer + 6);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t masks = pc.interruptMasks;
    // Only the listed cells are stamped with reading numbers; they must be the ones the case
    // loads.
    testing::AccessTrace trace(pc, c.cells);
    std::vector<int> loaded = c.loads();
    ASSERT_EQ(loaded.size(), c.cells.size());
    int previous = 0;
    for (int reading : loaded) {
      EXPECT_TRUE(trace.RetraceAt(reading))
          << "load after reading " << reading << ": " << trace.Events();
      // Strictly greater, because two loads after the same reading would return the same number.
      // Starting from 0 also demands at least one reading before the first load.
      EXPECT_GT(reading, previous) << "two loads in one retrace";
      previous = reading;
    }
    EXPECT_EQ(pc.interruptMasks - masks, c.cells.size());
  }
}

// A retrace already under way may have too little time left for an access, so the wait first sees
// it end and then looks for a fresh start.
TEST_F(RetraceTest, AnAccessThatStartsDuringARetraceWaitsForTheNextOne) {
  UseCga();
  // Two readings bring the port to the edge of a retrace: the next reading shows bit 0 set.
  pc.ReadPort(0x3DA);
  pc.ReadPort(0x3DA);
  // 1 (in retrace) + 1 (retrace over) + 2 (up to the next retrace).
  auto [reads, masks] = Cost([&] { StoreCell(tk, 0, 0x0741); });
  EXPECT_EQ(reads, 4u);
  EXPECT_EQ(masks, 1u);
  EXPECT_EQ(pc.cells[0], 0x0741);
}

TEST_F(RetraceTest, OtherDisplaysAccessCellsAtOnce) {
  for (uint16_t code : {8, 0x0B, 0x0C}) {  // VGA (class 7), MCGA (classes 8 and 9)
    SCOPED_TRACE(code);
    // Clears the display found in the previous pass, so each code is detected from the starting
    // state.
    tk.screen = ScreenState{};
    pc.adapter = Adapter(kColor, true, static_cast<uint8_t>(code), false);
    DetectDisplay(tk);
    auto [reads, masks] = Cost([&] {
      PutText(tk, "text", 7);
      ClearArea(tk, 2, 2, 4, 10, 7);
      MoveCells(tk, 0, 100, 50, false);
    });
    EXPECT_EQ(reads, 0u);
    EXPECT_EQ(masks, 0u);
  }
}

// --- cell primitives

TEST_F(ToolkitTest, CellNumbersRunRowAfterRowWithTheModeColumnCount) {
  // The number is (row - 1) * 80 + (column - 1), with rows and columns counted from 1. Row 25,
  // column 80 gives 24 * 80 + 79 = 1999, the last cell.
  EXPECT_EQ(CellNumber(tk, 1, 1), 0);
  EXPECT_EQ(CellNumber(tk, 1, 80), 79);
  EXPECT_EQ(CellNumber(tk, 2, 1), 80);
  EXPECT_EQ(CellNumber(tk, 25, 80), 1999);
}

TEST_F(ToolkitTest, ByteStoresLeaveTheOtherHalfOfTheCell) {
  // The attribute is the high byte and the character the low byte, so this cell is 0x1F61. Storing
  // 'b' (0x62) changes only the low half, and storing 0x70 only the high half.
  SetCell(4, 4, 'a', 0x1F);
  int cell = CellNumber(tk, 4, 4);
  StoreCellChar(tk, cell, 'b');
  EXPECT_EQ(Cell(4, 4), 0x1F62);
  StoreCellAttr(tk, cell, 0x70);
  EXPECT_EQ(Cell(4, 4), 0x7062);
  EXPECT_EQ(LoadCellChar(tk, cell), 'b');
  EXPECT_EQ(LoadCell(tk, cell), 0x7062);
  StoreCell(tk, cell, 0x08B0);
  EXPECT_EQ(Cell(4, 4), 0x08B0);
}

TEST_F(ToolkitTest, MoveCellsShiftsOverlappingRunsInTheChosenDirection) {
  for (int c = 1; c <= 6; ++c) SetCell(1, c, static_cast<uint8_t>('0' + c), 7);
  // The arguments are source, destination, count and whether to go back to front. Moving right
  // over an overlap must start at the end, or each cell would be overwritten before it is copied.
  MoveCells(tk, 0, 1, 5, true);  // one place right, back to front
  EXPECT_EQ(Row(1, 1, 6), "112345");
  MoveCells(tk, 1, 0, 5, false);  // one place left, front to back
  EXPECT_EQ(Row(1, 1, 6), "123455");
  // The wrong direction over an overlap repeats the first cell, as a string move does.
  MoveCells(tk, 0, 1, 5, false);
  EXPECT_EQ(Row(1, 1, 6), "111111");
  // A count of zero moves nothing.
  MoveCells(tk, 0, 1, 0, false);
  EXPECT_EQ(Row(1, 1, 6), "111111");
}

TEST_F(ToolkitTest, MoveAndFillRunOnPastTheRowEnd) {
  // Column 79 of row 3 is cell 238, so the four cells are 238 to 241 and the last two land in row
  // 4. Runs know only cell numbers and do not stop or wrap at a row's end.
  FillCells(tk, CellNumber(tk, 3, 79), 4, 0x1E2A);
  EXPECT_EQ(Cell(3, 79), 0x1E2A);
  EXPECT_EQ(Cell(3, 80), 0x1E2A);
  EXPECT_EQ(Cell(4, 1), 0x1E2A);
  EXPECT_EQ(Cell(4, 2), 0x1E2A);
  EXPECT_EQ(Cell(4, 3), 0x0720);
  FillCells(tk, 0, 0, 0x1E2A);
  EXPECT_EQ(Cell(1, 1), 0x0720);
}

TEST_F(ToolkitTest, CellsOutsideTheCellMemoryAreNotThere) {
  // The 25 rows of 80 columns end at cell 1999, so 2000 is the first number outside.
  auto before = Snapshot();
  StoreCell(tk, 2000, 0x4141);
  StoreCellChar(tk, -1, 'x');
  StoreCellAttr(tk, 5000, 0x11);
  FillCells(tk, 1995, 10, 0x4242);  // the part inside is written
  // The targets are 1998 to 2002, of which only the first two exist.
  MoveCells(tk, 1990, 1998, 5, true);
  // A load from outside gives 0 instead of failing.
  EXPECT_EQ(LoadCell(tk, 2000), 0);
  EXPECT_EQ(LoadCellChar(tk, -80), 0);
  auto changed = Changed(before, Snapshot());
  ASSERT_FALSE(changed.empty());
  // The fill reaches down to 1995 and the move to 1998, so a lower changed cell would mean that a
  // stray number had landed somewhere on the screen.
  EXPECT_GE(changed.front(), 1995);
}

// --- colour attributes

TEST(ColorAttr, MakeAndSplitFollowTheAttributeByteLayout) {
  // Foreground bits 0-3 stay in place, foreground bit 4 (blink) moves to bit 7, and the low three
  // background bits go to bits 4-6. Thus 20 on 0 is 0x80 + 4 = 132. Higher bits are dropped: 47 on
  // 9 acts as 15 on 1 and gives 31.
  struct Case {
    int foreground, background, attr;
  };
  for (Case c :
       {Case{15, 1, 31}, Case{1, 15, 113}, Case{20, 0, 132}, Case{0, 7, 112}, Case{8, 0, 8},
        Case{31, 7, 255}, Case{47, 9, 31}, Case{63, 9, 0x9F}, Case{-1, -1, 255}}) {
    SCOPED_TRACE(::testing::Message() << c.foreground << " on " << c.background);
    EXPECT_EQ(MakeColorAttr(c.foreground, c.background), c.attr);
  }
  struct Split {
    int attr, foreground, background;
  };
  for (Split s : {Split{31, 15, 1}, Split{143, 31, 0}, Split{113, 1, 7}, Split{8, 8, 0},
                  Split{255, 31, 7}, Split{0, 0, 0}}) {
    SCOPED_TRACE(s.attr);
    // Starting at -1, which no split yields, shows that both outputs are really written, even
    // where 0 is expected.
    int f = -1, b = -1;
    SplitColorAttr(s.attr, f, b);
    EXPECT_EQ(f, s.foreground);
    EXPECT_EQ(b, s.background);
  }
}

// The round trip holds in this direction only. Making an attribute first can lose bits, as 47 on 9
// would come back as 15 on 1.
TEST(ColorAttr, SplitThenMakeGivesEveryAttributeBack) {
  for (int attr = 0; attr < 256; ++attr) {
    int f = 0, b = 0;
    SplitColorAttr(attr, f, b);
    EXPECT_GE(f, 0);
    EXPECT_LE(f, 31);
    EXPECT_LE(b, 7);
    EXPECT_EQ(MakeColorAttr(f, b), attr);
  }
}

// --- mouse hooks

TEST_F(ToolkitTest, WithoutAMouseDriverDetectMouseFindsNoneAndTheHooksStayInert) {
  // A value DetectMouse never gives here, so the 0 below must have been written by the call.
  int result = 99;
  DetectMouse(tk, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(tk.screen.mousePresent, 0);
  platform::Cell buffer[4];
  PutText(tk, "x", 7);
  PaintArea(tk, 1, 1, 2, 2, 7);
  SaveArea(tk, 1, 1, 2, 2, buffer);
  RestoreArea(tk, 1, 1, 2, 2, buffer);
  HideMouse(tk);
  ShowMouse(tk);
  // The count includes DetectMouse itself, so a missing driver is noticed without calling it.
  EXPECT_EQ(pc.mouseDriverCalls, 0u);
}

TEST_F(ToolkitTest, WithAMouseTheRoutinesThatHideThePointerShowItAgain) {
  pc.mouseDriverInstalled = true;
  int result = 0;
  DetectMouse(tk, result);
  // The caller receives -1 while the screen state holds 0xFF, the low eight bits of the same
  // value.
  EXPECT_EQ(result, -1);
  EXPECT_EQ(tk.screen.mousePresent, 0xFF);
  ShowMouse(tk);  // the reset left the pointer hidden
  // Level 0 is the visible pointer. The cases start from here so that an unbalanced hide or show
  // would leave another level.
  ASSERT_EQ(pc.mousePointerLevel, 0);

  platform::Cell buffer[4];
  console::Str line("line");
  struct Case {
    const char* name;
    std::function<void()> call;
    // Two calls are one hide and one show around the work. Routines with 0 leave the pointer to
    // their caller.
    uint64_t driverCalls;
  };
  std::vector<Case> cases = {
      {"PutText", [&] { PutText(tk, "x", 7); }, 2},
      {"PaintArea", [&] { PaintArea(tk, 1, 1, 2, 2, 7); }, 2},
      {"SaveArea", [&] { SaveArea(tk, 1, 1, 2, 2, buffer); }, 2},
      {"RestoreArea", [&] { RestoreArea(tk, 1, 1, 2, 2, buffer); }, 2},
      {"DrawBox", [&] { DrawBox(tk, 1, 1, 3, 3, 1, 7); }, 0},
      {"ClearArea", [&] { ClearArea(tk, 1, 1, 2, 2, 7); }, 0},
      {"PutLineWindow", [&] { PutLineWindow(tk, &line, 1, 1, 4, 7); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t calls = pc.mouseDriverCalls;
    c.call();
    EXPECT_EQ(pc.mouseDriverCalls - calls, c.driverCalls);
    // Checked for the routines without driver calls too, so each case hands the next one a visible
    // pointer.
    EXPECT_EQ(pc.mousePointerLevel, 0);
  }
}

}  // namespace
}  // namespace manual::toolkit
