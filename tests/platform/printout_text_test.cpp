/*
 * Checks how a pass of print bytes becomes UTF-8 text on a page 80 columns wide, for manuals in
 * code page 437 and in UTF-8 and for printers with smaller character sets. Bytes go in through
 * Add, in pieces of any size, and text is appended to the caller's string. State such as the
 * column and a pending line end lives in the PrintoutText between calls, so a pass has to close
 * with Finish. EndSheet marks a sheet boundary within a pass.
 */
#include "platform/printout_text.h"

#include <gtest/gtest.h>

#include <string>

namespace manual::platform {
namespace {

// The text a whole pass of `bytes` becomes.
std::string Printout(const std::string& bytes) {
  PrintoutText text;
  std::string out;
  text.Add(bytes, out);
  // A closing CR LF is held back by Add, so without this call "Line\r\n" would give "Line" and no
  // line end.
  text.Finish(out);
  return out;
}

// Each case is a pass of its own, starting at column 0. In "a\tb" the a fills column 0, so seven
// blanks bring b to column 8. After 78 x a TAB has room for two blanks only, and the y behind it
// is cut. LF and FF alone keep the column, which is why "ab\fcd" continues with two blanks before
// cd.
TEST(PrintoutTextTest, LinesAndCharacters) {
  const std::string x80(80, 'x');
  const struct {
    const char* what;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"a line", "Line\r\n", "Line\n"},
      {"blank lines", "\r\n\r\n", "\n\n"},
      {"code page 437 letters and lines",
       "\x82\x9C\xC4\xB3\xDA\xBF\xC0\xD9\xBA\xCD\xB0\xDB\xE1\xFE", "é£─│┌┐└┘║═░█ß■"},
      {"control codes print their glyphs and command nothing", "\x01\x0B\x0E\x1B[2J\x07\x1A\x7F",
       "☺♂♫←[2J•→⌂"},
      {"code 0 is a blank", std::string(1, '\0') + "z", " z"},
      {"TAB to the next multiple of 8", "a\tb\r\n\tX", "a       b\n        X"},
      {"TAB at a stop moves a whole stop", "12345678\tZ", "12345678        Z"},
      {"a TAB past the last column is cut", std::string(78, 'x') + "\ty",
       std::string(78, 'x') + "  "},
      {"nothing lands right of column 80", x80 + "\x01" + "tail\r\nnext", x80 + "\nnext"},
      {"BS prints its glyph as the screen shows it", "ab\b_\r\n", "ab◘_\n"},
      {"BS at the start of a line takes its column", "\b\bz", "◘◘z"},
      {"BS beyond the last column is cut like any glyph", x80 + "yz\b\b\b#", x80},
      {"FF goes on to the next sheet", "one\r\n\ftwo\r\n", "one\n\ftwo\n"},
      {"FF keeps the column, as LF does", "ab\fcd\r\n", "ab\f  cd\n"},
      {"FF inside a line past the last column", x80 + "z\fq", x80 + "\f"},
      {"LF alone continues below where the line stood", "ab\ncd\r\n", "ab\n  cd\n"},
      {"CR alone prints over the line", "ab\rcd\r\n", "ab\rcd\n"},
      {"CR LF then LF: two lines", "a\r\n\nb", "a\n\nb"},
      {"a lone LF below the last column prints nothing there", x80 + "z\nq", x80 + "\n"},
  };
  for (const auto& tc : cases) EXPECT_EQ(Printout(tc.bytes), tc.expected) << tc.what;
}

TEST(PrintoutTextTest, NoByteButCrLfAndFfActsAsAFormatterCommand) {
  std::string line;
  // CR, LF and FF move the print position and TAB widens into several blanks; leaving them out
  // makes one code equal one character, which the count below relies on.
  for (int b = 0; b < 256; ++b)
    if (b != '\r' && b != '\n' && b != '\f' && b != '\t') line.push_back(static_cast<char>(b));
  // The 252 codes are split 60, 60, 60 and 72, each under 80 columns, so nothing is cut and lost
  // from the count.
  std::string out = Printout(line.substr(0, 60) + "\r\n" + line.substr(60, 60) + "\r\n" +
                             line.substr(120, 60) + "\r\n" + line.substr(180) + "\r\n");
  // Read as unsigned, since the bytes of multi-byte glyphs would be negative in a signed char and
  // fail the comparison.
  for (unsigned char c : out) EXPECT_TRUE(c >= 0x20 || c == '\n') << "byte " << int(c);
  // Valid UTF-8 of the glyphs: as many characters as codes, four line ends.
  int characters = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so ◘, three bytes long, counts once.
  for (unsigned char c : out)
    if ((c & 0xC0) != 0x80 && c != '\n') ++characters;
  EXPECT_EQ(characters, 252);
  EXPECT_NE(out.find("◘"), std::string::npos);  // code 8
}

TEST(PrintoutTextTest, ASheetEndBecomesAFormFeedInPlaceOfTheLineEnd) {
  PrintoutText text;
  std::string out;
  text.Add("one\r\n", out);
  EXPECT_EQ(out, "one");  // the line end waits: it may end a sheet
  // The waiting line end of "one" is replaced: a form feed comes out and no "\n" before it.
  text.EndSheet(out);
  // CR and LF arrive in separate calls and still make one line end; the next CR LF then adds the
  // blank line.
  text.Add("two\r", out);
  text.Add("\n", out);
  text.Add("\r\nthree\r\n", out);
  text.EndSheet(out);
  // The last line end already went into the form feed, so Finish has nothing to add.
  text.Finish(out);
  EXPECT_EQ(out, "one\ftwo\n\nthree\f");
}

TEST(PrintoutTextTest, FinishStartsAFreshPass) {
  PrintoutText text;
  std::string out;
  // The lone LF leaves the column at 3, hence three blanks before def, and the closing CR has no
  // LF to pair with. Neither may carry over: the x of the next pass stands at column 0.
  text.Add("abc\ndef\r", out);
  text.Finish(out);
  EXPECT_EQ(out, "abc\n   def\r");
  out.clear();
  text.Add("x\r\n", out);
  text.Finish(out);
  EXPECT_EQ(out, "x\n");
}

}  // namespace
}  // namespace manual::platform

