// Fuzzes the reading of UTF-8 manuals: DecodeUtf8, DetectEncoding and DecodeLineCells over
// arbitrary bytes.
//
// Input layout: byte 0 the options (bit 0: the bytes are the whole document; bit 1: drop a
// byte-order mark; bits 2-5: the TAB width, 0 to 15); the rest is the text.
//
// Checked: a sequence DecodeUtf8 accepts is the shortest UTF-8 form of a character up to 10FFFFh
// outside the surrogates (its bytes come back from AppendUtf8); DetectEncoding answers UTF-8 for a
// whole document exactly when it starts with the mark, or when every sequence in it is valid and
// one of them is longer than a byte. The cells of a line: one extension per cell or none; every
// extension names an entry; the two cells of a wide glyph stand together; no cell shows a C1
// control, a format character or a separator; a line without TABs takes at most a cell per byte;
// LineCellCount counts as many cells as the line is made into.
// A broken check traps.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/cp437.h"
#include "platform/document_text.h"
#include "platform/utf8.h"

namespace {

using namespace manual::platform;

// Every character of a UTF-8 text that decodes cleanly.
void CheckShownText(const std::string& text) {
  std::string_view rest(text);
  while (!rest.empty()) {
    char32_t ch = 0;
    const int n = DecodeUtf8(rest, ch);
    CHECK(n > 0);
    CHECK(!IsHiddenCharacter(ch));
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

// The whole-document rule, worked out sequence by sequence from the re-encoded characters.
bool ReadAsUtf8(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return true;
  bool multiByte = false;
  while (!bytes.empty()) {
    char32_t ch = 0;
    const int n = DecodeUtf8(bytes, ch);
    if (n <= 0) return false;
    CHECK(Utf8(ch) == bytes.substr(0, static_cast<size_t>(n)));
    multiByte = multiByte || n > 1;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return multiByte;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool whole = (data[0] & 1) != 0;
  const bool skipMark = (data[0] & 2) != 0;
  const int tabWidth = (data[0] >> 2) & 15;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  char32_t ch = 0;
  const int n = DecodeUtf8(text, ch);
  CHECK(n >= -1 && n <= 4);
  if (n > 0) {
    CHECK(ch <= 0x10FFFF && !(ch >= 0xD800 && ch <= 0xDFFF));
    CHECK(Utf8(ch) == text.substr(0, static_cast<size_t>(n)));
  }
  if (n == -1) CHECK(text.size() < 4);

  const EncodingGuess guess = DetectEncoding(text, whole);
  if (whole) {
    CHECK((guess.encoding == TextEncoding::kUtf8) == ReadAsUtf8(text));
  }
  CHECK(guess.markLength == (text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0));

  ExtraGlyphs table;
  std::string chars;
  std::vector<uint16_t> glyphs;
  DecodeLineCells(text, tabWidth, skipMark, table, chars, glyphs);
  CHECK(glyphs.empty() || glyphs.size() == chars.size());
  CHECK(LineCellCount(text, tabWidth, skipMark) == chars.size());
  if (text.find('\t') == std::string_view::npos) CHECK(chars.size() <= text.size());
  std::string shown;
  for (size_t i = 0; i < chars.size(); ++i) {
    const uint16_t extension = glyphs.empty() ? 0 : glyphs[i];
    const ExtraGlyph* glyph = table.Find(extension);
    CHECK(extension == 0 || glyph != nullptr);
    if (glyph == nullptr) {
      AppendUtf8(Cp437ToUnicode(static_cast<uint8_t>(chars[i])), shown);
      continue;
    }
    CHECK(glyph->standIn == static_cast<uint8_t>(chars[i]) || (extension & kRightHalf));
    if (extension & kRightHalf) {
      CHECK(i > 0 && glyphs[i - 1] == (extension & kExtraGlyphMask) && glyph->width == 2);
    } else {
      if (glyph->width == 2)
        CHECK(i + 1 < chars.size() && glyphs[i + 1] == (extension | kRightHalf));
      CHECK(glyph->text.size() <= kMaxClusterBytes + 1);
      shown += glyph->text;
    }
  }
  CheckShownText(shown);
  return 0;
}
