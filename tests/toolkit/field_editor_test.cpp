/*
 * Drives the field editor with scripted keys and looks at the cells, the cursor and the values it
 * hands back. A test sets the fixture's arguments, queues keys and calls Edit, which returns when
 * a key ends the edit; if the keys run out first, the exception leaves the field on the screen in
 * mid-edit for inspection. The action argument works both ways: going in, 1 resumes at the last
 * position, 2 resumes at a given column and 0 starts a new edit; coming out, it is the exit code.
 * Since tk.editor remembers the field between calls, tests that make several calls reset action
 * whenever they want a new edit. The last tests repeat the editing with characters beyond the code
 * page, which occupy one cell and carry a glyph number.
 */
#include "toolkit/field_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/document_text.h"
#include "platform/pc_keyboard.h"
#include "platform/utf8.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit_test_fixture.h"

namespace manual::toolkit {
namespace {

namespace scan = platform::scan;

// Gives every test the same starting arguments and short names for queuing keys. The option flags
// start at 0, which is off, and the field starts at row 6, column 32.
class EditFieldTest : public testing::ToolkitTest {
 protected:
  // Arguments and results of one call.
  console::Str text;
  // No edit can report -1, so a length that was never written stands out.
  int length = -1;
  int action = 0;
  int numericOnly = 0;
  int upperCase = 0;
  int attrAfter = 112;
  int attrEdit = 112;
  // Row and column count from 1, unlike pc.cursorRow and pc.cursorColumn.
  int row = 6;
  int column = 32;

  void Type(const std::string& s) { backend.Text(s); }
  // A key without a character code, known only by its scan code.
  void Press(uint8_t scan) { backend.Key(0, scan); }
  void Enter() { backend.Key(13, 28); }