namespace manual::platform {
namespace {

TEST(PrintoutTextTest, ALinePrinterGetsWhatItsCharacterSetHolds) {
  const struct {
    const char* encoding;
    std::string line;  // of codes 82 9C C4 B3 DA B0 DB 01 0C 7F and A
  } cases[] = {
      {"ASCII", "eL-|+##o#^A"},      {"CP437", "é£─│┌░█o#^A"},       {"cp437", "é£─│┌░█o#^A"},
      {"ISO-8859-1", "é£-|+##o#^A"}, {"NO-SUCH-SET", "eL-|+##o#^A"},  // an unknown set: plain
                                                                      // stand-ins only
  };
  for (const auto& tc : cases) {
    PrintoutText text(PrintoutText::GlyphsFor(tc.encoding));
    std::string out;
    // The literal is split before A because A is a hex digit and would be taken into the \x7F
    // escape.
    text.Add(
        "\x82\x9C\xC4\xB3\xDA\xB0\xDB\x01\x08\x7F"
        "A\r\n",
        out);
    text.Finish(out);
    EXPECT_EQ(out, tc.line + "\n") << tc.encoding;
  }
  // Every stand-in is printable ASCII.
  PrintoutText::Glyphs ascii = PrintoutText::GlyphsFor("ASCII");
  for (int code = 0; code < 256; ++code) {
    // Asserted rather than expected, so that an empty entry ends the test before its first
    // character is read.
    ASSERT_EQ(ascii[code].size(), 1u) << code;
    EXPECT_TRUE(ascii[code][0] >= 0x20 && ascii[code][0] < 0x7F) << code;
  }
}

}  // namespace
}  // namespace manual::platform

