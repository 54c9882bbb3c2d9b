#include "app/print_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/headless.h"
#include "support/looks.h"
#include "support/session.h"

namespace manual::app {
namespace {

using testing::CrLfLines;
using testing::Session;
using testing::TempDir;

// Compared with the whole of row 25, so the blanks at both ends count and the text has to stay
// exactly 80 characters long.
const std::string kStatusLine =
    " (v 1.00) QUIBBLEDOR    -- PUSH   'Q'  TO EXIT PRINT --   PRINTING DOCUMENT     ";

class PrintMenuTest : public ::testing::Test {
 protected:
  PrintMenuTest() {
    dir.Write("MANUAL.TXT", "manual one\r\nmanual two\r\n");
    dir.Write("ORDERFRM.TXT", "order form\r\n");
    // What the viewer leaves: its help line on row 25 in its own colours, and a frame.
    console::Console& c = s.program.con;
    // Black on colour 3 gives attribute 0x30, which the layout test looks for on row 25 to see
    // that the menu left the line alone.
    console::SetColor(c, 0, 3);
    console::Locate(c, 25, 1);
    console::PrintText(c, console::Str(std::string(80, 'H')));
    // The background in force on entry is 0, so the 1 found after the menu can only have been set
    // by the menu.
    console::SetColor(c, 15, 0);
    // Text on row 3, which the menu leaves blank, shows whether rows 1 to 24 are really cleared.
    console::Locate(c, 3, 1);
    console::PrintText(c, "FRAME");
  }

  const std::string& Bytes() const { return s.printer.bytes; }

  // Declaration order matters: the session works on the files in dir, and log is built on s, so
  // each must come after what it uses and be destroyed before it.
  TempDir dir;
  Session s;
  testing::LookLog log{s};
};

// Builds a blank row of 80 with text at a column counted from 1: At(10, ...) leaves nine blanks in
// front. The text has to fit in the rest of the row, or the result grows past 80 and can match no
// row.
std::string At(int column, const std::string& text) {
  std::string row(80, ' ');
  row.replace(column - 1, text.size(), text);
  return row;
}

TEST_F(PrintMenuTest, MenuLayoutKeepsTheViewersRow25) {
  // Escape is there only to let PrintMenu return; the checks on the rows use the first recorded
  // look, not the final screen.
  s.backend.Key(27);
  PrintMenu(s.program);
  // The screen as the menu waits for its first key.
  ASSERT_FALSE(log.looks().empty());
  const testing::LookLog::Look& shown = log.looks().front();
  for (int r = 1; r <= 24; ++r) {
    std::string expected(80, ' ');
    if (r == 8) expected = At(10, "1. Print complete manual.");
    if (r == 9) expected = At(10, "2. Print Registration / Order form.");
    if (r == 10) expected = At(10, "3. Return to document.");
    if (r == 12) expected = At(10, "(Set your up your printer and paper then make a selection)");
    EXPECT_EQ(shown.Row(r), expected) << "row " << r;
    // 0x1F is background 1 times 16 plus foreground 15. ASSERT ends the test at the first wrong
    // cell instead of reporting up to 1920 of them.
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(shown.Attr(r, col), 0x1F) << r << "," << col;
  }
  EXPECT_EQ(shown.Row(25), std::string(80, 'H'));
  EXPECT_EQ(shown.Attr(25, 1), 0x30);
  EXPECT_EQ(s.program.con.foreground, 15);
  EXPECT_EQ(s.program.con.background, 1);
}

TEST_F(PrintMenuTest, EscapeAndThreeReturnAtOnceWithoutPrinting) {
  for (uint8_t key : {uint8_t{27}, uint8_t{'3'}}) {
    Session t;
    t.backend.Key(key);
    // If the menu went round once more it would take this key and print the manual, so a script
    // that is not done and an empty printer together show the immediate return.
    t.backend.Key('1');  // left for the viewer
    PrintMenu(t.program);
    EXPECT_EQ(t.printer.bytes, "");
    EXPECT_EQ(t.printer.passes, 0);
    EXPECT_TRUE(t.backend.tones.empty());
    EXPECT_FALSE(t.backend.ScriptDone());
    EXPECT_EQ(t.pc.files.OpenCount(), 0);
    EXPECT_EQ(t.Row(8, 10, 34), "1. Print complete manual.");
    EXPECT_NE(t.Row(25), kStatusLine);
  }
}

TEST_F(PrintMenuTest, OnlyOneTwoThreeAndEscapeAct) {
  // Every one of these is read and dropped; the menu goes on waiting.
  std::vector<platform::KeyEvent> ignored = {
      {'q', 0},  {'Q', 0}, {'a', 0}, {'p', 0}, {'0', 0}, {'4', 0}, {'5', 0}, {'9', 0},
      {13, 0},   {' ', 0}, {'-', 0}, {'.', 0}, {0, 72},  {0, 80},  {0, 61},  {0, 59},
      {224, 75}, {0, '1'}, {0, '2'}, {0, '3'}, {'+', 0}, {8, 0},   {9, 0},   {0, 27},
  };
  for (const platform::KeyEvent& k : ignored) s.backend.Key(k);
  // The exception is the proof: had one of these keys been acted on, PrintMenu would have returned
  // or printed. The {0, '1'} to {0, 27} entries carry the value as key code with character 0, so
  // matching on the code would be caught.
  EXPECT_THROW(PrintMenu(s.program), platform::ScriptExhausted);
  EXPECT_EQ(Bytes(), "");
  EXPECT_TRUE(s.backend.tones.empty());
  EXPECT_EQ(s.Row(8, 10, 34), "1. Print complete manual.");
  EXPECT_EQ(s.Row(25), std::string(80, 'H'));
}

TEST_F(PrintMenuTest, ChoicesPrintTheirFile) {
  const struct {
    char key;
    std::string printed;
  } cases[] = {
      {'1', "\r\n\r\n\r\n\r\nmanual one\r\nmanual two\r\n"},
      {'2', "\r\n\r\n\r\n\r\norder form\r\n"},
  };
  for (const auto& tc : cases) {
    Session t;
    // Two keys the menu drops come first, so the choice has to work after ignored input too.
    t.backend.Text("x7");
    t.backend.Key(tc.key);
    PrintMenu(t.program);
    EXPECT_EQ(t.printer.bytes, tc.printed) << tc.key;
    EXPECT_EQ(t.printer.passes, 1);
    EXPECT_TRUE(t.backend.ScriptDone());
    EXPECT_EQ(t.Row(25), kStatusLine);
    EXPECT_EQ(t.Row(8, 10, 34), "1. Print complete manual.");  // the menu stays meanwhile
    EXPECT_EQ(t.pc.files.OpenCount(), 0);
  }
}

TEST_F(PrintMenuTest, MissingOrderFormReturnsAfterAKey) {
  // The newest TempDir is the one files are looked up in, so ORDERFRM.TXT is missing here although
  // the fixture wrote one.
  TempDir empty;
  s.backend.Key('2');
  s.backend.WaitIdle();
  s.backend.Key('k');
  s.backend.WaitIdle();
  s.backend.Key(27);  // for the viewer, not the menu
  PrintMenu(s.program);
  EXPECT_EQ(s.Row(10, 12, 64), "Sorry, I can't find the file ORDERFRM.TXT. This file ");
  EXPECT_EQ(s.backend.tones, (std::vector<platform::ToneRecord>{{1500, 1.0}}));
  EXPECT_FALSE(s.backend.ScriptDone());
  EXPECT_EQ(Bytes(), "");
}

TEST_F(PrintMenuTest, KeysTypedBeforeTheMenuAreTakenByItsFirstPolls) {
  // The z is dropped and the 2 is taken as the choice; typed-ahead keys are not flushed when the
  // menu opens.
  s.backend.Text("z2");
  PrintMenu(s.program);
  EXPECT_EQ(Bytes(), "\r\n\r\n\r\n\r\norder form\r\n");
}

TEST_F(PrintMenuTest, ViewerReachesTheMenuThroughItsHook) {
  ASSERT_TRUE(s.program.viewer.printMenu);
  s.backend.Key('1');
  s.program.viewer.printMenu();
  EXPECT_EQ(Bytes(), "\r\n\r\n\r\n\r\nmanual one\r\nmanual two\r\n");
}

}  // namespace
}  // namespace manual::app

