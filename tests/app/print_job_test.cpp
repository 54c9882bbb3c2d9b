#include "app/print_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/looks.h"
#include "support/session.h"

namespace manual::app {
namespace {

namespace key = platform::key;

using platform::PrinterCondition;
using testing::CrLfLines;
using testing::Session;
using testing::TempDir;

// --- the expected printer output, built from the page layout

const std::string kBlank = "\r\n";

std::string Blanks(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kBlank;
  return s;
}

// The page-number block: a blank line, the number from column 38, six blank lines.
std::string Block(const std::string& label) {
  return kBlank + std::string(37, ' ') + "(" + label + ")\r\n" + Blanks(6);
}

const std::string kStatusLine =
    " (v 1.00) QUIBBLEDOR    -- PUSH   'Q'  TO EXIT PRINT --   PRINTING DOCUMENT     ";

class PrintJobTest : public ::testing::Test {
 protected:
  PrintJobTest() {
    // The print menu leaves the colours at 15 on 1 and its text on the screen.
    console::SetColor(s.program.con, 15, 1);
    console::ClearScreen(s.program.con);
    console::Locate(s.program.con, 8, 10);
    console::PrintLine(s.program.con, "MENU");
  }

  void Print(const std::string& name = "ORDERFRM.TXT") { PrintDocument(s.program, Str(name)); }
  const std::string& Bytes() const { return s.printer.bytes; }
  bool ChannelOpen() const { return s.program.con.channels[1].open; }
  std::vector<platform::ToneRecord> Tones() const { return s.backend.tones; }