  // Text, length and action are updated through this call; the other arguments are only handed in.
  void Edit() {
    EditField(tk, text, length, action, numericOnly, upperCase, attrAfter, attrEdit, row, column);
  }
  // Runs the editor until it waits for a key the script does not have, leaving the edit as it
  // stands at that moment (cells, cursor position and shape) for a look.
  void EditUntilWaiting() { EXPECT_THROW(Edit(), platform::ScriptExhausted); }
  // The cursor column (from 1), on the field's row.
  int CursorColumn() const {
    // Also fails the test when the cursor has left the field's row, so a test that changes row
    // must set it back before asking.
    EXPECT_EQ(pc.cursorRow, row - 1);
    return pc.cursorColumn + 1;
  }
  std::string Field(int width) const { return Row(row, column, column + width - 1); }
  // A tall cursor makes a new edit start in insert mode: 7 - 0 is above the limit that
  // InsertModeStartsFromTheShapeInForce pins down.
  void InsertModeCursor() {
    pc.cursorStart = 0;
    pc.cursorEnd = 7;
  }
};

TEST_F(EditFieldTest, TypingIntoASearchFieldAndPressingEnter) {
  // The length of the text is the width of the field: 37 cells, columns 32 to 68. The text comes
  // back padded to the same length.
  text = console::Str(std::string(37, ' '));
  Type("abc");
  Enter();
  Edit();
  EXPECT_EQ(text, "abc" + std::string(34, ' '));
  EXPECT_EQ(length, 3);
  EXPECT_EQ(action, 13);
  EXPECT_EQ(Field(37), "abc" + std::string(34, ' '));
  for (int c = 32; c <= 68; ++c) EXPECT_EQ(Attr(6, c), 112) << c;
  // The neighbours on both sides are still blanks in attribute 7, so the field did not spill over.
  EXPECT_EQ(Cell(6, 31), 0x0720);
  EXPECT_EQ(Cell(6, 69), 0x0720);
  EXPECT_EQ(CursorColumn(), 35);
  EXPECT_TRUE(backend.ScriptDone());
}

TEST_F(EditFieldTest, FieldShowsInTheEditAttributeAndEndsInTheAfterAttribute) {
  attrEdit = 0x70;
  attrAfter = 0x1F;
  text = "hello";
  // With no key queued the editor stops at its first read, which shows the field as it was first
  // painted.
  EditUntilWaiting();
  EXPECT_EQ(Field(5), "hello");
  for (int c = 32; c <= 36; ++c) EXPECT_EQ(Attr(6, c), 0x70) << c;
  EXPECT_EQ(CursorColumn(), 32);

  action = 0;
  Enter();
  Edit();
  for (int c = 32; c <= 36; ++c) EXPECT_EQ(Attr(6, c), 0x1F) << c;
}

TEST_F(EditFieldTest, AttributeTwoFiftyFiveIsAnOrdinaryAttribute) {
  attrEdit = 255;
  attrAfter = 255;
  text = "ab";
  EditUntilWaiting();
  EXPECT_EQ(Cell(6, 32), CellValue('a', 255));
  action = 0;
  Enter();
  Edit();
  EXPECT_EQ(Cell(6, 33), CellValue('b', 255));
}

TEST_F(EditFieldTest, CapitalsOptionConvertsTypedAndShownLetters) {
  upperCase = 1;
  // Six cells leave one free after XYABC. In a field of five, typing the c would fill the last
  // cell and end the edit before Enter.
  text = "xy    ";
  EditUntilWaiting();
  EXPECT_EQ(Field(6), "XY    ");
  action = 0;
  Press(scan::kEnd);
  Type("abc");
  Enter();
  Edit();
  EXPECT_EQ(text, "XYABC ");
  EXPECT_EQ(Field(6), "XYABC ");
}

TEST_F(EditFieldTest, OnlyExactlyOneSwitchesTheOptionsOn) {
  // Any other value, even the customary -1 for true, leaves an option off. With capitals on, the
  // result would be AX, and with numbers only, both letters would be dropped.
  upperCase = -1;
  numericOnly = -1;
  text = "     ";
  Type("ax");
  Enter();
  Edit();
  EXPECT_EQ(text, "ax   ");
}

TEST_F(EditFieldTest, NumericOnlyIgnoresOtherCharactersSilently) {
  numericOnly = 1;
  text = console::Str(std::string(20, ' '));
  // Digits, signs, the point and E or e pass; x, the space and a are dropped. The test is made
  // character by character, so what remains need not be a valid number.
  Type("12x3 a-+.Ee9");
  Enter();
  Edit();
  EXPECT_EQ(text, "123-+.Ee9" + std::string(11, ' '));
  EXPECT_EQ(length, 9);
  EXPECT_TRUE(backend.tones.empty());
}

TEST_F(EditFieldTest, InsertModeShiftsTheRestAndLosesTheLastCharacter) {
  InsertModeCursor();
  text = "HELLO";
  // X goes into the first cell, HELL moves one to the right and the O falls out, as the field
  // cannot grow.
  Type("X");
  EditUntilWaiting();
  EXPECT_EQ(Field(5), "XHELL");
  EXPECT_EQ(CursorColumn(), 33);
}

TEST_F(EditFieldTest, OverwriteModeReplacesTheCursorCell) {
  text = "HELLO";
  Type("X");
  EditUntilWaiting();
  EXPECT_EQ(Field(5), "XELLO");
  EXPECT_EQ(CursorColumn(), 33);
}

TEST_F(EditFieldTest, TypingIntoTheLastCellEndsTheEditWithThatCharacter) {
  // The overwrite pass has to come first, because nothing sets the cursor shape back after
  // InsertModeCursor.
  for (bool insert : {false, true}) {
    SCOPED_TRACE(insert);
    if (insert) InsertModeCursor();
    upperCase = 1;
    text = "ABCDE";
    action = 0;
    Press(scan::kEnd);
    Type("z");
    Edit();
    // The exit code is the character after conversion to a capital, 90 for Z and not the 122 that
    // was typed.
    EXPECT_EQ(action, 'Z');
    EXPECT_EQ(text, "ABCDZ");
    EXPECT_EQ(CursorColumn(), 36);
  }
}

TEST_F(EditFieldTest, BackspaceDeletesLeftOfTheCursor) {
  text = "ABCDE";
  // Two steps put the cursor on C, so Backspace removes the B and the cursor follows to the second
  // cell.
  Press(scan::kRight);
  Press(scan::kRight);
  backend.Key(8, 14);
  EditUntilWaiting();
  EXPECT_EQ(Field(5), "ACDE ");
  EXPECT_EQ(CursorColumn(), 33);
}

TEST_F(EditFieldTest, BackspaceOnTheFirstCellEndsTheEdit) {
  text = "ABCDE";
  backend.Key(8, 14);
  Edit();
  // There is nothing to the left to delete, so the key becomes an exit code. Text and length are
  // still handed back in full.
  EXPECT_EQ(action, 8);
  EXPECT_EQ(text, "ABCDE");
  EXPECT_EQ(length, 5);
}

TEST_F(EditFieldTest, DeletePullsTheRestLeftAndOnTheLastCellJustBlanksIt) {
  text = "ABCDE";
  Press(scan::kRight);
  Press(scan::kDelete);
  EditUntilWaiting();
  EXPECT_EQ(Field(5), "ACDE ");
  EXPECT_EQ(CursorColumn(), 33);

  action = 0;
  text = "ABCDE";
  // On a full field End stops on the last cell, so Delete has nothing to pull in and the cursor
  // stays there.
  Press(scan::kEnd);
  Press(scan::kDelete);
  EditUntilWaiting();
  EXPECT_EQ(Field(5), "ABCD ");
  EXPECT_EQ(CursorColumn(), 36);
}

TEST_F(EditFieldTest, EndGoesAfterTheLastNonSpace) {
  struct Case {
    std::string text;
    int column;
  };
  // The target is the cell after the last non-space, held inside the field: AB leads to 32 + 2 =
  // 34, but ABCDE stops at 36 instead of 37. Only the space counts as blank, so character 1 moves
  // the cursor on.
  for (const Case& c : {Case{"AB   ", 34}, Case{"ABCDE", 36}, Case{"     ", 32}, Case{" A B ", 36},
                        Case{"\x01   ", 33}}) {
    SCOPED_TRACE(c.text);
    action = 0;
    text = console::Str(c.text);
    Press(scan::kEnd);
    EditUntilWaiting();
    EXPECT_EQ(CursorColumn(), c.column);
  }
}

TEST_F(EditFieldTest, HomeLeftAndRightMoveInsideTheField) {
  text = "ABCDE";
  Press(scan::kRight);
  Press(scan::kRight);
  Press(scan::kRight);
  Press(scan::kLeft);
  EditUntilWaiting();
  EXPECT_EQ(CursorColumn(), 34);
  action = 0;
  Press(scan::kEnd);
  Press(scan::kHome);
  EditUntilWaiting();
  EXPECT_EQ(CursorColumn(), 32);
}

TEST_F(EditFieldTest, OutLengthCountsUpToTheLastNonSpace) {
  struct Case {
    std::string text;
    int length;
  };
  // Leading and inner spaces count, trailing ones do not: for " A B " the B is the fourth
  // character.
  for (const Case& c : {Case{" A B ", 4}, Case{"     ", 0}, Case{"ABCDE", 5}, Case{"A    ", 1}}) {
    SCOPED_TRACE(c.text);
    action = 0;
    text = console::Str(c.text);
    Enter();
    Edit();
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(EditFieldTest, AltCBlanksTheFieldAndAltRBringsBackTheStartingText) {
  text = "hello";
  Press(scan::kEnd);
  Press(scan::kAltC);
  EditUntilWaiting();
  EXPECT_EQ(Field(5), "     ");
  EXPECT_EQ(CursorColumn(), 32);

  action = 0;
  text = "hello";
  // Alt+C moves the cursor to the first cell, the two steps bring it to the third, and Alt+R
  // restores the text without moving it, hence column 34.
  Press(scan::kAltC);
  Press(scan::kRight);
  Press(scan::kRight);
  Press(scan::kAltR);
  Enter();
  Edit();
  EXPECT_EQ(text, "hello");
  EXPECT_EQ(CursorColumn(), 34);
}

TEST_F(EditFieldTest, AltCAndAltRUseTheAttributeOfTheNewEdit) {
  attrEdit = 0x70;
  upperCase = 1;
  text = "abcde";
  // Ends the new edit begun with attribute 0x70 and capitals on, which are the settings the later
  // Alt keys must still use.
  backend.Key(1, 30);  // Ctrl+A: the next call resumes
  Edit();
  ASSERT_EQ(action, 1);

  attrEdit = 0x4F;  // a resume paints the current attrEdit
  upperCase = 0;
  EditUntilWaiting();
  EXPECT_EQ(Attr(6, 32), 0x4F);
  Press(scan::kAltC);
  EditUntilWaiting();
  for (int c = 32; c <= 36; ++c) EXPECT_EQ(Cell(6, c), CellValue(' ', 0x70)) << c;
  // Alt+R takes the text passed to the resuming call, but applies the capitals option and
  // attribute of the new edit, although upperCase is now 0 and attrEdit 0x4F.
  text = "vwxyz";
  Press(scan::kAltR);
  EditUntilWaiting();
  EXPECT_EQ(Field(5), "VWXYZ");
  EXPECT_EQ(Attr(6, 34), 0x70);
}

TEST_F(EditFieldTest, ExitCodes) {
  struct Case {
    const char* name;
    platform::KeyEvent key;
    int code;
  };
  // A key with a character code exits with that code, an extended key with its scan code negated.
  // Codes 224 and 240 count as extended when a scan code comes with them, so the grey Up key gives
  // -72 like the plain one. With neither code the result is 0.
  const Case cases[] = {
      {"Enter", {13, 28}, 13},
      {"Escape", {27, 1}, 27},
      {"Tab", {9, 15}, 9},
      {"CtrlA", {1, 30}, 1},
      {"CtrlZ", {26, 44}, 26},
      {"Up", {0, scan::kUp}, -72},
      {"Down", {0, scan::kDown}, -80},
      {"PgUp", {0, 73}, -73},
      {"PgDn", {0, 81}, -81},
      {"F1", {0, 59}, -59},
      {"F3", {0, scan::kF3}, -61},
      {"F10", {0, 68}, -68},
      {"ShiftTab", {0, 15}, -15},
      {"NoCodeNoScan", {0, 0}, 0},
      {"GreyUp", {224, scan::kUp}, -72},
      {"GreyPgDn", {224, 81}, -81},
      {"GreyUpWithPrefix240", {240, scan::kUp}, -72},
      {"LeftOnFirstCell", {0, scan::kLeft}, -75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    action = 0;
    text = "ABCDE";
    // One step right and back shows that moves inside the field do not end the edit, and leaves
    // the cursor on the first cell, which the LeftOnFirstCell case needs.
    Press(scan::kRight);
    Press(scan::kLeft);
    backend.Key(c.key);
    Edit();
    EXPECT_EQ(action, c.code);
    EXPECT_EQ(text, "ABCDE");
    EXPECT_TRUE(backend.ScriptDone());
  }
}

TEST_F(EditFieldTest, RightArrowOnTheLastCellEndsTheEdit) {
  text = "ABC";
  Press(scan::kRight);
  Press(scan::kRight);
  // Two steps reach the third and last cell; the next has nowhere to go and becomes exit code -77,
  // with the cursor unmoved.
  Press(scan::kRight);
  Edit();
  EXPECT_EQ(action, -77);
  EXPECT_EQ(CursorColumn(), 34);
}

TEST_F(EditFieldTest, PrefixCodesWithoutAScanCodeAreCharacters) {
  text = "  ";
  backend.Key(224, 0);  // alpha typed as a character
  Enter();
  Edit();
  EXPECT_EQ(text, "\xE0 ");
}

TEST_F(EditFieldTest, ResumeAtTheLastPositionKeepsTheFieldAndTheInsertMode) {
  text = "ABCDE";
  // Insert switches the mode on, the two steps reach the third cell, and Ctrl+A then leaves with
  // 1, which is also the action value for a resume.
  Press(scan::kInsert);
  Press(scan::kRight);
  Press(scan::kRight);
  backend.Key(1, 30);
  Edit();
  ASSERT_EQ(action, 1);

  // A resume neither redraws the characters nor reads row and column.
  text = "vwxyz";
  row = 20;
  column = 1;
  Type("Q");
  EditUntilWaiting();
  // Field and CursorColumn look where row and column say, so these must name the real field again
  // before the checks.
  row = 6;
  column = 32;
  EXPECT_EQ(Field(5), "ABQCD");  // still in insert mode, at the third cell
  EXPECT_EQ(CursorColumn(), 35);
  EXPECT_EQ(pc.cursorStart, 3);
  EXPECT_EQ(pc.cursorEnd, 7);
}

TEST_F(EditFieldTest, ResumeAtAColumnMovesItIntoTheField) {
  struct Case {
    int column, cursor;
  };
  text = "ABCDE";
  backend.Key(2, 48);  // Ctrl+B
  Edit();
  ASSERT_EQ(action, 2);
  // The column is limited to the field's 32 to 36: 10 becomes 32 and 80 becomes 36.
  for (Case c : {Case{10, 32}, Case{34, 34}, Case{80, 36}, Case{36, 36}}) {
    SCOPED_TRACE(c.column);
    action = 2;
    int saved = column;
    column = c.column;
    EditUntilWaiting();
    column = saved;
    EXPECT_EQ(CursorColumn(), c.cursor);
  }
}

TEST_F(EditFieldTest, TheFirstCallEverWithAResumeActionIsANewEdit) {
  for (int resume : {1, 2}) {
    SCOPED_TRACE(resume);
    // Clears the memory of earlier edits. Without it the second pass would resume the field left
    // by the first.
    tk.editor = EditFieldState{};
    // Blanks the screen so that the abc found below must have been drawn by this pass.
    pc.cells.fill(0x0720);
    action = resume;
    text = "abc";
    EditUntilWaiting();
    EXPECT_EQ(Field(3), "abc");
    EXPECT_EQ(CursorColumn(), 32);
  }
}

TEST_F(EditFieldTest, EmptyTextReturnsAtOnceWithTheArgumentsUnchanged) {
  FillPattern();
  auto before = Snapshot();
  pc.cursorStart = 0x26;
  text = "";
  action = 7;
  length = 42;
  // Enter is queued only to show that it stays unread; an edit that really started would consume
  // it.
  Enter();
  Edit();
  EXPECT_EQ(action, 7);
  EXPECT_EQ(length, 42);
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(backend.ScriptDone());  // no key was read
  EXPECT_TRUE(Changed(before, Snapshot()).empty());
  EXPECT_EQ(pc.cursorStart, 0x26);
  EXPECT_EQ(pc.cursorEnd, 7);
}

TEST_F(EditFieldTest, AResumeAfterAnEmptyNewEditStartsANewEdit) {
  text = "first";
  Enter();
  Edit();
  text = "";
  action = 0;
  Edit();  // no field now
  text = "xyz";
  action = 1;
  // A resume would ignore this column and keep the old field at 32. Seeing xyz at column 50 shows
  // that the empty edit made the editor forget that field.
  column = 50;
  EditUntilWaiting();
  EXPECT_EQ(Field(3), "xyz");
  EXPECT_EQ(CursorColumn(), 50);
}

TEST_F(EditFieldTest, InsertModeStartsFromTheShapeInForce) {
  struct Case {
    uint8_t start, end;
    int insert;
  };
  // Insert mode starts when end minus start, as a signed 8-bit number, is at least 4: 3-7 gives 4
  // and inserts, 4-7 gives 3 and overwrites. A hidden cursor such as 0x26-7 gives -31, so it
  // overwrites too.
  for (Case c : {Case{6, 7, 0}, Case{0, 7, 1}, Case{3, 7, 1}, Case{4, 7, 0}, Case{7, 6, 0},
                 Case{0x26, 7, 0}, Case{12, 13, 0}, Case{6, 13, 1},
                 // 200 - 2 is -58 as an 8-bit signed difference: overwrite.
                 Case{2, 200, 0}}) {
    SCOPED_TRACE(::testing::Message() << int(c.start) << "-" << int(c.end));
    pc.cursorStart = c.start;
    pc.cursorEnd = c.end;
    action = 0;
    text = "ab";
    Enter();
    Edit();
    EXPECT_EQ(tk.editor.insertMode, c.insert);
    EXPECT_EQ(pc.cursorStart, c.start);
    EXPECT_EQ(pc.cursorEnd, c.end);
  }
}

TEST_F(EditFieldTest, CursorShapesFollowTheModeAndTheCharacterCellHeight) {
  struct Case {
    const char* name;
    platform::VideoAdapter adapter;
    uint8_t overwrite[2], insert[2];
  };
  // An adapter at port 0x3B4 is monochrome and one at 0x3D4 is colour. Monochrome characters are
  // taller, so their cursor lines run to 13 instead of 7.
  platform::VideoAdapter mono;
  mono.crtControllerPort = 0x3B4;
  mono.combinationSupported = false;
  mono.egaAnswers = false;
  platform::VideoAdapter cga = mono;
  cga.crtControllerPort = 0x3D4;
  const Case cases[] = {{"Monochrome", mono, {12, 13}, {6, 13}},
                        {"Vga", platform::VideoAdapter{}, {6, 7}, {3, 7}},
                        {"Cga", cga, {6, 7}, {3, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The display class is kept in here, so it is cleared to keep one adapter's class from
    // reaching the next case.
    tk.screen = ScreenState{};
    pc.adapter = c.adapter;
    pc.cursorStart = 6;
    pc.cursorEnd = 7;
    action = 0;
    text = "abc";
    EditUntilWaiting();
    EXPECT_EQ(pc.cursorStart, c.overwrite[0]);
    EXPECT_EQ(pc.cursorEnd, c.overwrite[1]);
    Press(scan::kInsert);  // the shape changes at once
    action = 1;
    EditUntilWaiting();
    EXPECT_EQ(pc.cursorStart, c.insert[0]);
    EXPECT_EQ(pc.cursorEnd, c.insert[1]);
    // This call resumes while the insert shape is on the screen, yet 6-7 comes back: the shape
    // restored is the one in force when the new edit began.
    Enter();
    Edit();
    EXPECT_EQ(pc.cursorStart, 6);
    EXPECT_EQ(pc.cursorEnd, 7);
  }
}

TEST_F(EditFieldTest, AHiddenCursorShowsWhileEditingAndHidesAgainAfter) {
  console::Locate(con, 2, 5, 0);  // the viewer hides the cursor
  ASSERT_FALSE(pc.CursorVisible());
  // Kept for the end of the test, where the cursor must return to this hidden form and not merely
  // to an ordinary shape.
  uint8_t hiddenStart = pc.cursorStart;
  text = "abcde";
  Press(scan::kRight);
  EditUntilWaiting();
  EXPECT_TRUE(pc.CursorVisible());
  EXPECT_EQ(pc.cursorRow, 5);
  EXPECT_EQ(pc.cursorColumn, 32);

  // The cursor is visible when this call begins, so hiding it afterwards depends on what the first
  // call remembered.
  action = 2;  // resume on the second cell
  column = 33;
  Enter();
  Edit();
  EXPECT_FALSE(pc.CursorVisible());
  EXPECT_EQ(pc.cursorStart, hiddenStart);
  EXPECT_EQ(pc.cursorRow, 5);  // the cursor stays where the edit ended
  EXPECT_EQ(pc.cursorColumn, 32);
}

TEST_F(EditFieldTest, SearchPromptLoopCallsAgainUntilEnterOrEscape) {
  // The viewer's way: every other exit code calls the editor again on the current text.
  text = console::Str(std::string(8, ' '));
  Type("ab");
  backend.Key(1, 30);  // Ctrl+A: resume
  Type("cd");
  Press(scan::kUp);  // a new edit on the current text
  Press(scan::kEnd);
  Type("e");
  backend.Key(27, 1);
  std::vector<int> codes;
  // The loop never sets action, so each exit code decides the next call: 1 resumes behind ab, and
  // -72 starts a new edit with the cursor on the first cell, which is why End must come before the
  // e.
  do {
    Edit();
    codes.push_back(action);
  } while (action != 13 && action != 27);
  EXPECT_EQ(codes, (std::vector<int>{1, -72, 27}));
  // Escape hands back the edited text just as Enter does; discarding it would be up to the caller.
  EXPECT_EQ(text, "abcde   ");
  EXPECT_EQ(length, 5);
}

TEST_F(EditFieldTest, EditingOnACgaKeepsToTheRetraceRule) {
  pc.adapter.crtControllerPort = 0x3D4;
  pc.adapter.combinationSupported = false;
  pc.adapter.egaAnswers = false;
  text = "abc";
  Type("x");
  Enter();
  FillPattern();
  // Starts recording after the pattern is in place, so the fill's own writes are not judged by the
  // retrace rule.
  testing::AccessTrace trace(pc);
  Edit();
  EXPECT_EQ(tk.screen.displayClass, 3);
  EXPECT_EQ(text, "xbc");
  // Every cell the edit wrote (the text shown, the x typed, the colours after) was written right
  // after a reading that showed a retrace, and with interrupts masked.
  const std::string& events = trace.Events();
  // The lower bound keeps the next check from passing on a log without writes.
  EXPECT_GE(std::count(events.begin(), events.end(), 'W'), 3) << events;
  EXPECT_TRUE(testing::EveryWriteFollowsARetrace(events));
  EXPECT_GE(pc.interruptMasks,
            static_cast<uint64_t>(std::count(events.begin(), events.end(), 'W')));
}

}  // namespace
}  // namespace manual::toolkit

namespace manual::toolkit {
namespace {

// Characters typed beyond code page 437 (as the key decoder makes them from a UTF-8 locale).
class EditFieldGlyphTest : public EditFieldTest {
 protected:
  // Types UTF-8 text as the key decoder turns it into key presses.
  void TypeChars(const std::string& s) {
    // Takes one character per round, however many bytes it has.
    for (size_t i = 0; i < s.size();) {
      char32_t ch = 0;
      const int n = platform::DecodeUtf8(std::string_view(s).substr(i), ch);
      // Stops at bytes that do not decode, where i would otherwise never advance. The assertion
      // leaves only this helper, not the calling test.
      ASSERT_GT(n, 0);
      i += static_cast<size_t>(n);
      // A character for which there is no key press is skipped.
      if (auto key = platform::TypedKey(ch)) backend.Key(*key);
    }
  }
  // The field's cells as the text they show: a glyph's own text, else the code page character's.
  std::string Shown(int width) const {
    // Reads the screen, while ShownText reads the returned string. Comparing both with the same
    // UTF-8 text shows that cells and string carry the same glyphs.
    std::string s;
    for (int c = column; c < column + width; ++c) {
      const platform::Cell cell = Cell(row, c);
      if (const platform::ExtraGlyph* g = pc.glyphs.Find(platform::CellExtension(cell)))
        s += g->text;
      else
        platform::AppendUtf8(platform::Cp437ToUnicode(platform::CellChar(cell)), s);
    }
    return s;
  }
  // The text the edit returned, shown the same way.
  std::string ShownText() const {
    std::string s;
    for (int i = 0; i < text.size(); ++i) {
      // Glyph number 0 marks an ordinary character, which is shown from its code page byte.
      if (const platform::ExtraGlyph* g = pc.glyphs.Find(text.glyphAt(i)))
        s += g->text;
      else
        platform::AppendUtf8(platform::Cp437ToUnicode(text.at(i)), s);
    }
    return s;
  }
};

TEST_F(EditFieldGlyphTest, EachTypedCharacterIsOneCellThroughEveryEditingKey) {
  // The typed text, then the scan codes, then more text are queued in that order. In the Backspace
  // case the cursor stands after aёb, one step left puts it on b, and the key removes the ё as a
  // single cell.
  const struct {
    const char* what;
    std::string typed;
    std::vector<uint8_t> scans;  // pressed after the text, then more text
    std::string more;
    bool insertMode;
    std::string field;
  } cases[] = {
      {"typed as written", "ё“—”", {}, "", false, "ё“—”  "},
      {"Delete takes the character under the cursor",
       "ёxж",
       {scan::kLeft, scan::kLeft, scan::kDelete},
       "",
       false,
       "ёж    "},
      {"Delete pulls glyphs left", "ёж—", {scan::kHome, scan::kDelete}, "", false, "ж—    "},
      {"Backspace takes the character before the cursor",
       "aёb",
       {scan::kLeft},
       "\b",
       false,
       "ab    "},
      {"insert mode opens a gap and moves the glyphs right",
       "ж—",
       {scan::kHome},
       "ё",
       true,
       "ёж—   "},
      {"overwrite replaces a glyph with a plain character",
       "ж—",
       {scan::kHome},
       "a",
       false,
       "a—    "},
      {"overwrite replaces a plain character with a glyph",
       "ab",
       {scan::kHome},
       "ё",
       false,
       "ёb    "},
      {"Alt+C clears glyphs too", "ё—", {scan::kAltC}, "z", false, "z     "},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    // Six cells are enough that no case types into the last one, which would end the edit before
    // Enter.
    text = console::Str(std::string(6, ' '));
    action = 0;
    // The shape is set for both modes because an edit puts back the one it found, so the insert
    // case would carry over. 7-7 has a difference of 0, which means overwrite.
    if (tc.insertMode)
      InsertModeCursor();
    else
      pc.cursorStart = pc.cursorEnd = 7;
    TypeChars(tc.typed);
    for (uint8_t s : tc.scans) Press(s);
    TypeChars(tc.more);
    Enter();
    Edit();
    EXPECT_EQ(Shown(6), tc.field);
    EXPECT_EQ(ShownText(), tc.field);
  }
}

TEST_F(EditFieldGlyphTest, TheTextGivenShowsItsGlyphsAndAltRBringsThemBack) {
  const uint16_t yo = pc.glyphs.Intern("ё", 1, '?', 0x451);
  text = console::Str("?ab  ");
  // One number per character: the first shows the glyph, the others are plain.
  text.SetGlyphs({yo, 0, 0, 0, 0});
  upperCase = 1;
  Press(scan::kAltC);
  Press(scan::kAltR);
  Enter();
  Edit();
  // The capitals option turns a and b into capitals, not the glyph's stand-in.
  EXPECT_EQ(Shown(5), "ёAB  ");
  // The same glyph number comes back together with its code page character, so neither was lost
  // when the field was cleared and restored.
  EXPECT_EQ(text.glyphAt(0), yo);
  EXPECT_EQ(text.at(0), '?');
  // The glyph counts as a non-space, so the length reaches to the b.
  EXPECT_EQ(length, 3);
}

TEST_F(EditFieldGlyphTest, ANumericFieldTakesNoCharacterBeyondTheCodePage) {
  text = console::Str("   ");
  numericOnly = 1;
  TypeChars("1ё2");
  Enter();
  Edit();
  EXPECT_EQ(text, "12 ");
  // A string without glyphs has an empty list, not one filled with zeros.
  EXPECT_TRUE(text.glyphs().empty());
}

}  // namespace
}  // namespace manual::toolkit
