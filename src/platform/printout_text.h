// The printer's bytes as a text formatter of the print spooler must get them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/document_text.h"

namespace manual::platform {

// Turns the code page 437 bytes the printer channel sends into UTF-8 text for a spooler queue
// that lays text out on sheets itself, printing what a line printer would:
//
// - Every code shows its code page 437 glyph as the screen draws it, control codes included
//   (a smiley for 1, an inverse dot for 8, an arrow for 27 and so on), so that no byte acts as a
//   command of the formatter (backspace, vertical tab, escape sequences); or, for a printer that
//   cannot print that glyph, a plain ASCII stand-in (GlyphsFor).
// - CR, LF and FF do what they do on a line printer: CR returns to the start of the line and LF
//   moves to the next line without leaving the column (CR LF ends a line, a LF alone continues
//   below where the line stood, the line printer's staircase, and a CR alone lets the line be
//   printed over); FF goes on to the top of the next sheet, in the same column.
// - TAB moves to the next multiple of 8 columns with spaces, as on the screen.
// - A line holds kColumns columns; whatever would land further right is dropped, so that a
//   printed line never takes two lines of the sheet.
// - EndSheet turns the line end just sent into a form feed: the next line starts a new sheet.
//
// The text is produced as bytes arrive; a line end is held back until the next byte (or the
// end of the pass) shows whether it ends a sheet.
//
// The bytes of a UTF-8 manual (SetTextEncoding) print as written: every valid character as its
// own UTF-8 text (in the printer's character set, or as the code page stand-in the screen falls
// back to), taking the columns it takes on the screen. A character two columns wide that would
// not fit whole is dropped whole; a combining mark goes on the character before it, or on a space
// of its own at the start of a line; the characters the screen hides (C1 controls, format
// characters) print as its stand-in, the small square; a byte that is not part of a valid
// sequence prints as its code page 437 glyph, as on the screen. A sequence may arrive in pieces.
class PrintoutText {
 public:
  static constexpr int kColumns = 80;

  // What every code prints as.
  using Glyphs = std::array<std::string, 256>;
  // The code page 437 glyphs in UTF-8.
  static Glyphs Utf8Glyphs();
  // For a printer whose character set is `encoding` (an iconv name, such as ASCII, CP437 or
  // ISO-8859-1): the glyphs in UTF-8 where that set holds them, elsewhere their plain ASCII
  // stand-ins (Cp437ToPlainAscii); only the stand-ins when the set is unknown.
  static Glyphs GlyphsFor(const std::string& encoding);

  PrintoutText() : PrintoutText(Utf8Glyphs()) {}
  explicit PrintoutText(Glyphs glyphs) : glyphs_(std::move(glyphs)) {}
  // For a printer whose character set is `encoding` (see GlyphsFor): the characters of a UTF-8
  // manual that set lacks print as their code page stand-ins.
  PrintoutText(Glyphs glyphs, std::string encoding)
      : glyphs_(std::move(glyphs)), charset_(std::move(encoding)), limited_(true) {}

  // What the bytes that follow are: code page 437 (the default) or UTF-8.
  void SetTextEncoding(TextEncoding encoding) { encoding_ = encoding; }

  // Appends the UTF-8 text for `bytes` to `out`.
  void Add(std::string_view bytes, std::string& out);
  // The layout's page ended with the line end just added.
  void EndSheet(std::string& out);
  // The pass is over: what was held back goes out.
  void Finish(std::string& out);

 private:
  void AddByte(uint8_t b, std::string& out);
  // Prints `text` taking `width` columns at the current column (nothing beyond kColumns).
  void Put(std::string_view text, int width, std::string& out);
  void AddCharacter(char32_t ch, std::string_view text, std::string& out);
  // Prints the UTF-8 bytes held back that form whole characters (all of them with `all`).
  void Drain(bool all, std::string& out);
  bool Holds(char32_t ch, std::string_view text);
  void Flush(std::string& out);
  void Reset();

  Glyphs glyphs_;
  std::string charset_;
  bool limited_ = false;  // the printer's character set may lack characters
  std::unordered_map<char32_t, bool> held_;
  TextEncoding encoding_ = TextEncoding::kCp437;
  std::string sequence_;  // bytes of a UTF-8 sequence not yet complete

  int column_ = 0;          // where the next character prints, 0 for the first column
  bool heldCr_ = false;     // a CR not yet known to be part of a CR LF
  bool heldBreak_ = false;  // a line end not yet sent
  int breakColumn_ = 0;     // the column the held line end leaves the next line at
  int pad_ = 0;             // spaces that bring a new line to the column the last one left off
};

}  // namespace manual::platform
