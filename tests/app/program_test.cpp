#include "app/program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <new>

#include "support/looks.h"
#include "support/session.h"

namespace manual::app {
namespace {

namespace key = platform::key;

using testing::Session;
using testing::TempDir;

// The screen as it stood the first time the program looked for a key (all zeros before).
struct FirstLook : testing::LookLog {
  using LookLog::LookLog;
  bool taken() const { return !looks().empty(); }
  const Look& first() const {
    static const Look kNone{};
    return taken() ? looks().front() : kNone;
  }
  uint8_t Char(int r, int c) const { return first().Char(r, c); }
  uint8_t Attr(int r, int c) const { return first().Attr(r, c); }
  std::string Text(int r, int c, int n) const { return first().Row(r, c, c + n - 1); }
};

TEST(ProgramEntryTest, NoManualShowsFileMessageAndEndsOnAnArrowKey) {
  TempDir dir;
  Session s;
  FirstLook shown(s);
  s.backend.Key(key::kUp);
  RunResult r = s.Run();
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.unhandledError);
  ASSERT_TRUE(shown.taken());
  EXPECT_EQ(shown.Text(10, 12, 52), "Sorry, I can't find the file MANUAL.TXT.  This file ");
  EXPECT_EQ(shown.Text(11, 12, 53), "must be available in this directory.  Please copy    ");
  EXPECT_EQ(shown.Text(12, 12, 52), "the file MANUAL.TXT to this directory or reinstall. ");
  EXPECT_EQ(shown.Text(14, 12, 53), "               PRESS ANY KEY TO END                  ");
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(shown.Attr(10, c), 0x07) << c;  // the console's initial light grey on black
    if (c < 12) {
      EXPECT_EQ(shown.Char(10, c), ' ');
    }
  }
  EXPECT_EQ(shown.Text(13, 1, 80), std::string(80, ' '));
  // The end clears rows 1 to 24 and homes the cursor.
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(s.Row(row), std::string(80, ' ')) << row;
  EXPECT_EQ(s.pc.cursorRow, 0);
  EXPECT_EQ(s.pc.cursorColumn, 0);
  EXPECT_TRUE(s.backend.ScriptDone());
}

TEST(ProgramEntryTest, KeyTypedAheadEndsTheWaitAtOnce) {
  TempDir dir;
  Session s;
  s.pc.keys.push_back({'x', 45});
  EXPECT_EQ(s.Run().status, 0);
  EXPECT_EQ(s.backend.pumps, 0);
}

TEST(ProgramEntryTest, ManualFoundReachesTheViewerAndEndsCleared) {
  TempDir dir;
  dir.Write("MANUAL.TXT", "Hello\r\n");
  Session s;
  s.pc.cells.fill(0x4141);
  testing::LookLog log(s);
  s.backend.Key(key::kEscape);
  RunResult r = s.Run();
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::any_of(log.looks().begin(), log.looks().end(),
                          [](const auto& look) { return look.Char(2, 2) == 'H'; }));
  EXPECT_EQ(s.pc.files.OpenCount(), 0);
  // Rows 1 to 24 are cleared in the help line's colours, which the viewer left in force.
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(s.Row(row), std::string(80, ' ')) << row;
    EXPECT_EQ(s.Attr(row, 40), 0x1F) << row;
  }
  EXPECT_EQ(s.Row(25, 8, 21), "Use Arrow keys");  // the help line stays on row 25
  EXPECT_EQ(s.Char(25, 80), 'A');                 // its column 80 is never written
}

TEST(ProgramEntryTest, ManualNameMatchesWithoutRegardToCase) {
  for (const char* name : {"manual.txt", "Manual.Txt", "MANUAL.TXT"}) {
    TempDir dir;
    dir.Write(name, "x\r\n");
    Session s;
    FirstLook shown(s);
    s.backend.Key(key::kEscape);
    EXPECT_EQ(s.Run().status, 0) << name;
    ASSERT_TRUE(shown.taken());
    EXPECT_EQ(shown.Char(1, 1), 201) << name << ": the viewer, not the error screen";
  }
}

