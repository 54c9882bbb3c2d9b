/*
 * Turns a raw document line into text ready for display, one character per cell. TABs are expanded
 * first, because replacing control characters would shrink each to a single space; the optional
 * stripping follows. UTF-8 lines are decoded into cells unless they are pure ASCII, which takes
 * the CleanLine path.
 */
#include "viewer/line_clean.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/document_text.h"

namespace manual::viewer {

using console::Str;

namespace {

constexpr uint8_t kTab = 9;

int CountTabs(const Str& text) {
  return static_cast<int>(std::count(text.view().begin(), text.view().end(), '\t'));
}

// The expansion of a text known to hold `tabs` TABs (at least one).
Str ExpandCounted(const Str& text, int tabWidth, int tabs) {
  // Keeps the modulo below from dividing by zero.
  const int width = tabWidth < 1 ? 1 : tabWidth;
  // One working string at the largest size the expansion can reach, plus the end mark.
  const int bound = text.size() + (width - 1) * tabs;
  Str work;
  work.resize(bound + 1);
  int column = 0;
  for (int i = 0; i < text.size(); ++i) {
    uint8_t c = text.at(i);
    if (c == kTab) {
      // At column 3 with width 8 this writes 5 spaces; at column 8, already a tab stop, a full 8.
      for (int fill = width - column % width; fill > 0; --fill) work.set(column++, ' ');
    } else {
      work.set(column++, c);
    }
  }
  // The end mark stops the search below even when the text itself holds no character 0.
  work.set(column, 0);
  int end = 0;
  while (work.at(end) != 0) ++end;
  work.resize(end);
  return work;
}

}  // namespace

int16_t CountMatches(const Str& text, const Str& pattern) {
  const int n = text.size();
  const int m = pattern.size();
  if (n == 0 || m == 0) return 0;
  int count = 0;
  int start = 0;
  while (n - start >= m) {
    int k = 0;
    while (k < m && (pattern.at(k) == '?' || pattern.at(k) == text.at(start + k))) ++k;
    if (k == m) {
      ++count;
      // Skips the whole match, so "aaa" holds "aa" once.
      start += m;
    } else {
      ++start;
    }
  }
  return static_cast<int16_t>(count);
}

Str ExpandTabs(const Str& text, int tabWidth) {
  const int tabs = CountTabs(text);
  if (tabs == 0) return text;
  return ExpandCounted(text, tabWidth, tabs);
}

void CleanLine(Str& text, int stripFlag) {
  if (text.empty()) return;
  // A line without TABs is kept as it is rather than copied.
  const int tabs = CountTabs(text);
  if (tabs != 0) text = ExpandCounted(text, kCleanTabWidth, tabs);
  if (stripFlag != 0) {
    // Bit 7 goes first because clearing it can create a control character: 0x89 becomes 9, which
    // the next call turns into a space.
    StripHighBits(text);
    ReplaceControls(text, Str());
  }
}

void CleanUtf8Line(Str& text, int stripFlag, bool withMark, platform::ExtraGlyphs& table) {
  const std::string_view bytes = text.view();
  if (platform::AsciiPrefixLength(bytes) == bytes.size()) {
    CleanLine(text, stripFlag);
    return;
  }
  // Working buffers kept from line to line.
  thread_local std::string chars;
  thread_local std::vector<uint16_t> glyphs;
  // Decodes into separate buffers, since bytes still views the text that assign then overwrites.
  platform::DecodeLineCells(bytes, kCleanTabWidth, withMark, table, chars, glyphs);
  text.assign(chars);
  if (stripFlag != 0) {
    StripHighBits(text);
    ReplaceControls(text, Str());
    return;
  }
  if (!glyphs.empty()) text.SetGlyphs(glyphs);
}

int16_t TextLength(const Str& text) {
  return static_cast<int16_t>(text.size());
}

void StripHighBits(Str& text) {
  for (int i = 0; i < text.size(); ++i) text.set(i, text.at(i) & 0x7F);
}

void ReplaceControls(Str& text, const Str& replacement) {
  const uint8_t with = replacement.empty() ? ' ' : replacement.at(0);
  for (int i = 0; i < text.size(); ++i)
    if (text.at(i) < 32) text.set(i, with);
}

int16_t MaxOf(int16_t a, int16_t b) {
  return a > b ? a : b;
}

}  // namespace manual::viewer