  using Str = console::Str;
  TempDir dir;
  Session s;
};

TEST_F(PrintJobTest, EmptyFilePrintsFourBlankLines) {
  dir.Write("ORDERFRM.TXT", "");
  Print();
  EXPECT_EQ(Bytes(), Blanks(4));
  EXPECT_EQ(s.printer.passes, 1);
  EXPECT_FALSE(ChannelOpen());
  EXPECT_TRUE(Tones().empty());
}

TEST_F(PrintJobTest, PageLayouts) {
  const struct {
    int lines;
    std::string expected;
  } cases[] = {
      {1, Blanks(4) + CrLfLines(1, 1)},
      {58, Blanks(4) + CrLfLines(1, 58)},
      {59, Blanks(4) + CrLfLines(1, 58) + Block("01") + CrLfLines(59, 59)},
      {116, Blanks(4) + CrLfLines(1, 58) + Block("01") + CrLfLines(59, 116)},
      {117, Blanks(4) + CrLfLines(1, 58) + Block("01") + CrLfLines(59, 116) + Block("02") +
                CrLfLines(117, 117)},
  };
  for (const auto& tc : cases) {
    Session t;
    dir.Write("ORDERFRM.TXT", CrLfLines(tc.lines));
    PrintDocument(t.program, Str("ORDERFRM.TXT"));
    EXPECT_EQ(t.printer.bytes, tc.expected) << tc.lines << " lines";
    EXPECT_EQ(t.printer.passes, 1);
  }
}

TEST_F(PrintJobTest, EveryPassIsNamedAfterThePrintedFile) {
  for (const char* name : {"ORDERFRM.TXT", "MANUAL.TXT"}) {
    Session t;
    dir.Write(name, CrLfLines(3));
    t.printer.FailAtLine(2, PrinterCondition::kOutOfPaper);
    t.backend.WaitIdle();
    t.backend.Key(' ');
    PrintDocument(t.program, Str(name));
    EXPECT_EQ(t.printer.titles, (std::vector<std::string>{name, name}));
    EXPECT_TRUE(t.printer.cancels.size() == 1 && t.printer.passes == 2) << name;
  }
}

TEST_F(PrintJobTest, EachPageEndsItsSheetTwoLinesAfterItsNumber) {
  dir.Write("ORDERFRM.TXT", CrLfLines(117));
  Print();
  // Sheet 1: 4 blank lines, lines 1 to 58, a blank line, (01), 2 blank lines: 66 lines. The other
  // four blank lines of the block open sheet 2.
  std::string sheet1 =
      Blanks(4) + CrLfLines(1, 58) + kBlank + std::string(37, ' ') + "(01)\r\n" + Blanks(2);
  std::string sheet2 =
      Blanks(4) + CrLfLines(59, 116) + kBlank + std::string(37, ' ') + "(02)\r\n" + Blanks(2);
  EXPECT_EQ(s.printer.sheetEnds,
            (std::vector<size_t>{sheet1.size(), sheet1.size() + sheet2.size()}));
  EXPECT_EQ(Bytes(), sheet1 + sheet2 + Blanks(4) + CrLfLines(117, 117));
  EXPECT_TRUE(s.printer.cancels.empty());
}

TEST_F(PrintJobTest, NinthBlockReads09AndTenthReads10) {
  // Ten full pages and one line more: blocks (01) to (10), the last page without a number.
  dir.Write("ORDERFRM.TXT", CrLfLines(581));
  Print();
  std::string expected = Blanks(4);
  const char* labels[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"};
  for (int page = 0; page < 10; ++page)
    expected += CrLfLines(page * 58 + 1, page * 58 + 58) + Block(labels[page]);
  expected += CrLfLines(581, 581);
  EXPECT_EQ(Bytes(), expected);
  EXPECT_EQ(Bytes().find("(11)"), std::string::npos);
}

TEST_F(PrintJobTest, LinesAreSentAsReadWithoutCleaning) {
  // TABs and other control characters stay; a Ctrl-Z ends the file.
  dir.Write("ORDERFRM.TXT", std::string("a\tb\r\n\x01x\r\nend\x1a"
                                        "after\r\n"));
  Print();
  EXPECT_EQ(Bytes(), Blanks(4) + "a\tb\r\n\x01x\r\nend\r\n");
}

TEST_F(PrintJobTest, PagesAreCountedInPrintedLines) {
  const std::string x80(80, 'x');
  const std::string y120(120, 'y');
  const std::string z250(250, 'z');
  const std::string tabs = std::string(79, 'a') + "\t\tbc";  // TABs are not counted: b is 80th
  const struct {
    const char* what;
    std::string file;
    std::string expected;
  } cases[] = {
      {"an 80-column line takes its line and an empty one",
       x80 + "\r\n" + y120 + "\r\n" + CrLfLines(55),
       Blanks(4) + x80 + "\r\n\r\n" + std::string(80, 'y') + "\r\n" + std::string(40, 'y') +
           "\r\n" + CrLfLines(1, 54) + Block("01") + CrLfLines(55, 55)},
      {"a continuation that would start a page goes after the block",
       CrLfLines(57) + y120 + "\r\nafter\r\n",
       Blanks(4) + CrLfLines(1, 57) + std::string(80, 'y') + "\r\n" + Block("01") +
           std::string(40, 'y') + "\r\nafter\r\n"},
      {"the empty line after 80 columns is a continuation too",
       CrLfLines(57) + x80 + "\r\nafter\r\n",
       Blanks(4) + CrLfLines(1, 57) + x80 + "\r\n" + Block("01") + "\r\nafter\r\n"},
      {"a line over four printed lines, split by the block", CrLfLines(56) + z250 + "\r\n",
       Blanks(4) + CrLfLines(1, 56) + std::string(80, 'z') + "\r\n" + std::string(80, 'z') +
           "\r\n" + Block("01") + std::string(80, 'z') + "\r\n" + std::string(10, 'z') + "\r\n"},
      {"the break falls where the channel makes it, TABs not counted",
       CrLfLines(57) + tabs + "\r\n",
       Blanks(4) + CrLfLines(1, 57) + std::string(79, 'a') + "\t\tb\r\n" + Block("01") + "c\r\n"},
      {"a LF inside a line moves the paper on a line", CrLfLines(57) + "ab\ncd\r\n",
       Blanks(4) + CrLfLines(1, 57) + "ab\n" + Block("01") + "cd\r\n"},
      {"a long last line: no block after it", CrLfLines(56) + y120 + "\r\n",
       Blanks(4) + CrLfLines(1, 56) + std::string(80, 'y') + "\r\n" + std::string(40, 'y') +
           "\r\n"},
  };
  for (const auto& tc : cases) {
    Session t;
    dir.Write("ORDERFRM.TXT", tc.file);
    PrintDocument(t.program, Str("ORDERFRM.TXT"));
    EXPECT_EQ(t.printer.bytes, tc.expected) << tc.what;
  }
}

// The printout cut into the printed lines the paper shows: every LF moves the paper on a line.
std::vector<std::string> PaperLines(const std::string& bytes, size_t from, size_t to) {
  std::vector<std::string> lines(1);
  for (size_t i = from; i < to; ++i) {
    if (bytes[i] == '\n')
      lines.emplace_back();
    else if (bytes[i] != '\r')
      lines.back().push_back(bytes[i]);
  }
  lines.pop_back();  // what follows the last LF (nothing, on a whole sheet)
  return lines;
}

TEST_F(PrintJobTest, EverySheetHoldsExactlyItsPageWhateverTheLineLengths) {
  // Lines from empty to 250 columns, TABs and control characters in some of them.
  std::string file;
  std::string text;  // the document's characters, without line ends
  for (int i = 1; i <= 400; ++i) {
    std::string line = "L" + std::to_string(i) + " ";
    line += std::string((i * 37) % 251, static_cast<char>('a' + i % 26));
    if (i % 7 == 0) line += "\t\x01 x\tend";
    file += line + "\r\n";
    text += line;
  }
  dir.Write("ORDERFRM.TXT", file);
  Print();
  const std::string& bytes = Bytes();
  ASSERT_GE(s.printer.sheetEnds.size(), 8u);
  size_t start = 0;
  for (size_t sheet = 0; sheet < s.printer.sheetEnds.size(); ++sheet) {
    SCOPED_TRACE("sheet " + std::to_string(sheet + 1));
    std::vector<std::string> lines = PaperLines(bytes, start, s.printer.sheetEnds[sheet]);
    ASSERT_EQ(lines.size(), 66u);
    for (int l = 0; l < 4; ++l) EXPECT_EQ(lines[l], "");
    // No printed line holds more than 80 characters the channel counts (TAB and \x01 are not).
    for (int l = 4; l < 62; ++l)
      EXPECT_LE(std::count_if(lines[l].begin(), lines[l].end(),
                              [](char ch) { return static_cast<uint8_t>(ch) >= 32; }),
                80);
    EXPECT_EQ(lines[62], "");
    EXPECT_EQ(lines[63], std::string(37, ' ') + "(" +
                             std::string(PageLabel(static_cast<int>(sheet) + 1).view()) + ")");
    EXPECT_EQ(lines[64] + lines[65], "");
    start = s.printer.sheetEnds[sheet];
  }
  // The last sheet: at most 58 document lines and no number.
  std::vector<std::string> last = PaperLines(bytes, start, bytes.size());
  EXPECT_LE(last.size(), 4u + 58u);
  EXPECT_EQ(bytes.find('(', start), std::string::npos);
  // Nothing of the document was lost or repeated.
  std::string printed;
  start = 0;
  for (size_t sheet = 0; sheet <= s.printer.sheetEnds.size(); ++sheet) {
    size_t end = sheet < s.printer.sheetEnds.size() ? s.printer.sheetEnds[sheet] : bytes.size();
    std::vector<std::string> lines = PaperLines(bytes, start, end);
    for (size_t l = 4; l < lines.size() && l < 62; ++l) printed += lines[l];
    start = end;
  }
  EXPECT_EQ(printed, text);
}

TEST_F(PrintJobTest, PageLabels) {
  const struct {
    int page;
    const char* label;
  } cases[] = {{1, "01"}, {9, "09"}, {10, "10"}, {99, "99"}, {100, "100"}, {201, "201"}};
  for (const auto& tc : cases) EXPECT_EQ(PageLabel(tc.page), tc.label) << tc.page;
}

TEST_F(PrintJobTest, FilesLongerThanTheFirstTableArePrintedWhole) {
  dir.Write("ORDERFRM.TXT", CrLfLines(1000));
  Print();
  std::string expected = Blanks(4);
  for (int i = 1; i <= 1000; ++i) {
    if (i > 1 && (i - 1) % 58 == 0) {
      int page = (i - 1) / 58;
      expected += Block(page < 10 ? "0" + std::to_string(page) : std::to_string(page));
    }
    expected += "Line " + std::to_string(i) + "\r\n";
  }
  EXPECT_EQ(Bytes(), expected);
}

TEST_F(PrintJobTest, QuitKeyStopsBeforeTheNextLine) {
  const struct {
    std::string keys;  // one key for each line, polled before it
    int printed;
  } cases[] = {{"Q", 0}, {"q", 0}, {"abQ", 2}, {"x1 q", 3}};
  for (const auto& tc : cases) {
    Session t;
    dir.Write("ORDERFRM.TXT", CrLfLines(10));
    t.backend.Text(tc.keys);
    PrintDocument(t.program, Str("ORDERFRM.TXT"));
    EXPECT_EQ(t.printer.bytes, Blanks(4) + CrLfLines(1, tc.printed)) << tc.keys;
    EXPECT_EQ(t.printer.passes, 1) << tc.keys;
    // Stopping the print drops the pass: the printer prints nothing more of it.
    EXPECT_EQ(t.printer.cancels, std::vector<size_t>{t.printer.bytes.size()});
    EXPECT_TRUE(t.backend.ScriptDone()) << tc.keys;
    EXPECT_FALSE(t.program.con.channels[1].open);
  }
}

TEST_F(PrintJobTest, OtherKeysAreReadAndDropped) {
  dir.Write("ORDERFRM.TXT", CrLfLines(5));
  s.backend.Text("a");
  s.backend.Key(key::kPageDown);  // NUL and "Q"
  s.backend.Key(27);
  s.backend.Key(0, 16);  // Alt+Q
  Print();
  EXPECT_EQ(Bytes(), Blanks(4) + CrLfLines(1, 5));
  EXPECT_TRUE(s.backend.ScriptDone());
}

TEST_F(PrintJobTest, StatusLineFillsRow25WithoutScrolling) {
  dir.Write("ORDERFRM.TXT", CrLfLines(3));
  testing::LookLog log(s);
  Print();
  ASSERT_EQ(kStatusLine.size(), 80u);
  ASSERT_FALSE(log.looks().empty());
  // Already shown when the first line is printed.
  EXPECT_EQ(log.looks().front().Row(25), kStatusLine);
  EXPECT_EQ(s.Row(25), kStatusLine);
  for (int c = 1; c <= 80; ++c) ASSERT_EQ(s.Attr(25, c), 0x1F) << c;
  EXPECT_EQ(s.Row(8, 10, 13), "MENU");  // rows 1 to 24 keep the menu
  EXPECT_EQ(s.Row(24), std::string(80, ' '));
}

// --- paper and printer faults

// The screen as the job first waits for a key.
struct PaperScreen : testing::LookLog {
  using LookLog::LookLog;
  bool taken() const { return FirstWait() != nullptr; }
  // rows()[0] is row 1; none when the job never waited.
  std::vector<std::string> rows() const {
    std::vector<std::string> rows;
    if (taken())
      for (int r = 1; r <= 25; ++r) rows.push_back(FirstWait()->Row(r));
    return rows;
  }
};

std::vector<std::string> RowsOf(const platform::CellArray& cells) {
  std::vector<std::string> rows;
  for (int r = 0; r < 25; ++r) {
    std::string row;
    for (int c = 0; c < 80; ++c) row.push_back(static_cast<char>(cells[r * 80 + c] & 0xFF));
    rows.push_back(row);
  }
  return rows;
}

TEST_F(PrintJobTest, PaperRunsOutAtLine150) {
  dir.Write("ORDERFRM.TXT", CrLfLines(200));
  // Line 150 is printed line 170: 4 blank lines, 149 document lines and two blocks of 8 lines.
  s.printer.FailAtLine(170, PrinterCondition::kOutOfPaper);
  PaperScreen screen(s);
  s.backend.WaitIdle();
  s.backend.Key('x');
  Print();

  std::string firstPass = Blanks(4) + CrLfLines(1, 58) + Block("01") + CrLfLines(59, 116) +
                          Block("02") + CrLfLines(117, 149);
  // Nothing of the cut pass was printed: the one copy that comes out is numbered from (01), its
  // blocks where the sheets of that copy end.
  std::string secondPass = Blanks(4) + CrLfLines(1, 58) + Block("01") + CrLfLines(59, 116) +
                           Block("02") + CrLfLines(117, 174) + Block("03") + CrLfLines(175, 200);
  EXPECT_EQ(Bytes(), firstPass + secondPass);
  std::vector<size_t> sheetsOfCopy;
  for (size_t end : s.printer.sheetEnds)
    if (end > firstPass.size()) sheetsOfCopy.push_back(end - firstPass.size());
  EXPECT_EQ(sheetsOfCopy.size(), 3u);
  for (size_t k = 0; k < sheetsOfCopy.size(); ++k)
    EXPECT_EQ(PaperLines(secondPass, 0, sheetsOfCopy[k]).size(), 66 * (k + 1)) << k;
  EXPECT_EQ(s.printer.passEnds, (std::vector<size_t>{firstPass.size(), Bytes().size()}));
  // The pass the paper cut off was dropped before the paper screen: one whole copy comes out.
  EXPECT_EQ(s.printer.cancels, std::vector<size_t>{firstPass.size()});
  ASSERT_TRUE(screen.taken());
  EXPECT_EQ(screen.FirstWait()->printerCancels, 1u);
  EXPECT_EQ(Tones(), (std::vector<platform::ToneRecord>{{4000, 0.5}, {2000, 1.0}}));
  // Both tones sound with the message on the screen.
  ASSERT_EQ(s.backend.screensAtTones.size(), 2u);
  for (const auto& cells : s.backend.screensAtTones)
    EXPECT_EQ(RowsOf(cells)[4].substr(16, 45), "THE PRINTER IS OUT OF PAPER OR YOU TURNED IT ");

  EXPECT_EQ(screen.rows()[4], std::string(16, ' ') +
                                  "THE PRINTER IS OUT OF PAPER OR YOU TURNED IT " +
                                  std::string(19, ' '));
  EXPECT_EQ(screen.rows()[5], std::string(16, ' ') +
                                  "OFF! -- ADJUST THE PROBLEM THEN HIT A KEY    " +
                                  std::string(19, ' '));
  EXPECT_EQ(screen.rows()[7], std::string(80, ' '));  // the menu is gone
  EXPECT_EQ(screen.rows()[24], kStatusLine);
  EXPECT_EQ(screen.FirstWait()->Attr(5, 17), 0x1F);
  // The message stays while the document is printed again.
  EXPECT_EQ(s.Row(5, 17, 61), "THE PRINTER IS OUT OF PAPER OR YOU TURNED IT ");
  EXPECT_EQ(s.Row(25), kStatusLine);
  EXPECT_FALSE(ChannelOpen());
}

TEST_F(PrintJobTest, FaultIsHandledLikePaperAndEveryRepeatRestarts) {
  for (PrinterCondition condition : {PrinterCondition::kOutOfPaper, PrinterCondition::kFault}) {
    Session t;
    dir.Write("ORDERFRM.TXT", CrLfLines(3));
    // The printer refuses the first blank line of the job, then the third line of the first
    // restart.
    t.printer.FailAtLine(1, condition);
    t.printer.FailAtLine(7, condition);
    for (int i = 0; i < 2; ++i) {
      t.backend.Key('a');  // waiting before the paper screen: discarded
      t.backend.WaitIdle();
      t.backend.Key(' ');
    }
    PrintDocument(t.program, Str("ORDERFRM.TXT"));
    std::string printed = Blanks(4) + CrLfLines(1, 2) + Blanks(4) + CrLfLines(1, 3);
    EXPECT_EQ(t.printer.bytes, printed);
    EXPECT_EQ(t.printer.passes, 3);
    EXPECT_EQ(t.backend.tones.size(), 4u);
    EXPECT_TRUE(t.backend.ScriptDone());
    EXPECT_EQ(t.printer.PendingFailures(), 0u);
  }
}

TEST_F(PrintJobTest, QOnThePaperScreenEndsThePrintAndOtherKeysRestart) {
  const struct {
    platform::KeyEvent key;
    bool restarts;
  } cases[] = {
      {{'Q', 0}, false}, {{'q', 0}, false},   {{' ', 0}, true},
      {{'x', 0}, true},  {key::kEnter, true}, {{0, 16}, true},  // Alt+Q is not Q
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE("key " + std::to_string(tc.key.ch) + "/" + std::to_string(tc.key.scan));
    Session t;
    console::SetColor(t.program.con, 15, 1);
    dir.Write("ORDERFRM.TXT", CrLfLines(70));
    t.printer.FailAtLine(30, PrinterCondition::kOutOfPaper);
    t.backend.WaitIdle();
    t.backend.Key(tc.key);
    PrintDocument(t.program, Str("ORDERFRM.TXT"));
    std::string cut = Blanks(4) + CrLfLines(1, 25);
    std::string copy = Blanks(4) + CrLfLines(1, 58) + Block("01") + CrLfLines(59, 70);
    EXPECT_EQ(t.printer.bytes, tc.restarts ? cut + copy : cut);
    // The cut pass is cancelled at once; after Q nothing more is sent or started.
    EXPECT_EQ(t.printer.cancels, std::vector<size_t>{cut.size()});
    EXPECT_EQ(t.printer.titles.size(), tc.restarts ? 2u : 1u);
    EXPECT_EQ(t.printer.passEnds.size(), tc.restarts ? 2u : 1u);
    EXPECT_EQ(t.backend.tones, (std::vector<platform::ToneRecord>{{4000, 0.5}, {2000, 1.0}}));
    EXPECT_TRUE(t.backend.ScriptDone());
    EXPECT_FALSE(t.program.con.channels[1].open);
  }
}

TEST_F(PrintJobTest, PaperScreenDiscardsKeysTypedBeforeIt) {
  dir.Write("ORDERFRM.TXT", CrLfLines(3));
  s.printer.FailAtLine(1, PrinterCondition::kOutOfPaper);
  // The first poll of the job's first line would take "Q": but the paper screen comes first and
  // throws it away, so the whole document is printed after the fresh key.
  s.backend.Text("Q");
  s.backend.WaitIdle();
  s.backend.Key('k');
  Print();
  EXPECT_EQ(Bytes(), Blanks(4) + CrLfLines(1, 3));
}

// The screen of a job that printed nothing: rows 10 to 14 from column 12.
struct NotPrintedScreen {
  std::string first, reason, outcome;
};

void ExpectNotPrintedScreen(const std::vector<std::string>& rows, const NotPrintedScreen& want) {
  auto at12 = [](const std::string& text) {
    return std::string(11, ' ') + text + std::string(69 - text.size(), ' ');
  };
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[9], at12(want.first));
  EXPECT_EQ(rows[10], at12(want.reason));
  EXPECT_EQ(rows[11], at12(want.outcome));
  EXPECT_EQ(rows[12], std::string(80, ' '));
  EXPECT_EQ(rows[13], at12("             PRESS ANY KEY TO CONTINUE             "));
  EXPECT_EQ(rows[7], std::string(80, ' '));  // the menu is gone
  EXPECT_EQ(rows[24], kStatusLine);
}

TEST_F(PrintJobTest, PrinterErrorsSayWhyNothingWasPrinted) {
  const struct {
    PrinterCondition condition;
    int line;  // printed line that fails
    const char* problem;
    NotPrintedScreen screen;
  } cases[] = {
      {PrinterCondition::kNotReady,
       7,
       "The print spooler does not answer.",
       {"Sorry, the printer is not ready.", "The print spooler does not answer.",
        "Nothing was printed."}},
      {PrinterCondition::kNoDevice,
       1,
       "The print spooler is not running.",
       {"Sorry, no printer is available.", "The print spooler is not running.",
        "Nothing was printed."}},
      {PrinterCondition::kOtherFailure,
       3,
       "",
       {"Sorry, the printer could not print ORDERFRM.TXT.", "", "Nothing was printed."}},
      {PrinterCondition::kNotReady,
       1,
       "The printer with-a-name-much-longer-than-the-row-has-room-for-in-the-message-screen",
       {"Sorry, the printer is not ready.",
        // cut to the 69 columns from column 12 to the end of the row
        "The printer with-a-name-much-longer-than-the-row-has-room-for-in-the-",
        "Nothing was printed."}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.screen.first + " " + tc.problem);
    Session t;
    console::SetColor(t.program.con, 15, 1);
    console::ClearScreen(t.program.con);
    console::Locate(t.program.con, 8, 10);
    console::PrintText(t.program.con, "MENU");
    dir.Write("ORDERFRM.TXT", CrLfLines(10));
    t.printer.FailAtLine(tc.line, tc.condition);
    t.printer.problem = tc.problem;
    PaperScreen screen(t);
    t.backend.WaitIdle();
    t.backend.Key(key::kF1);  // any key, F1 too
    PrintDocument(t.program, Str("ORDERFRM.TXT"));

    ASSERT_TRUE(screen.taken());
    ExpectNotPrintedScreen(screen.rows(), tc.screen);
    EXPECT_EQ(t.Attr(10, 12), 0x1F);
    // One tone, once the message is on the screen.
    EXPECT_EQ(t.backend.tones, (std::vector<platform::ToneRecord>{{1500, 1.0}}));
    ASSERT_EQ(t.backend.screensAtTones.size(), 1u);
    ExpectNotPrintedScreen(RowsOf(t.backend.screensAtTones[0]), tc.screen);
    // The broken pass was dropped, and the job ended after the key.
    std::string sent = Blanks(std::min(tc.line - 1, 4)) + CrLfLines(1, std::max(tc.line - 5, 0));
    EXPECT_EQ(t.printer.bytes, sent);
    EXPECT_EQ(t.printer.cancels, std::vector<size_t>{sent.size()});
    EXPECT_EQ(t.printer.passes, 1);
    EXPECT_TRUE(t.backend.ScriptDone());
    EXPECT_FALSE(t.program.con.channels[1].open);
  }
}

TEST_F(PrintJobTest, KeysTypedBeforeTheMessageDoNotEndIt) {
  dir.Write("ORDERFRM.TXT", CrLfLines(3));
  s.printer.FailAtLine(1, PrinterCondition::kNoDevice);
  s.backend.Text("xy");  // waiting when the message appears: dropped
  PaperScreen screen(s);
  s.backend.WaitIdle();
  s.backend.Key(' ');
  Print();
  ASSERT_TRUE(screen.taken());
  EXPECT_EQ(screen.rows()[9].substr(11, 31), "Sorry, no printer is available.");
  EXPECT_TRUE(s.backend.ScriptDone());
  EXPECT_EQ(Bytes(), "");
}

TEST_F(PrintJobTest, APassThatCannotBeHandedOnIsReported) {
  dir.Write("ORDERFRM.TXT", CrLfLines(3));
  s.printer.endCondition = PrinterCondition::kNotReady;
  s.printer.problem = "The print spooler does not answer.";
  PaperScreen screen(s);
  s.backend.WaitIdle();
  s.backend.Key(' ');
  Print();
  ASSERT_TRUE(screen.taken());
  ExpectNotPrintedScreen(screen.rows(),
                         {"Sorry, the printer is not ready.", "The print spooler does not answer.",
                          "Nothing was printed."});
  EXPECT_EQ(Bytes(), Blanks(4) + CrLfLines(1, 3));
  EXPECT_EQ(s.printer.passes, 1);
  EXPECT_TRUE(s.printer.cancels.empty());  // the printer gave it up itself
}

// --- waiting for the printer

TEST_F(PrintJobTest, WhileThePrinterKeepsTheJobWaitingTheScreenStaysAliveAndQStopsIt) {
  const struct {
    std::string keys;  // typed while the printer waits
    bool quiet;        // the job ends without a message
  } cases[] = {{"Q", true}, {"q", true}, {"abQ", true}, {"ab", false}, {"", false}};
  for (const auto& tc : cases) {
    SCOPED_TRACE("keys [" + tc.keys + "]");
    Session t;
    console::SetColor(t.program.con, 15, 1);
    dir.Write("ORDERFRM.TXT", CrLfLines(10));
    t.printer.StallAtLine(7, 100);  // document line 3
    t.printer.problem = "The print spooler does not answer.";
    // Lines 1 to 3 are polled for first; the keys come while the printer waits.
    t.backend.Key(key::kUp);
    t.backend.Key(key::kDown);
    t.backend.Key(key::kLeft);
    testing::LookLog log(t);
    t.backend.Text(tc.keys);
    if (!tc.quiet) {
      t.backend.WaitIdle();
      t.backend.Key(' ');
    }
    PrintDocument(t.program, Str("ORDERFRM.TXT"));
    // Every look of the printer showed the screen and took a typed key; a Q ended the wait at
    // once.
    int looks = t.printer.waitLooks;
    EXPECT_EQ(looks, tc.quiet ? static_cast<int>(tc.keys.size()) : 100);
    // The looks after the last one made before the stalled line.
    auto lastBefore = std::find_if(log.looks().rbegin(), log.looks().rend(),
                                   [](const auto& look) { return look.printerLines < 6; });
    EXPECT_GE(lastBefore - log.looks().rbegin(), looks);
    EXPECT_EQ(t.printer.bytes, Blanks(4) + CrLfLines(1, 2));
    EXPECT_EQ(t.printer.cancels.size(), 1u);
    EXPECT_TRUE(t.backend.ScriptDone());
    if (tc.quiet) {
      EXPECT_TRUE(t.backend.tones.empty());
      EXPECT_EQ(t.Row(10), std::string(80, ' '));
    } else {
      EXPECT_EQ(t.Row(10, 12, 43), "Sorry, the printer is not ready.");
      EXPECT_EQ(t.backend.tones.size(), 1u);
    }
  }
}

TEST_F(PrintJobTest, OnlyWhileAJobRunsDoesThePrinterCallBack) {
  dir.Write("ORDERFRM.TXT", CrLfLines(3));
  Print();
  // The job's hook is gone: a stall now waits without calling it.
  int pumps = s.backend.pumps;
  s.printer.StallAtLine(1, 5);
  s.printer.Send("x\r\n");
  EXPECT_EQ(s.printer.waitLooks, 5);
  EXPECT_EQ(s.backend.pumps, pumps);
}

// --- the missing file and other errors

TEST_F(PrintJobTest, MissingFileScreenNamesTheFile) {
  const struct {
    const char* name;
    std::string first;
  } cases[] = {
      {"ORDERFRM.TXT", "Sorry, I can't find the file ORDERFRM.TXT. This file "},
      {"MANUAL.TXT", "Sorry, I can't find the file MANUAL.TXT. This file "},
  };
  for (const auto& tc : cases) {
    Session t;
    console::SetColor(t.program.con, 15, 1);
    PaperScreen screen(t);
    t.backend.WaitIdle();
    t.backend.Key(key::kUp);  // any key, an extended one too
    PrintDocument(t.program, Str(tc.name));
    ASSERT_TRUE(screen.taken());
    const std::string row10 = screen.rows()[9];
    EXPECT_EQ(row10, std::string(11, ' ') + tc.first + std::string(69 - tc.first.size(), ' '));
    EXPECT_EQ(screen.rows()[10].substr(11, 51),
              "must be available in this directory.  Please copy  ");
    EXPECT_EQ(screen.rows()[11].substr(11, 51),
              "this file to this directory and reattempt.         ");
    EXPECT_EQ(screen.rows()[12], std::string(80, ' '));
    EXPECT_EQ(screen.rows()[13].substr(11, 51),
              "             PRESS ANY KEY TO CONTINUE             ");
    EXPECT_EQ(screen.rows()[24], kStatusLine);
    EXPECT_EQ(t.Attr(14, 12), 0x1F);
    EXPECT_EQ(t.backend.tones, (std::vector<platform::ToneRecord>{{1500, 1.0}}));
    EXPECT_EQ(t.printer.bytes, "");
    EXPECT_EQ(t.printer.passes, 0);
    EXPECT_TRUE(t.backend.ScriptDone());
  }
  EXPECT_EQ(std::string("Sorry, I can't find the file ORDERFRM.TXT. This file ").size(), 53u);
}

TEST_F(PrintJobTest, KeyTypedBeforeTheMissingFileScreenEndsItsWait) {
  s.backend.Key('z');
  Print();
  EXPECT_TRUE(s.backend.ScriptDone());
  EXPECT_EQ(s.Row(14, 12, 62), "             PRESS ANY KEY TO CONTINUE             ");
}

TEST_F(PrintJobTest, FileNameMatchesWithoutRegardToCase) {
  dir.Write("orderfrm.txt", CrLfLines(2));
  Print();
  EXPECT_EQ(Bytes(), Blanks(4) + CrLfLines(1, 2));
}

TEST_F(PrintJobTest, AFileTooLargeForTheStringSpaceIsReportedAndClosed) {
  const struct {
    const char* what;
    int64_t space;
    std::string file;
  } cases[] = {
      {"many lines", 16 * 1024, CrLfLines(2000, std::string(40, 'w'))},
      // The table itself takes room: an endless run of empty lines cannot grow it without limit.
      {"many empty lines", 64 * 1024, std::string(200000, '\r')},
      {"a line longer than a string", 1024 * 1024, std::string(40000, 'x') + "\r\n"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    Session t(tc.space);
    console::SetColor(t.program.con, 15, 1);
    dir.Write("ORDERFRM.TXT", tc.file);
    PaperScreen screen(t);
    t.backend.WaitIdle();
    t.backend.Key('k');
    PrintDocument(t.program, Str("ORDERFRM.TXT"));
    ASSERT_TRUE(screen.taken());
    ExpectNotPrintedScreen(screen.rows(), {"Sorry, the file ORDERFRM.TXT is too large to print.",
                                           "", "Nothing was printed."});
    EXPECT_EQ(t.backend.tones, (std::vector<platform::ToneRecord>{{1500, 1.0}}));
    EXPECT_EQ(t.printer.bytes, "");
    EXPECT_EQ(t.printer.passes, 0);
    EXPECT_FALSE(t.program.con.channels[1].open);
    // The job gave back what it held.
    EXPECT_EQ(t.program.con.space.Used(), 0);
  }
}

TEST_F(PrintJobTest, ErrorInsideTheHandlerLeavesThroughTheCaller) {
  // Room for the status line and the table, but not for the missing-file message.
  Str name("ORDERFRM.TXT");
  console::StringSpace& space = s.program.con.space;
  space.SetSize(space.Used() + 80 + 4 * 701 + 16);
  try {
    PrintDocument(s.program, name);
    ADD_FAILURE() << "the job ended on its own";
  } catch (const console::ServiceError& e) {
    EXPECT_EQ(e.number, console::err::kOutOfStringSpace);
  }
  EXPECT_EQ(Tones(), (std::vector<platform::ToneRecord>{{1500, 1.0}}));  // the handler ran
  EXPECT_FALSE(ChannelOpen());
}

TEST_F(PrintJobTest, JobGivesBackItsStringSpace) {
  dir.Write("ORDERFRM.TXT", CrLfLines(100));
  int64_t before = s.program.con.space.Used();
  Print();
  EXPECT_EQ(s.program.con.space.Used(), before);
}

}  // namespace
}  // namespace manual::app

namespace manual::app {
namespace {

using platform::TextEncoding;

std::string Times(const std::string& piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

TEST_F(PrintJobTest, AUtf8FileIsCutAndCountedInCharacters) {
  const std::string e120 = Times("é", 120);
  const std::string x79(79, 'x');
  const struct {
    const char* what;
    std::string file;
    TextEncoding encoding;
    std::string expected;
  } cases[] = {
      {"120 accented letters: 80 on the first printed line", e120 + "\r\n", TextEncoding::kUtf8,
       Blanks(4) + Times("é", 80) + "\r\n" + Times("é", 40) + "\r\n"},
      {"a wide character that does not fit starts the next printed line", x79 + "漢字\r\nend\r\n",
       TextEncoding::kUtf8, Blanks(4) + x79 + "\r\n漢字\r\nend\r\n"},
      {"the page block comes between printed lines of characters", CrLfLines(57) + e120 + "\r\n",
       TextEncoding::kUtf8,
       Blanks(4) + CrLfLines(1, 57) + Times("é", 80) + "\r\n" + Block("01") + Times("é", 40) +
           "\r\n"},
      {"the byte-order mark goes to the printer and takes no column",
       "\xEF\xBB\xBF" + std::string(80, 'x') + "\r\n", TextEncoding::kUtf8,
       Blanks(4) + "\xEF\xBB\xBF" + std::string(80, 'x') + "\r\n\r\n"},
      {"the same letters in a file that is not UTF-8 count as bytes", e120 + "\xC4\xC4\r\n",
       TextEncoding::kCp437,
       Blanks(4) + Times("é", 40) + "\r\n" + Times("é", 40) + "\r\n" + Times("é", 40) +
           "\r\n\xC4\xC4\r\n"},
  };
  for (const auto& tc : cases) {
    Session t;
    dir.Write("MANUAL.TXT", tc.file);
    PrintDocument(t.program, Str("MANUAL.TXT"));
    EXPECT_EQ(t.printer.bytes, tc.expected) << tc.what;
    EXPECT_EQ(t.printer.PassTextEncoding(), tc.encoding) << tc.what;
  }
}

TEST_F(PrintJobTest, EachFileIsPrintedInItsOwnEncoding) {
  dir.Write("MANUAL.TXT", "Café “quoted” — © 2026 Acme™ naïve\r\n");
  dir.Write("ORDERFRM.TXT", "\xC9\xCD\xCD\xBB order form \x82\r\n");
  Print("MANUAL.TXT");
  EXPECT_EQ(s.printer.PassTextEncoding(), TextEncoding::kUtf8);
  EXPECT_EQ(s.program.con.printerEncoding, TextEncoding::kUtf8);
  Print("ORDERFRM.TXT");
  EXPECT_EQ(s.printer.PassTextEncoding(), TextEncoding::kCp437);
  EXPECT_EQ(Bytes(), Blanks(4) + "Café “quoted” — © 2026 Acme™ naïve\r\n" + Blanks(4) +
                         "\xC9\xCD\xCD\xBB order form \x82\r\n");
}

// Cells of a printed line of UTF-8 text as the screen counts them (the test's text holds ASCII,
// é, — and 漢 only); -1 when the line is no valid UTF-8, that is cut inside a character.
int Cells(const std::string& line) {
  int cells = 0;
  for (size_t i = 0; i < line.size();) {
    const auto b = static_cast<uint8_t>(line[i]);
    if (b < 0x80) {
      ++cells;
      ++i;
    } else if (line.compare(i, 2, "é") == 0) {
      ++cells;
      i += 2;
    } else if (line.compare(i, 3, "—") == 0) {
      ++cells;
      i += 3;
    } else if (line.compare(i, 3, "漢") == 0) {
      cells += 2;
      i += 3;
    } else {
      return -1;
    }
  }
  return cells;
}

TEST_F(PrintJobTest, EverySheetOfAUtf8FileHoldsItsPageAndNoCharacterIsCut) {
  const std::string pieces[] = {"é", "—", "漢", "a"};
  std::string file;
  std::string text;
  for (int i = 1; i <= 300; ++i) {
    std::string line = "L" + std::to_string(i) + " ";
    for (int k = 0; k < (i * 37) % 211; ++k) line += pieces[(i + k / 3) % 4];
    file += line + "\r\n";
    text += line;
  }
  dir.Write("MANUAL.TXT", file);
  Print("MANUAL.TXT");
  const std::string& bytes = Bytes();
  ASSERT_GE(s.printer.sheetEnds.size(), 6u);
  std::string printed;
  size_t start = 0;
  for (size_t sheet = 0; sheet <= s.printer.sheetEnds.size(); ++sheet) {
    SCOPED_TRACE("sheet " + std::to_string(sheet + 1));
    const bool last = sheet == s.printer.sheetEnds.size();
    const size_t end = last ? bytes.size() : s.printer.sheetEnds[sheet];
    std::vector<std::string> lines = PaperLines(bytes, start, end);
    if (!last) {
      ASSERT_EQ(lines.size(), 66u);
      EXPECT_EQ(lines[63], std::string(37, ' ') + "(" +
                               std::string(PageLabel(static_cast<int>(sheet) + 1).view()) + ")");
    }
    for (size_t l = 4; l < lines.size() && l < 62; ++l) {
      const int cells = Cells(lines[l]);
      EXPECT_GE(cells, 0) << lines[l];
      EXPECT_LE(cells, 80) << lines[l];
      printed += lines[l];
    }
    start = end;
  }
  EXPECT_EQ(printed, text);
}

}  // namespace
}  // namespace manual::app
