#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace manual::platform {

namespace {

// Glyphs of codes 0-31.
constexpr char32_t kLow[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};

// Codes 128-255.
constexpr char32_t kHigh[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',      U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä',
    U'Å', U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û',      U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥',
    U'₧', U'ƒ', U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ',      U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼',
    U'¡', U'«', U'»', U'░', U'▒', U'▓', U'│', U'┤',      U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗',
    U'╝', U'╜', U'╛', U'┐', U'└', U'┴', U'┬', U'├',      U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩',
    U'╦', U'╠', U'═', U'╬', U'╧', U'╨', U'╤', U'╥',      U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘',
    U'┌', U'█', U'▄', U'▌', U'▐', U'▀', U'α', U'ß',      U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ',
    U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩', U'≡',      U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',
    U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

constexpr std::array<char32_t, 256> BuildTable() {
  std::array<char32_t, 256> t{};
  for (int i = 0; i < 32; ++i) t[i] = kLow[i];
  for (int i = 32; i < 127; ++i) t[i] = static_cast<char32_t>(i);
  t[127] = U'⌂';
  for (int i = 0; i < 128; ++i) t[128 + i] = kHigh[i];
  return t;
}

constexpr std::array<char32_t, 256> kTable = BuildTable();

// Unicode -> code, sorted by character, for the reverse look-up.
struct Reverse {
  std::array<std::pair<char32_t, uint8_t>, 258> entries{};
  size_t size = 0;
};

constexpr Reverse BuildReverse() {
  Reverse r;
  // Code 0 draws as a space too; a typed space is code 32.
  for (int code = 1; code < 256; ++code)
    r.entries[r.size++] = {kTable[code], static_cast<uint8_t>(code)};
  r.entries[r.size++] = {U'β', 0xE1};       // Greek small beta for sharp s
  r.entries[r.size++] = {U'μ', 0xE6};       // Greek small mu for the micro sign
  r.entries[r.size++] = {U'\u2126', 0xEA};  // ohm sign for capital omega
  std::sort(r.entries.begin(), r.entries.begin() + r.size);
  return r;
}

constexpr Reverse kReverse = BuildReverse();

// The code of every character below U+2670 (the last the code page has below it is U+266B):
// looked up directly, as text is decoded; -1 where the code page has none.
constexpr char32_t kDirectEnd = 0x2670;
constexpr auto kDirect = [] {
  std::array<int16_t, kDirectEnd> t{};
  for (int16_t& code : t) code = -1;
  for (size_t i = 0; i < kReverse.size; ++i)
    if (kReverse.entries[i].first < kDirectEnd)
      t[kReverse.entries[i].first] = kReverse.entries[i].second;
  return t;
}();

constexpr AsciiGlyph A(char c) {
  return {c, false};
}
constexpr AsciiGlyph L(char c) {
  return {c, true};
}

constexpr AsciiGlyph kAsciiLow[32] = {
    A(' '), A('o'), A('o'), A('*'), L('`'), A('*'), A('*'), L('~'), L('0'), A('o'), L('0'),
    A('m'), A('f'), A('d'), A('d'), A('*'), L('+'), L(','), A('|'), A('!'), A('P'), A('S'),
    A('_'), A('|'), L('-'), L('.'), L('+'), L(','), A('L'), A('-'), A('^'), A('v'),
};

constexpr AsciiGlyph kAsciiHigh[128] = {
    // 80-8F: C u e a a a a c e e e i i i A A
    A('C'),
    A('u'),
    A('e'),
    A('a'),
    A('a'),
    A('a'),
    A('a'),
    A('c'),
    A('e'),
    A('e'),
    A('e'),
    A('i'),
    A('i'),
    A('i'),
    A('A'),
    A('A'),
    // 90-9F: E ae AE o o o u u y O U cent pound yen peseta florin
    A('E'),
    A('a'),
    A('A'),
    A('o'),
    A('o'),
    A('o'),
    A('u'),
    A('u'),
    A('y'),
    A('O'),
    A('U'),
    A('c'),
    L('}'),
    A('Y'),
    A('P'),
    A('f'),
    // A0-AF: a i o u n N a o ? - - half quarter ! << >>
    A('a'),
    A('i'),
    A('o'),
    A('u'),
    A('n'),
    A('N'),
    A('a'),
    A('o'),
    A('?'),
    A('-'),
    A('-'),
    A('/'),
    A('/'),
    A('!'),
    A('<'),
    A('>'),
    // B0-BF: shades, then single and double box pieces
    L('a'),
    L('a'),
    L('0'),
    L('x'),
    L('u'),
    L('u'),
    L('u'),
    L('k'),
    L('k'),
    L('u'),
    L('x'),
    L('k'),
    L('j'),
    L('j'),
    L('j'),
    L('k'),
    // C0-CF
    L('m'),
    L('v'),
    L('w'),
    L('t'),
    L('q'),
    L('n'),
    L('t'),
    L('t'),
    L('m'),
    L('l'),
    L('v'),
    L('w'),
    L('t'),
    L('q'),
    L('n'),
    L('v'),
    // D0-DF: box pieces, full block, half blocks
    L('v'),
    L('w'),
    L('w'),
    L('m'),
    L('m'),
    L('l'),
    L('l'),
    L('n'),
    L('n'),
    L('j'),
    L('l'),
    L('0'),
    A('_'),
    A('['),
    A(']'),
    A('-'),
    // E0-EF: alpha beta Gamma pi Sigma sigma mu tau Phi Theta Omega delta infinity phi epsilon cap
    A('a'),
    A('B'),
    A('G'),
    L('{'),
    A('S'),
    A('s'),
    A('u'),
    A('t'),
    A('F'),
    A('O'),
    A('O'),
    A('d'),
    A('8'),
    A('f'),
    A('e'),
    A('n'),
    // F0-FF: equiv +- >= <= integral halves, divide, approx, degree, bullets, root, n, 2, square,
    // nbsp
    A('='),
    L('g'),
    L('z'),
    L('y'),
    A('('),
    A(')'),
    A('/'),
    A('~'),
    L('f'),
    L('~'),
    A('.'),
    A('v'),
    A('n'),
    A('2'),
    A('#'),
    A(' '),
};

}  // namespace

char32_t Cp437ToUnicode(uint8_t code) {
  return kTable[code];
}

std::optional<uint8_t> UnicodeToCp437(char32_t ch) {
  const int code = Cp437CodeOf(ch);
  if (code < 0) return std::nullopt;
  return static_cast<uint8_t>(code);
}

int Cp437CodeOf(char32_t ch) {
  if (ch < kDirectEnd) return kDirect[ch];
  auto begin = kReverse.entries.begin();
  auto end = begin + kReverse.size;
  auto it = std::lower_bound(begin, end, std::make_pair(ch, uint8_t{0}));
  if (it == end || it->first != ch) return -1;
  return it->second;
}

AsciiGlyph Cp437ToAscii(uint8_t code) {
  if (code < 32) return kAsciiLow[code];
  if (code < 127) return A(static_cast<char>(code));
  if (code == 127) return A('^');
  return kAsciiHigh[code - 128];
}

char Cp437ToPlainAscii(uint8_t code) {
  AsciiGlyph glyph = Cp437ToAscii(code);
  if (!glyph.lineDrawing) return glyph.ch;
  switch (glyph.ch) {
    case 'q':
      return '-';
    case 'x':
      return '|';
    case 'a':
    case '0':
      return '#';
    case 'f':
    case '~':
      return 'o';
    case 'y':
    case ',':
      return '<';
    case 'z':
    case '+':
      return '>';
    case '-':
      return '^';
    case '.':
      return 'v';
    case '{':
      return 'n';
    case '}':
      return 'L';
    default:  // corners, tees, crosses, plus-minus, diamond
      return '+';
  }
}

}  // namespace manual::platform