namespace manual::app {
namespace {

TEST(PrintFromViewerTest, PThenTwoPrintsTheOrderFormAndTheViewerComesBack) {
  TempDir dir;
  dir.Write("MANUAL.TXT", "First line of the manual\r\nSecond line\r\n");
  dir.Write("ORDERFRM.TXT", testing::CrLfLines(60, "Order "));
  Session s;
  testing::LookLog log(s);
  s.backend.Key('p');
  s.backend.Key('2');
  s.backend.WaitIdle();
  s.backend.Key(27);
  RunResult r = s.Run();
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.unhandledError);

  std::string expected = "\r\n\r\n\r\n\r\n";
  for (int i = 1; i <= 60; ++i) {
    if (i == 59) expected += "\r\n" + std::string(37, ' ') + "(01)\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
    expected += "Order " + std::to_string(i) + "\r\n";
  }
  EXPECT_EQ(s.printer.bytes, expected);
  EXPECT_EQ(s.printer.passes, 1);
  // The screen at the first wait for a key after the job.
  const auto& looks = log.looks();
  // Looks taken during the job do not wait, so the first one that waits with bytes already printed
  // is the viewer's own, after it has redrawn the document over the menu.
  auto after = std::find_if(looks.begin(), looks.end(),
                            [](const auto& l) { return l.Waited() && l.printerBytes > 0; });
  ASSERT_NE(after, looks.end());
  EXPECT_EQ(after->Row(2, 2, 25), "First line of the manual");
  EXPECT_EQ(after->Row(25, 1, 30), "       Use Arrow keys, PgUp, P");
  EXPECT_EQ(after->Row(8).find("1. Print complete manual."), std::string::npos);
}

}  // namespace
}  // namespace manual::app
