/*
 * Checks the printer channel, which turns text into bytes while keeping a count of the columns
 * used on the current line, and breaks the line when the count reaches 80. Tables of cases compare
 * the bytes sent and the count left over, first for code page 437 and then for UTF-8 text.
 * NextPrintedLine foretells where those breaks fall, and a shared helper sends texts part by part
 * to show that forecast and channel agree. Other tests cover failures, passes, the wait hook and
 * the keyboard polls a print job makes. Bytes, count and faults persist on a machine, so table
 * cases each get a new one.
 */
#include "console/printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "console/console.h"
#include "platform/headless.h"
#include "support/looks.h"
#include "support/machine.h"

namespace manual::console {
namespace {

using platform::PrinterCondition;

// Gives each test its own console, keyboard and recording printer through the machine it derives
// from; the printer starts with no bytes and the count at 0.
class PrinterTest : public ::testing::Test, protected manual::testing::HeadlessMachine {
 protected:
  const std::string& Bytes() const { return printer.bytes; }
};

std::string Spaces(int n) {
  return std::string(n, ' ');
}

// The column rules: what reaches the printer and where the count stands afterwards.
struct ChannelCase {
  // The column field is the number of columns already used on the current line, so it runs from 0
  // to 79: the 80th character sends a line end and puts it back to 0.
  const char* name;
  std::function<void(Console&)> run;
  std::string bytes;
  int column;
};

TEST_F(PrinterTest, ChannelColumnRules) {
  // Several cases hold references to these two strings, so they must be declared before the table
  // and live as long as it does.
  const std::string x80(80, 'x');
  const std::string y100(100, 'y');
  const std::vector<ChannelCase> cases = {
      {"empty line", [](Console& c) { PrinterLine(c, ""); }, "\r\n", 0},
      {"text without line end", [](Console& c) { PrinterText(c, "abc"); }, "abc", 3},
      {"80 characters: a full line, then an empty one",
       [&](Console& c) { PrinterLine(c, Str(x80)); }, x80 + "\r\n\r\n", 0},
      {"100 characters: 80 on one line, 20 on the next",
       [&](Console& c) { PrinterLine(c, Str(y100)); },
       std::string(80, 'y') + "\r\n" + std::string(20, 'y') + "\r\n", 0},
      {"80 characters of text break at once", [&](Console& c) { PrinterText(c, Str(x80)); },
       x80 + "\r\n", 0},
      {"CR is followed by LF and restarts the count", [](Console& c) { PrinterText(c, "ab\rcd"); },
       "ab\r\ncd", 2},
      {"CR LF in the text: the LF goes out as well", [](Console& c) { PrinterText(c, "ab\r\ncd"); },
       "ab\r\n\ncd", 2},
      {"TAB and LF are sent and not counted", [](Console& c) { PrinterText(c, "a\tb\nc"); },
       "a\tb\nc", 3},
      {"BS lowers the count", [](Console& c) { PrinterText(c, "abc\b"); }, "abc\b", 2},
      {"BS at the start of a line keeps 0", [](Console& c) { PrinterText(c, "\b\b"); }, "\b\b", 0},
      {"other control characters are sent and not counted",
       [](Console& c) { PrinterText(c, Str(std::string_view("\x01\x1b\x00z", 4))); },
       std::string("\x01\x1b\x00z", 4), 1},
      {"characters above 127 are counted",
       [](Console& c) { PrinterText(c, Str(std::string(79, 'a') + "\xC4\xB3")); },
       std::string(79, 'a') + "\xC4\r\n\xB3", 1},
      {"uncounted control characters do not bring the break closer",
       [](Console& c) { PrinterText(c, Str(std::string(79, 'a') + "\t\tb")); },
       std::string(79, 'a') + "\t\tb\r\n", 0},
      {"Tab 38 after a line end: 37 spaces",
       [](Console& c) {
         // Tab columns count from 1 and the channel's count from 0, so Tab 38 means a count of 37,
         // and 37 spaces go out from the start of a line.
         PrinterLine(c, "x");
         PrinterTab(c, 38);
       },
       "x\r\n" + Spaces(37), 37},
      {"Tab to a column already passed: line end first",
       [](Console& c) {
         // The count of 50 is past the target of 37, so the line is ended first and the 37 spaces
         // start from 0.
         PrinterText(c, Str(Spaces(50)));
         PrinterTab(c, 38);
       },
       Spaces(50) + "\r\n" + Spaces(37), 37},
      {"Tab to the column the count is at: nothing",
       [](Console& c) {
         PrinterText(c, Str(Spaces(37)));
         PrinterTab(c, 38);
       },
       Spaces(37), 37},
      {"Tab to the next column after a BS",
       [](Console& c) {
         // The backspace takes the count from 3 to 2; Tab 5 aims at 4, so two spaces follow.
         PrinterText(c, "abc\b");
         PrinterTab(c, 5);
       },
       "abc\b  ", 4},
      {"Tab above 80 is taken modulo 80", [](Console& c) { PrinterTab(c, 118); }, Spaces(37), 37},
      {"Tab 160 counts as 1",
       [](Console& c) {
         // 160 modulo 80 is 0, which is raised to column 1. The count of 2 is past that, so a line
         // end goes out and no spaces are needed.
         PrinterText(c, "ab");
         PrinterTab(c, 160);
       },
       "ab\r\n", 0},
      {"Tab below 1 counts as 1",
       [](Console& c) {
         PrinterText(c, "ab");
         PrinterTab(c, -5);
       },
       "ab\r\n", 0},
      {"Tab 80 and one more character: the line breaks after it",
       [](Console& c) {
         // 79 spaces leave room for one character; the z is the 80th and brings the line end with
         // it.
         PrinterTab(c, 80);
         PrinterText(c, "z");
       },
       Spaces(79) + "z\r\n", 0},
  };
  for (const ChannelCase& tc : cases) {
    testing::HeadlessMachine m;
    tc.run(m.con);
    EXPECT_EQ(m.printer.bytes, tc.bytes) << tc.name;
    EXPECT_EQ(m.con.printerColumn, tc.column) << tc.name;
  }
}

TEST_F(PrinterTest, NextPrintedLineEndsWhereThePaperMovesOn) {
  const std::string x80(80, 'x');
  const struct {
    const char* name;
    std::string text;
    // Index to start from, while the end that comes back is an index into the whole text and not a
    // length: starting at 3 in "ab\ncd" gives 5, not 2.
    int from;
    // The count standing before the text. With 75 of 80 columns used, five of ten characters fit
    // and the end is 5. A lone LF does not reset it, which is why the part after "ab\n" starts at
    // 2.
    int column;
    PrintedLine expected;
  } cases[] = {
      {"empty text", "", 0, 0, {0, false}},
      {"a line that fits", "abc", 0, 0, {3, false}},
      {"79 characters fit", std::string(79, 'a'), 0, 0, {79, false}},
      {"the 80th character ends the line", x80, 0, 0, {80, true}},
      {"after the 80th, the rest", x80 + "yz", 80, 0, {82, false}},
      {"the count already standing", std::string(10, 'a'), 0, 75, {5, true}},
      {"TABs and control characters are not counted",
       std::string(79, 'a') + "\t\x01\x1b" + "bc",
       0,
       0,
       {83, true}},
      {"a BS gives a column back", std::string(79, 'a') + "\b" + "bc", 0, 0, {82, true}},
      {"a CR ends the line", "ab\rcd", 0, 0, {3, true}},
      {"a LF moves the paper on", "ab\ncd", 0, 0, {3, true}},
      {"the part after a LF", "ab\ncd", 3, 2, {5, false}},
      {"characters above 127 are counted", std::string(80, '\xC4') + "z", 0, 0, {80, true}},
  };
  // Control characters take up index positions but no columns: 79 letters, three controls and the
  // b give an end of 83. With a backspace the count drops to 78, so two more letters fit and the
  // end is 82.
  for (const auto& tc : cases) {
    PrintedLine got = NextPrintedLine(Str(tc.text), tc.from, tc.column);
    EXPECT_EQ(got.end, tc.expected.end) << tc.name;
    EXPECT_EQ(got.paperMoves, tc.expected.paperMoves) << tc.name;
  }
}

// Sends `text` one printed line at a time, as the print job does: each part must move the paper
// once, at its end, and together the parts must give the printer exactly what PrinterLine of the
// whole text gives it, in as many printed lines.
void ExpectSentByPrintedLines(const std::string& text, platform::TextEncoding encoding) {
  SCOPED_TRACE(text);
  testing::HeadlessMachine whole;
  // Both machines and the forecast below need the same encoding; with different ones the columns
  // would be counted differently and the parts would not end at the channel's breaks.
  whole.con.printerEncoding = encoding;
  PrinterLine(whole.con, Str(text));
  testing::HeadlessMachine parts;
  parts.con.printerEncoding = encoding;
  Str line(text);
  int from = 0;
  int printedLines = 0;
  // The bound only keeps a forecast that stops moving forward from hanging the test; the texts
  // used need far fewer parts.
  for (int guard = 0; guard < 1000; ++guard) {
    // The count is read afresh for each part because a part that ends in a lone LF leaves it
    // standing: after "ab\n" the next part starts at 2.
    PrintedLine next = NextPrintedLine(line, from, parts.con.printerColumn, encoding);
    size_t before = parts.printer.bytes.size();
    ++printedLines;
    // Nothing left in the text moves the paper, so PrinterLine adds the final line end. For
    // exactly 80 characters the rest is empty, and this sends the extra empty line that the whole
    // text gives as well.
    if (!next.paperMoves) {
      PrinterLine(parts.con, Str(text.substr(from)));
      break;
    }
    Str part(text.substr(from, next.end - from));
    // A part can end before column 80 with no break of its own, as when a two-column character
    // comes up with one column left. PrinterText would then send no line end, so PrinterLine has
    // to supply it; in the other cases the channel makes the break itself, and PrinterLine would
    // add a second one.
    if (next.endsShort)
      PrinterLine(parts.con, part);
    else
      PrinterText(parts.con, part);
    std::string sent = parts.printer.bytes.substr(before);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\n'), 1) << sent;
    EXPECT_EQ(sent.back(), '\n') << sent;
    from = next.end;
  }
  EXPECT_EQ(parts.printer.bytes, whole.printer.bytes);
  // Each part must account for one line end, the last included: 250 characters go out as 80, 80,
  // 80 and 10, which is four.
  EXPECT_EQ(printedLines, std::count(whole.printer.bytes.begin(), whole.printer.bytes.end(), '\n'));
}

TEST_F(PrinterTest, PrintedLinesSentOneByOneGiveTheBytesOfTheWholeLine) {
  // The print job sends a long line one printed line at a time; the printer must get exactly what
  // PrinterLine of the whole text sends, and each part must take exactly one printed line.
  const std::string texts[] = {
      "",
      "short",
      std::string(80, 'x'),
      std::string(250, 'y'),
      std::string(79, 'a') + "\t\tbc" + std::string(90, 'd'),
      std::string(78, 'a') + "\b\b\bxyz12345",
      "ab\ncd\n\ref" + std::string(100, 'g'),
      std::string(80, 'h') + "\n" + std::string(30, 'i') + "\r" + std::string(81, 'j'),
  };
  // In the backspace text 78 letters go back to 75, so "xyz12" fills the line and "345" goes to
  // the next.
  for (const std::string& text : texts)
    ExpectSentByPrintedLines(text, platform::TextEncoding::kCp437);
}

TEST_F(PrinterTest, PageNumberLineAsThePrintJobBuildsIt) {
  PrinterLine(con, "last line of a page");
  PrinterTab(con, 38);
  // An empty text sends nothing and leaves the count at 37, so the number still starts in column
  // 38.
  PrinterText(con, "");
  PrinterLine(con, "(01)");
  EXPECT_EQ(Bytes(), "last line of a page\r\n" + Spaces(37) + "(01)\r\n");
  ASSERT_EQ(Bytes().find('('), Bytes().find('\n') + 1 + 37);  // the "(" in column 38
}

TEST_F(PrinterTest, EachConditionRaisesItsErrorNumber) {
  const struct {
    PrinterCondition condition;
    ErrorNumber number;
  } cases[] = {
      {PrinterCondition::kOutOfPaper, 27},   {PrinterCondition::kFault, 25},
      {PrinterCondition::kNotReady, 24},     {PrinterCondition::kNoDevice, 68},
      {PrinterCondition::kOtherFailure, 57},
  };
  // Ready maps to 0, which stands for no error.
  EXPECT_EQ(PrinterError(PrinterCondition::kReady), 0);
  for (const auto& tc : cases) {
    EXPECT_EQ(PrinterError(tc.condition), tc.number);
    testing::HeadlessMachine m;
    Console& c = m.con;
    // The fault strikes once, when the second line starts; the third line shows that it is used
    // up.
    m.printer.FailAtLine(2, tc.condition);
    PrinterLine(c, "first");
    try {
      PrinterLine(c, "second");
      ADD_FAILURE() << "no error for " << tc.number;
    } catch (const ServiceError& e) {
      EXPECT_EQ(e.number, tc.number);
    }
    // What went out before the failure stays sent; the printer works again afterwards.
    EXPECT_EQ(m.printer.bytes, "first\r\n");
    PrinterLine(c, "third");
    EXPECT_EQ(m.printer.bytes, "first\r\nthird\r\n");
  }
}

TEST_F(PrinterTest, FailureInsideATextKeepsWhatWasAcceptedAndItsCount) {
  // A 100-character text: the first 80 characters and the break go out, the paper runs out at
  // the 81st.
  printer.FailAtLine(2, PrinterCondition::kOutOfPaper);
  try {
    PrinterText(con, Str(std::string(100, 'y')));
    ADD_FAILURE() << "no error";
  } catch (const ServiceError& e) {
    EXPECT_EQ(e.number, 27);
  }
  // The break after the 80th character had already gone out, so the count is back at 0 and nothing
  // of the second line was accepted.
  EXPECT_EQ(Bytes(), std::string(80, 'y') + "\r\n");
  EXPECT_EQ(con.printerColumn, 0);
  // The count is that of the accepted bytes: a tab from here needs no line end first.
  PrinterText(con, "ab");
  // "ab" leaves the count at 2 and Tab 5 aims at 4, so two spaces follow. Had the refused 81st
  // character been counted, there would be just one.
  PrinterTab(con, 5);
  EXPECT_EQ(Bytes(), std::string(80, 'y') + "\r\nab  ");
  EXPECT_EQ(con.printerColumn, 4);
}

TEST_F(PrinterTest, EndPrinterPassEndsThePortsPass) {
  PrinterLine(con, "a");
  EndPrinterPass(con);
  PrinterLine(con, "b");
  EndPrinterPass(con);
  EXPECT_EQ(printer.passes, 2);
  // Positions in the byte stream: each line is one letter plus CR LF, so the passes end at 3 and
  // 6.
  EXPECT_EQ(printer.passEnds, (std::vector<size_t>{3, 6}));
}

TEST_F(PrinterTest, PassesAreNamedDroppedAndReportTheirEnd) {
  StartPrinterPass(con, "ORDERFRM.TXT");
  PrinterLine(con, "a");
  EndPrinterSheet(con);
  PrinterLine(con, "b");
  CancelPrinterPass(con);
  StartPrinterPass(con, "MANUAL.TXT");
  PrinterLine(con, "c");
  // The condition is reported when the pass ends, after its lines were accepted, so a caller has
  // to expect an error from EndPrinterPass as well.
  printer.endCondition = PrinterCondition::kNoDevice;
  try {
    EndPrinterPass(con);
    ADD_FAILURE() << "a pass the printer could not take ended quietly";
  } catch (const ServiceError& e) {
    EXPECT_EQ(e.number, err::kDeviceUnavailable);
  }
  EXPECT_EQ(printer.titles, (std::vector<std::string>{"ORDERFRM.TXT", "MANUAL.TXT"}));
  EXPECT_EQ(printer.sheetEnds, std::vector<size_t>{3});  // EndPrinterSheet sends nothing
  EXPECT_EQ(printer.cancels, std::vector<size_t>{6});
  // The first pass was cancelled after 6 bytes and still counts as an end; the second is recorded
  // at 9 although ending it raised an error.
  EXPECT_EQ(printer.passEnds, (std::vector<size_t>{6, 9}));
  printer.problem = "The print spooler does not answer.";
  EXPECT_EQ(PrinterProblem(con), "The print spooler does not answer.");
}

TEST_F(PrinterTest, TheWaitHookIsThePrintersWhileItIsSet) {
  int calls = 0;
  // The hook is asked at each look at a stalled printer, and false gives up: it says yes twice and
  // no at the third look, well before the stall of ten is over.
  SetPrinterWait(con, [&] { return ++calls < 3; });
  printer.StallAtLine(1, 10);
  EXPECT_THROW(PrinterLine(con, "x"), ServiceError);  // stopped at the third look: 24
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(printer.failures, std::vector<PrinterCondition>{PrinterCondition::kNotReady});
  // Without a hook the same kind of stall runs its four looks and fails by itself, and calls stays
  // at 3. Taking the hook out also matters because it refers to a local variable.
  SetPrinterWait(con, nullptr);
  printer.StallAtLine(1, 4);
  EXPECT_THROW(PrinterLine(con, "x"), ServiceError);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(printer.waitLooks, 3 + 4);
}

TEST_F(PrinterTest, KeyWaitingLooksWithoutTaking) {
  pc.keys.push_back({'q', 16});
  pc.keys.push_back({0, 16});  // Alt+Q
  EXPECT_TRUE(KeyWaiting(con, 'Q'));
  EXPECT_TRUE(KeyWaiting(con, 'q'));
  EXPECT_FALSE(KeyWaiting(con, 'x'));
  EXPECT_EQ(pc.keys.size(), 2u);
  // This leaves Alt+Q alone in the queue. It has the same key code as q but character 0, so only
  // the character decides, not the code.
  pc.keys.pop_front();
  EXPECT_FALSE(KeyWaiting(con, 'Q'));
}

TEST_F(PrinterTest, ACharacterBeyondTheCodePageIsNotTheKeyOfItsStandIn) {
  // A typed character whose stand-in is q (as the key decoder makes it) neither stops a print
  // nor reads as Q.
  const platform::KeyEvent beyond{'q', 0, 0x24E0};  // a circled q
  // The third field is the character really typed; the q is just its nearest form in the code page
  // and must not count as the stop key.
  pc.keys.push_back(beyond);
  EXPECT_FALSE(KeyWaiting(con, 'Q'));
  Str key = PollKey(con);
  EXPECT_FALSE(UpperCase(key) == "Q");
  // The polled key is one character long and carries a glyph number, which leads to the real
  // character in the machine's glyph table.
  ASSERT_EQ(key.size(), 1);
  const platform::ExtraGlyph* glyph = pc.glyphs.Find(key.glyphAt(0));
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->character, char32_t{0x24E0});
  EXPECT_EQ(glyph->text, "\xE2\x93\xA0");
}

TEST_F(PrinterTest, SoundsFollowInCallOrder) {
  Sound(con, 4000, 0.5);
  Sound(con, 2000, 1);
  Sound(con, 1500, 1);
  EXPECT_EQ(backend.tones,
            (std::vector<platform::ToneRecord>{{4000, 0.5}, {2000, 1.0}, {1500, 1.0}}));
}

TEST_F(PrinterTest, PrintingBetweenTwoPollsKeepsTheSecondFromWaiting) {
  // The print job polls the keyboard before every line; an idle wait there would hold up each
  // line.
  testing::LookLog log(*this);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(PollKey(con).empty());
    PrinterLine(con, "line");
  }
  EXPECT_TRUE(PollKey(con).empty());
  // Nothing happened since the last poll: this one waits for input, which a script without keys
  // never gives.
  EXPECT_THROW(PollKey(con), platform::ScriptExhausted);
  // Three polls in the loop, one after it and the one that throws make five. The fourth does not
  // wait because a line was printed since the third; the last follows a poll with nothing in
  // between, so it asks for the idle wait.
  ASSERT_EQ(log.Waits().size(), 5u);
  EXPECT_EQ(log.Waits(), (std::vector<int>{0, 0, 0, 0, platform::Pc::kIdleWait}));
}

}  // namespace
}  // namespace manual::console

