// Manual text as written: whether a document is code page 437 bytes or UTF-8, the decoding of
// UTF-8, how many cells a character takes, and a line of a UTF-8 document as screen cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/extra_glyphs.h"

namespace manual::platform {

enum class TextEncoding { kCp437, kUtf8 };

struct EncodingGuess {
  TextEncoding encoding = TextEncoding::kCp437;
  int markLength = 0;  // bytes of the byte-order mark the document starts with (0 or 3)
  friend bool operator==(const EncodingGuess&, const EncodingGuess&) = default;
};

// How much of the start of a document decides its encoding.
constexpr size_t kEncodingSample = 64 * 1024;

// The encoding of a document from its first bytes (at most kEncodingSample of them; `whole` when
// they are the whole document). UTF-8 when it starts with the UTF-8 byte-order mark, or when the
// bytes are valid UTF-8 holding at least one sequence of more than one byte (a sequence cut off by
// the end of a sample that is not the whole document counts as valid); else code page 437. A code
// page 437 text is read as UTF-8 only when every byte of 80h and above in it pairs up into valid
// sequences, which line and box drawing (a run of the same or neighbouring codes) never does.
EncodingGuess DetectEncoding(std::string_view start, bool whole);

// The UTF-8 sequence at the start of `bytes`: its length (1 to 4) with the character in `ch`;
// 0 when the bytes there are no valid sequence (a stray continuation byte, an overlong form, a
// surrogate, a character beyond 10FFFFh, a byte that can never appear); -1 when they are the
// valid beginning of a sequence that the end of `bytes` cuts off.
int DecodeUtf8(std::string_view bytes, char32_t& ch);

// How many bytes at the start of `bytes` are ASCII (below 80h).
size_t AsciiPrefixLength(std::string_view bytes);

// Cells a character takes on a terminal: 0 for a combining mark (it goes on the character before
// it), 2 for the wide characters of East Asian scripts and most emoji, else 1.
int CharacterWidth(char32_t ch);
// A character that must never reach the terminal as itself: C1 controls, the format characters
// (bidirectional marks and overrides, zero-width spaces and joiners, the byte-order mark inside
// a text), the line and paragraph separators and noncharacters. It shows as kHiddenStandIn.
bool IsHiddenCharacter(char32_t ch);
constexpr uint8_t kHiddenStandIn = 0xFE;  // the small square

// The code page 437 character that stands for a character the code page lacks: the letter without
// its accents, plain quotes and dashes, '?' for the rest.
uint8_t StandInFor(char32_t ch);

// Combining marks on one character, in bytes of UTF-8, beyond which a mark goes on a space of its
// own instead.
constexpr size_t kMaxClusterBytes = 32;

// One line of a UTF-8 document (its bytes without the line end) as screen cells: `chars` gets the
// code page 437 character of each cell (a stand-in for a character the code page lacks),
// `glyphs` the extension of each cell (see extra_glyphs.h), left empty when every extension is 0.
// TABs expand to the next multiple of tabWidth cells, and a line with TABs ends before its first
// character 0, as for code page 437 text. A byte that is not part of a valid sequence is one cell
// showing that byte's code page 437 character. A character two cells wide takes two cells; one
// in the code page takes one plain cell. With skipMark a byte-order mark at the start is dropped.
void DecodeLineCells(std::string_view bytes, int tabWidth, bool skipMark, ExtraGlyphs& table,
                     std::string& chars, std::vector<uint16_t>& glyphs);
// How many cells DecodeLineCells makes of the line, without making them.
size_t LineCellCount(std::string_view bytes, int tabWidth, bool skipMark);

// The character a cell stands for, for comparing texts: the code page 437 character's Unicode
// value, or the entry's character for an extension; 0 for the second cell of a wide character;
// a value above 10FFFFh (never equal to a character) for a character with combining marks.
char32_t CellCharacter(uint8_t ch, uint16_t extension, const ExtraGlyphs& table);

}  // namespace manual::platform