namespace manual::platform {
namespace {

// The text a whole pass of the bytes of a UTF-8 manual becomes.
std::string Utf8Printout(const std::string& bytes) {
  PrintoutText text;
  // Set before the first Add; otherwise the bytes would be taken as code page 437.
  text.SetTextEncoding(TextEncoding::kUtf8);
  std::string out;
  text.Add(bytes, out);
  text.Finish(out);
  return out;
}

// Bytes that form no valid sequence fall back to code page glyphs one by one: in "\xC3(" the C3
// prints as ├ and the parenthesis is kept. Width is counted in columns, not bytes: 漢 takes two, a
// combining mark none, so it shares the fate of its base character, kept in column 80 and cut
// beyond it.
TEST(PrintoutTextTest, AUtf8ManualPrintsAsWritten) {
  const std::string x78(78, 'x');
  // Leaves a single free column, too narrow for 漢 but enough for e with its combining mark.
  const std::string x79(79, 'x');
  const struct {
    const char* what;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"characters in and beyond the code page", "Café “quoted” — © 2026 Acme™ naïve\r\n",
       "Café “quoted” — © 2026 Acme™ naïve\n"},
      {"not converted a second time", "\xC3\xA9", "é"},
      {"a byte of no valid sequence shows its code page glyph", "a\x82z\xC3(\r\n", "aéz├(\n"},
      {"a sequence cut off by the end of the pass", "ab\xE2\x80", "abΓÇ"},
      {"an overlong form is two code page bytes", "\xC0\xAF", "└»"},
      {"C1 controls and format characters print as the small square",
       "a\xC2\x85"
       "b\xE2\x80\xAE"
       "c\xE2\x80\x8B"
       "d",
       "a■b■c■d"},
      {"control codes still print their glyphs", "\x1B[2J\x07", "←[2J•"},
      {"a byte-order mark at the start of a line prints nothing", "\xEF\xBB\xBFHi\r\n", "Hi\n"},
      {"a byte-order mark inside a line is hidden", "a\xEF\xBB\xBF", "a■"},
      {"80 characters of two bytes fill the line, the rest is cut",
       [] {
         std::string s;
         // 81 characters are 162 bytes; the 80 that remain are 160 bytes, so a limit counted in
         // bytes would stop at 40 characters.
         for (int i = 0; i < 81; ++i) s += "é";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 80; ++i) s += "é";
         return s;
       }()},
      {"a wide character takes two columns", x78 + "漢z", x78 + "漢"},
      {"a wide character that does not fit whole is left out whole", x79 + "漢\r\nz", x79 + "\nz"},
      {"a combining mark goes on the character before it",
       "e\xCC\x81"
       "X",
       "e\xCC\x81X"},
      {"a combining mark after the last column goes with its character",
       std::string(80, 'x') + "e\xCC\x81", std::string(80, 'x')},
      {"a combining mark on the last character stays", x79 + "e\xCC\x81", x79 + "e\xCC\x81"},
      {"a combining mark that starts a line goes on a space", "\xCC\x81z", " \xCC\x81z"},
      {"TAB to the next multiple of 8, counting characters", "é\tb", "é       b"},
  };
  for (const auto& tc : cases) EXPECT_EQ(Utf8Printout(tc.bytes), tc.expected) << tc.what;
}

TEST(PrintoutTextTest, AUtf8SequenceMayArriveInPieces) {
  PrintoutText text;
  text.SetTextEncoding(TextEncoding::kUtf8);
  std::string out;
  const std::string bytes = "“Acme™” 漢\r\n";
  // The opening quote alone spreads over three calls, so an unfinished sequence has to wait for
  // its next byte instead of printing as code page glyphs.
  for (char b : bytes) text.Add(std::string(1, b), out);
  text.Finish(out);
  EXPECT_EQ(out, "“Acme™” 漢\n");
}

TEST(PrintoutTextTest, CodePage437BytesThatFormUtf8StayCodePage437) {
  // The same bytes print as code page 437 glyphs unless the manual is UTF-8.
  EXPECT_EQ(Printout("Caf\xC3\xA9"), "Caf├⌐");
  // C3 A9 is one character here and two glyphs, ├ and ⌐, above.
  EXPECT_EQ(Utf8Printout("Caf\xC3\xA9"), "Café");
}

TEST(PrintoutTextTest, ALinePrinterGetsTheStandInsOfCharactersItsSetLacks) {
  const struct {
    const char* encoding;
    std::string line;
  } cases[] = {
      {"ASCII", "Cafe \"q\" - c e ?"},
      {"ISO-8859-1", "Café \"q\" - © é ?"},
      {"UTF-8", "Café “q” — © é ё"},
  };
  for (const auto& tc : cases) {
    PrintoutText text(PrintoutText::GlyphsFor(tc.encoding), tc.encoding);
    text.SetTextEncoding(TextEncoding::kUtf8);
    std::string out;
    text.Add("Café “q” — © \xC3\xA9 ё\r\n", out);
    text.Finish(out);
    EXPECT_EQ(out, tc.line + "\n") << tc.encoding;
  }
}

}  // namespace
}  // namespace manual::platform