namespace manual::console {
namespace {

using platform::TextEncoding;

// Counts pieces, not bytes: 80 times a two-byte character is 160 bytes but 80 columns.
std::string Repeat(const std::string& piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

// The channel counts the characters of a UTF-8 text in the columns the screen gives them.
TEST(Utf8PrinterChannelTest, ColumnRules) {
  // 78 and 79 leave two columns and one. A wide character fills the line in the first case; in the
  // second it does not fit and moves to the next line whole.
  const std::string x78(78, 'x');
  const std::string x79(79, 'x');
  const struct {
    const char* name;
    std::string text;
    std::string bytes;  // what PrinterLine sends
  } cases[] = {
      {"80 characters of two bytes fill one line", Repeat("é", 80), Repeat("é", 80) + "\r\n\r\n"},
      {"the 81st character starts the next line", Repeat("é", 81), Repeat("é", 80) + "\r\né\r\n"},
      {"three-byte characters", Repeat("—", 80) + "“", Repeat("—", 80) + "\r\n“\r\n"},
      {"a wide character in the last two columns", x78 + "漢z", x78 + "漢\r\nz\r\n"},
      {"a wide character that does not fit starts the next line", x79 + "漢z", x79 + "\r\n漢z\r\n"},
      {"a combining mark takes no column", x79 + "e\xCC\x81", x79 + "e\xCC\x81\r\n\r\n"},
      {"marks on the character that fills the line go with it", x79 + "e\xCC\x81\xCC\x88z",
       x79 + "e\xCC\x81\xCC\x88\r\nz\r\n"},
      {"a byte of no valid sequence is one column", std::string(79, '\xC3') + "(z",
       std::string(79, '\xC3') + "(\r\nz\r\n"},
      {"a hidden character is one column", x79 + "\xE2\x80\xAE" + "z",
       x79 + "\xE2\x80\xAE\r\nz\r\n"},
      {"a sequence cut off by the end of the text is bytes", "ab\xE2\x80", "ab\xE2\x80\r\n"},
      {"control characters keep their rules", x79 + "\t\x01" + "é" + "z",
       x79 + "\t\x01" + "é\r\nz\r\n"},
  };
  for (const auto& tc : cases) {
    testing::HeadlessMachine m;
    m.con.printerEncoding = TextEncoding::kUtf8;
    // A mark that follows the 80th column still belongs to that line, so the break has to come
    // after it. Bytes that form no valid sequence take a column each: 79 of them and a "(" fill
    // the line.
    PrinterLine(m.con, Str(tc.text));
    EXPECT_EQ(m.printer.bytes, tc.bytes) << tc.name;
    EXPECT_EQ(m.con.printerColumn, 0) << tc.name;
  }
}

TEST(Utf8PrinterChannelTest, CodePage437TextIsCountedInBytes) {
  testing::HeadlessMachine m;
  StartPrinterPass(m.con, "MANUAL.TXT");
  // A pass started without an encoding counts bytes, so 41 characters of two bytes are 82 columns:
  // 40 characters fill the first line and one is left.
  PrinterLine(m.con, Str(Repeat("é", 41)));
  EXPECT_EQ(m.printer.bytes, Repeat("é", 40) + "\r\né\r\n");
  EXPECT_EQ(m.printer.PassTextEncoding(), TextEncoding::kCp437);
  StartPrinterPass(m.con, "MANUAL.TXT", TextEncoding::kUtf8);
  EXPECT_EQ(m.printer.PassTextEncoding(), TextEncoding::kUtf8);
  // Starting a pass sets the encoding on the printer and on the console, which counts the columns
  // by it.
  EXPECT_EQ(m.con.printerEncoding, TextEncoding::kUtf8);
}

TEST(Utf8PrinterChannelTest, PrintedLinesSentOneByOneGiveTheBytesOfTheWholeLine) {
  const std::string texts[] = {
      Repeat("é", 200),
      std::string(79, 'x') + Repeat("漢", 60),
      std::string(78, 'x') + Repeat("漢", 60),
      Repeat("ab漢", 50) + "\n" + Repeat("c漢", 60),
      std::string(79, 'x') + "e\xCC\x81\xCC\x88" + Repeat("—", 90),
      std::string(70, 'x') + "\n" + Repeat("漢", 10),  // a wide character after a lone LF
      "Caf\xC3(" + Repeat("\xE2\x80\xAE", 100),
  };
  // These texts reach the parts that end short: after 79 letters no wide character fits, so that
  // line stops there and the 60 wide ones go out as 40 and 20. After 70 letters and a lone LF the
  // count is still 70, so five wide characters fit before the break.
  for (const std::string& text : texts) ExpectSentByPrintedLines(text, TextEncoding::kUtf8);
}

}  // namespace
}  // namespace manual::console