TEST(ProgramEntryTest, ErrorScreenTextsByNumber) {
  struct Case {
    console::ErrorNumber error;
    const char* line1;
  } cases[] = {
      {7, "Sorry, I can't find enough memory to display the   "},
      {14, "Sorry, I can't find enough memory to display the   "},
      {52, "Sorry, I can't find the file MANUAL.TXT.  This file "},
      {53, "Sorry, I can't find the file MANUAL.TXT.  This file "},
      {75, "Sorry, an error has occurred while attempting to     "},
      {5, "Sorry, an error has occurred while attempting to     "},
  };
  for (const auto& c : cases) EXPECT_STREQ(ErrorScreenFor(c.error).lines[0], c.line1) << c.error;
  ErrorScreenText generic = ErrorScreenFor(57);
  EXPECT_EQ(std::string(generic.lines[2]).size(), 53u);
  EXPECT_EQ(std::string(generic.lines[2]).back(), 'O');  // no trailing space
  EXPECT_EQ(std::string(ErrorScreenFor(7).lines[1]).size(), 52u);
  EXPECT_EQ(std::string(ErrorScreenFor(7).lines[2]).size(), 39u);
}

TEST(ProgramEntryTest, ManualThatCannotBeOpenedShowsGenericMessage) {
  TempDir dir;
  mkdir("MANUAL.TXT", 0755);  // a directory in the manual's place
  Session s;
  FirstLook shown(s);
  s.backend.Key(key::kEscape);
  EXPECT_EQ(s.Run().status, 0);
  EXPECT_EQ(shown.Text(10, 12, 53), "Sorry, an error has occurred while attempting to     ");
  EXPECT_EQ(shown.Text(12, 12, 53), "to run this program after quitting MORVENTHALCASCADIO");
}

TEST(ProgramEntryTest, StringSpaceRunningOutShowsTheMemoryMessage) {
  TempDir dir;
  dir.Write("MANUAL.TXT", "x\r\n");
  Session s(100);  // the presence test fits, the viewer's help line does not
  FirstLook shown(s);
  s.backend.Key('k', 37);
  EXPECT_EQ(s.Run().status, 0);
  ASSERT_TRUE(shown.taken());
  EXPECT_EQ(shown.Text(10, 12, 51), "Sorry, I can't find enough memory to display the   ");
  EXPECT_EQ(shown.Text(11, 12, 52), "manual.  Please exit this program and run MANUAL.EXE");
  EXPECT_EQ(shown.Text(12, 12, 39), "to see the manual for this application.");
  EXPECT_EQ(s.pc.files.OpenCount(), 0);
}

// Memory that runs out anywhere outside the print job (here while the viewer waits for a key,
// with the document shown) ends in the memory screen and status 0, not in an exception.
TEST(ProgramEntryTest, MemoryRunningOutShowsTheMemoryMessage) {
  TempDir dir;
  dir.Write("MANUAL.TXT", testing::CrLfLines(40));
  Session s;
  int pumps = 0;
  platform::CellArray shown{};
  s.backend.onPump = [&](platform::Pc& pc, int) {
    ++pumps;
    if (pumps == 2) throw std::bad_alloc();
    if (pumps == 3) shown = pc.cells;
  };
  s.backend.Key(key::kDown);  // a key in the viewer, then the failure
  s.backend.Key('k', 37);
  RunResult r = s.Run();
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.unhandledError);
  ASSERT_EQ(pumps, 3);
  EXPECT_EQ(testing::RowText(shown, 10, 12, 62),
            "Sorry, I can't find enough memory to display the   ");
  EXPECT_EQ(testing::RowText(shown, 11, 12, 63),
            "manual.  Please exit this program and run MANUAL.EXE");
  EXPECT_EQ(testing::RowText(shown, 14, 12, 64),
            "               PRESS ANY KEY TO END                  ");
  // Rows 1 to 24 are cleared at the end.
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(s.Row(row), std::string(80, ' ')) << row;
  EXPECT_TRUE(s.backend.ScriptDone());
}

TEST(ProgramEntryTest, ErrorWhileTheErrorScreenRunsIsReportedUnhandled) {
  TempDir dir;
  // Room for the presence test's file name but not for the error screen's texts.
  Session s(12);
  RunResult r = s.Run();
  ASSERT_TRUE(r.unhandledError);
  EXPECT_EQ(*r.unhandledError, 14);
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(s.pc.files.OpenCount(), 0);
}

}  // namespace
}  // namespace manual::app
