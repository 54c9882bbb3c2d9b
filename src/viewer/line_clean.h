// Line cleaning (TAB expansion, 7-bit text without control characters) and the small string and
// number routines of the line window.
#pragma once

#include <cstdint>

#include "console/str.h"
#include "platform/extra_glyphs.h"

namespace manual::viewer {

// The tab width CleanLine expands with.
constexpr int kCleanTabWidth = 8;

// The text with every TAB replaced by 1 to tabWidth spaces, up to the next multiple of tabWidth
// (tab stops at columns 1, 9, 17, ... for 8). A text without TABs comes back unchanged; in a text
// with TABs the result ends before the first character 0. A width below 1 counts as 1.
console::Str ExpandTabs(const console::Str& text, int tabWidth);
// Expands TABs with width 8; with a non-zero stripFlag also clears bit 7 of every character and
// turns every character below 32 into a space.
void CleanLine(console::Str& text, int stripFlag);
// CleanLine for a line of a UTF-8 document: its bytes become one character per cell, with the
// glyphs beyond the code page in `table` (platform::DecodeLineCells), TABs expanded with width 8;
// withMark drops a byte-order mark at its start. With a non-zero stripFlag the cells are then
// stripped as CleanLine strips them and keep no glyphs. A line of ASCII alone is cleaned exactly
// as CleanLine cleans it.
void CleanUtf8Line(console::Str& text, int stripFlag, bool withMark, platform::ExtraGlyphs& table);
// Non-overlapping occurrences of pattern in text; "?" in the pattern matches any one character.
int16_t CountMatches(const console::Str& text, const console::Str& pattern);
int16_t TextLength(const console::Str& text);
// Clears bit 7 of every character, in place.
void StripHighBits(console::Str& text);
// Overwrites every character below 32 with the first character of replacement (a space when it is
// empty), in place.
void ReplaceControls(console::Str& text, const console::Str& replacement);
int16_t MaxOf(int16_t a, int16_t b);

}  // namespace manual::viewer
