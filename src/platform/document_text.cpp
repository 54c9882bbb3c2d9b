#include "platform/document_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace manual::platform {

namespace {

struct Range {
  char32_t first;
  char32_t last;
};

bool InRanges(const Range* begin, const Range* end, char32_t ch) {
  const Range* r = std::upper_bound(begin, end, ch,
                                    [](char32_t c, const Range& range) { return c < range.first; });
  return r != begin && ch <= (r - 1)->last;
}

// Marks that combine with the character before them: the general combining blocks, the Hebrew
// and Arabic points, the kana voicing marks, variation selectors.
constexpr Range kCombining[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5},   {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC},   {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF},
    {0x302A, 0x302F},   {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0x1F3FB, 0x1F3FF},
    {0xE0100, 0xE01EF},
};

// Characters two cells wide: Hangul, the CJK blocks, kana, fullwidth forms, most emoji.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x3029},
    {0x3030, 0x303E},   {0x3041, 0x3098},   {0x309B, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18AFF}, {0x1B000, 0x1B2FF},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A},
    {0x1F200, 0x1F251}, {0x1F300, 0x1F3FA}, {0x1F400, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

// Format characters, separators and noncharacters: shown as a stand-in, never sent.
constexpr Range kHidden[] = {
    {0x0080, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},   {0xFDD0, 0xFDEF},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

// The letters of U+00C0 to U+017F without their accents.
constexpr std::string_view kLatin1Letters =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
constexpr std::string_view kLatinExtendedLetters =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiJjJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSs"
    "SsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(kLatin1Letters.size() == 0x40);
static_assert(kLatinExtendedLetters.size() == 0x80);

// How many continuation bytes follow a lead byte, and the range the first of them must lie in
// (which rules out overlong forms, surrogates and characters beyond 10FFFFh).
struct Lead {
  int continuations;
  uint8_t low;
  uint8_t high;
};
Lead LeadOf(uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
  if (b == 0xE0) return {2, 0xA0, 0xBF};
  if (b == 0xED) return {2, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
  if (b == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

constexpr uint64_t kHighBits = 0x8080808080808080u;
constexpr uint64_t kLowBits = 0x0101010101010101u;

uint64_t Load8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Where the run of ASCII bytes other than TAB that starts at `from` ends: eight bytes at a time.
size_t AsciiRunEnd(std::string_view bytes, size_t from) {
  size_t i = from;
  constexpr uint64_t kTabs = kLowBits * '\t';
  while (i + 8 <= bytes.size()) {
    const uint64_t w = Load8(bytes.data() + i);
    const uint64_t tabs = w ^ kTabs;  // a zero byte where a TAB is
    // The high bit of each byte that is not ASCII or is a TAB (and maybe of bytes after the
    // first such: the lowest is exact).
    const uint64_t stops = (w | ((tabs - kLowBits) & ~tabs)) & kHighBits;
    if (stops != 0) return i + static_cast<size_t>(std::countr_zero(stops)) / 8;
    i += 8;
  }
  while (i < bytes.size() && static_cast<uint8_t>(bytes[i]) < 0x80 && bytes[i] != '\t') ++i;
  return i;
}

// The length of the two- or three-byte sequence at bytes[i] when it is one of the common valid
// ones (no overlong form, no surrogate); 0 for anything else, which the general decoder takes.
int ShortSequenceLength(std::string_view bytes, size_t i) {
  const auto b = static_cast<uint8_t>(bytes[i]);
  auto continues = [&](size_t k) {
    return k < bytes.size() && (static_cast<uint8_t>(bytes[k]) & 0xC0) == 0x80;
  };
  if (b >= 0xC2 && b <= 0xDF) return continues(i + 1) ? 2 : 0;
  if (((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) && continues(i + 1) && continues(i + 2))
    return 3;
  return 0;
}

}  // namespace

size_t AsciiPrefixLength(std::string_view bytes) {
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8)
    if (const uint64_t high = Load8(bytes.data() + i) & kHighBits; high != 0)
      return i + static_cast<size_t>(std::countr_zero(high)) / 8;
  while (i < bytes.size() && static_cast<uint8_t>(bytes[i]) < 0x80) ++i;
  return i;
}

int DecodeUtf8(std::string_view bytes, char32_t& ch) {
  if (bytes.empty()) return 0;
  const auto b0 = static_cast<uint8_t>(bytes[0]);
  if (b0 < 0x80) {
    ch = b0;
    return 1;
  }
  const Lead lead = LeadOf(b0);
  if (lead.continuations == 0) return 0;
  char32_t value = b0 & (0x3F >> lead.continuations);
  for (int i = 1; i <= lead.continuations; ++i) {
    if (static_cast<size_t>(i) >= bytes.size()) return -1;
    const auto b = static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
    const uint8_t low = i == 1 ? lead.low : 0x80;
    const uint8_t high = i == 1 ? lead.high : 0xBF;
    if (b < low || b > high) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  ch = value;
  return lead.continuations + 1;
}

EncodingGuess DetectEncoding(std::string_view start, bool whole) {
  if (start.substr(0, 3) == "\xEF\xBB\xBF") return {TextEncoding::kUtf8, 3};
  bool multiByte = false;
  size_t i = 0;
  while (i < start.size()) {
    if (static_cast<uint8_t>(start[i]) < 0x80) {
      i += AsciiPrefixLength(start.substr(i));
      continue;
    }
    if (const int n = ShortSequenceLength(start, i); n != 0) {
      multiByte = true;
      i += static_cast<size_t>(n);
      continue;
    }
    char32_t ch = 0;
    const int n = DecodeUtf8(start.substr(i), ch);
    if (n == -1 && !whole) break;
    if (n <= 0) return {};
    multiByte = true;
    i += static_cast<size_t>(n);
  }
  return multiByte ? EncodingGuess{TextEncoding::kUtf8, 0} : EncodingGuess{};
}

int CharacterWidth(char32_t ch) {
  if (ch < 0x0300) return 1;
  if (InRanges(std::begin(kCombining), std::end(kCombining), ch)) return 0;
  if (ch >= 0x1100 && InRanges(std::begin(kWide), std::end(kWide), ch)) return 2;
  return 1;
}

bool IsHiddenCharacter(char32_t ch) {
  if (ch < 0x80) return false;
  if (ch >= 0xA0 && ch < 0x600) return ch == 0xAD;
  if ((ch & 0xFFFE) == 0xFFFE) return true;  // U+FFFE, U+FFFF and their likes in every plane
  return InRanges(std::begin(kHidden), std::end(kHidden), ch);
}

uint8_t StandInFor(char32_t ch) {
  if (const int code = Cp437CodeOf(ch); code >= 0) return static_cast<uint8_t>(code);
  if (ch >= 0xC0 && ch <= 0xFF) return static_cast<uint8_t>(kLatin1Letters[ch - 0xC0]);
  if (ch >= 0x100 && ch <= 0x17F) return static_cast<uint8_t>(kLatinExtendedLetters[ch - 0x100]);
  switch (ch) {
    case 0x00A9:  // copyright
      return 'c';
    case 0x00AE:  // registered
      return 'r';
    case 0x2122:  // trade mark
      return 'T';
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
      return '\'';
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x2033:
      return '"';
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
      return '-';
    case 0x2026:
      return '.';
    default:
      return '?';
  }
}

namespace {

// The cells of a line counted, not made: what DecodeLineCells would give `chars`, as far as the
// number of cells and the first character 0 go.
struct CountedChars {
  size_t count = 0;
  size_t firstZero = std::string::npos;
  bool zeros = true;  // the line may hold a byte 0 (no other cell is character 0)
  size_t size() const { return count; }
  void push_back(char c) {
    if (c == '\0' && firstZero == std::string::npos) firstZero = count;
    ++count;
  }
  void append(size_t n, char) { count += n; }
  void append(const char* p, size_t n) {
    if (zeros && firstZero == std::string::npos)
      if (const void* zero = std::memchr(p, 0, n); zero != nullptr)
        firstZero = count + static_cast<size_t>(static_cast<const char*>(zero) - p);
    count += n;
  }
  size_t find(char) const { return firstZero; }
  void resize(size_t n) { count = n; }
};

// The decoder of DecodeLineCells, which LineCellCount runs as well: with a table the cells are
// made into `chars` and `glyphs`; without one (CountedChars) only counted.
template <typename Chars>
void DecodeInto(std::string_view bytes, int tabWidth, bool skipMark, ExtraGlyphs* table,
                Chars& chars, std::vector<uint16_t>* glyphs) {
  if (skipMark && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const size_t width = tabWidth < 1 ? 1 : static_cast<size_t>(tabWidth);
  auto intern = [&](std::string_view text, int cells, uint8_t standIn, char32_t ch) -> uint16_t {
    return table != nullptr ? table->Intern(text, cells, standIn, ch) : 0;
  };
  // The glyphs are made room for once, as many as the line has bytes (more cells than bytes only
  // come from TABs), and cut to the cells at the end.
  auto setGlyph = [&](size_t cell, uint16_t extension) {
    if (glyphs == nullptr) return;
    if (glyphs->size() <= cell) {
      if (extension == 0 && glyphs->empty()) return;
      glyphs->resize(std::max(chars.size(), bytes.size()), 0);
    }
    (*glyphs)[cell] = extension;
  };
  // The character the last cells hold, while combining marks may still join it: its cells, and
  // where its bytes start (the marks follow them in `bytes`). A mark with nothing before it goes
  // on a space of its own, which is not in `bytes`.
  bool clusterOpen = false;
  bool clusterMarked = false;
  bool clusterOnSpace = false;
  size_t clusterCell = 0;
  size_t clusterFrom = 0;
  size_t clusterEnd = 0;
  int clusterWidth = 1;
  uint8_t clusterStandIn = ' ';
  auto clusterBytes = [&] { return clusterEnd - clusterFrom + (clusterOnSpace ? 1 : 0); };
  auto closeMarkedCluster = [&] {
    uint16_t n = 0;
    if (table != nullptr) {
      std::string text = clusterOnSpace ? " " : "";
      text.append(bytes.substr(clusterFrom, clusterEnd - clusterFrom));
      n = intern(text, clusterWidth, clusterStandIn, 0);
    }
    if (n != 0) {
      setGlyph(clusterCell, n);
      if (clusterWidth == 2) setGlyph(clusterCell + 1, static_cast<uint16_t>(n | kRightHalf));
    }
    clusterOpen = false;
    clusterMarked = false;
  };
  auto closeCluster = [&] {
    if (clusterMarked) closeMarkedCluster();
    clusterOpen = false;
  };
  auto openCluster = [&](size_t from, size_t end, int cells, uint8_t standIn, bool onSpace) {
    clusterOpen = true;
    clusterOnSpace = onSpace;
    clusterCell = chars.size();
    clusterFrom = from;
    clusterEnd = end;
    clusterWidth = cells;
    clusterStandIn = standIn;
  };
  bool tabs = false;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b < 0x80) {
      if (clusterMarked) closeMarkedCluster();
      if (b == '\t') {
        clusterOpen = false;
        tabs = true;
        chars.append(width - chars.size() % width, ' ');
        ++i;
        continue;
      }
      // A run of ASCII at once; its last character may take marks.
      const size_t j = AsciiRunEnd(bytes, i + 1);
      chars.append(bytes.data() + i, j - i);
      clusterOpen = true;
      clusterOnSpace = false;
      clusterCell = chars.size() - 1;
      clusterFrom = j - 1;
      clusterEnd = j;
      clusterWidth = 1;
      clusterStandIn = static_cast<uint8_t>(bytes[j - 1]);
      i = j;
      continue;
    }
    char32_t ch = 0;
    int n = ShortSequenceLength(bytes, i);
    if (n == 2) {
      ch = static_cast<char32_t>(((b & 0x1F) << 6) | (static_cast<uint8_t>(bytes[i + 1]) & 0x3F));
    } else if (n == 3) {
      ch = static_cast<char32_t>(((b & 0x0F) << 12) |
                                 ((static_cast<uint8_t>(bytes[i + 1]) & 0x3F) << 6) |
                                 (static_cast<uint8_t>(bytes[i + 2]) & 0x3F));
    } else {
      n = DecodeUtf8(bytes.substr(i), ch);
    }
    if (n <= 0) {
      // Not UTF-8: the byte as the code page shows it.
      closeCluster();
      chars.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    const size_t from = i;
    i += static_cast<size_t>(n);
    // Dashes, quotes, daggers and the ellipsis: common, one cell, never hidden, and (but for the
    // bullet) not in the code page.
    if (ch >= 0x2010 && ch <= 0x2027 && ch != 0x2022) {
      closeCluster();
      const uint8_t standIn = StandInFor(ch);
      openCluster(from, i, 1, standIn, false);
      chars.push_back(static_cast<char>(standIn));
      setGlyph(chars.size() - 1,
               intern(bytes.substr(from, static_cast<size_t>(n)), 1, standIn, ch));
      continue;
    }
    if (IsHiddenCharacter(ch)) {
      closeCluster();
      chars.push_back(static_cast<char>(kHiddenStandIn));
      continue;
    }
    const int cells = CharacterWidth(ch);
    if (cells == 0) {
      if (!clusterOpen || clusterBytes() + static_cast<size_t>(n) > kMaxClusterBytes) {
        // A mark with nothing to go on shows on a space of its own.
        closeCluster();
        openCluster(from, from, 1, ' ', true);
        chars.push_back(' ');
      }
      clusterEnd = i;
      clusterMarked = true;
      continue;
    }
    closeCluster();
    if (cells == 1) {
      const int code = Cp437CodeOf(ch);
      if (code >= 0) {
        openCluster(from, i, 1, static_cast<uint8_t>(code), false);
        chars.push_back(static_cast<char>(code));
        continue;
      }
    }
    const uint8_t standIn = StandInFor(ch);
    openCluster(from, i, cells, standIn, false);
    const uint16_t number = intern(bytes.substr(from, static_cast<size_t>(n)), cells, standIn, ch);
    chars.push_back(static_cast<char>(standIn));
    setGlyph(chars.size() - 1, number);
    if (cells == 2) {
      chars.push_back(' ');
      setGlyph(chars.size() - 1, number == 0 ? 0 : static_cast<uint16_t>(number | kRightHalf));
    }
  }
  closeCluster();
  if (tabs) {
    const size_t end = chars.find('\0');
    if (end != std::string::npos) chars.resize(end);
  }
  if (glyphs == nullptr || glyphs->empty()) return;
  glyphs->resize(chars.size(), 0);
  // A line whose extensions all went away (a full table) needs none.
  if (std::all_of(glyphs->begin(), glyphs->end(), [](uint16_t g) { return g == 0; }))
    glyphs->clear();
}

}  // namespace

void DecodeLineCells(std::string_view bytes, int tabWidth, bool skipMark, ExtraGlyphs& table,
                     std::string& chars, std::vector<uint16_t>& glyphs) {
  chars.clear();
  glyphs.clear();
  DecodeInto(bytes, tabWidth, skipMark, &table, chars, &glyphs);
}

size_t LineCellCount(std::string_view bytes, int tabWidth, bool skipMark) {
  CountedChars cells;
  cells.zeros = !bytes.empty() && std::memchr(bytes.data(), 0, bytes.size()) != nullptr;
  DecodeInto(bytes, tabWidth, skipMark, nullptr, cells, nullptr);
  return cells.size();
}

char32_t CellCharacter(uint8_t ch, uint16_t extension, const ExtraGlyphs& table) {
  if (extension & kRightHalf) return 0;
  if (const ExtraGlyph* glyph = table.Find(extension))
    return glyph->character != 0 ? glyph->character : 0x110000 + (extension & kExtraGlyphMask);
  return Cp437ToUnicode(ch);
}

}  // namespace manual::platform
