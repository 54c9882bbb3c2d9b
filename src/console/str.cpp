/*
 * Keeps each string's bytes, its optional glyph numbers and its charge against a string space in
 * step, and builds the text operations on top. Changes of length check the limit, adjust the
 * charge through Recharge and only then touch the text, so a refused charge leaves the string
 * unchanged. The space comes from a per-thread pointer that StringSpace::Use sets and restores; a
 * string stays with the space that first charged it until it is moved from, swapped or destroyed.
 * Operations that cut text go through Piece, which carries the matching glyphs along.
 */
#include "console/str.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace manual::console {

namespace {
thread_local StringSpace* activeSpace = nullptr;

void CheckLength(int64_t n) {
  if (n > kMaxStringLength) throw ServiceError(err::kOutOfStringSpace);
}
}  // namespace

void StringSpace::Charge(int64_t n) {
  // With size 100 and 90 used, 10 more fit and 11 raise the error with used_ unchanged. A charge
  // of 0 passes even when SetSize has put the size below what is used.
  if (n > 0 && used_ + n > size_) throw ServiceError(err::kOutOfStringSpace);
  used_ += n;
}

StringSpace* StringSpace::Active() {
  return activeSpace;
}

// The former space is saved before it is replaced, so Use objects can nest; they must end in
// reverse order for the right one to come back.
StringSpace::Use::Use(StringSpace& space) : previous_(activeSpace) {
  activeSpace = &space;
}
StringSpace::Use::~Use() {
  activeSpace = previous_;
}

Str::Str(std::string_view text) {
  CheckLength(static_cast<int64_t>(text.size()));
  Recharge(static_cast<int64_t>(text.size()));
  text_.assign(text);
}

Str& Str::operator=(const Str& other) {
  if (this != &other) {
    // assign clears the glyphs, so they are copied after it. The target keeps its own space if it
    // has one, whatever space other is charged to.
    assign(other.view());
    glyphs_ = other.glyphs_;
  }
  return *this;
}

Str& Str::operator=(Str&& other) noexcept {
  if (this != &other) {
    // Gives back the old text's charge, then takes over the text together with its space and
    // charge. Nothing new is charged, so this cannot run out of string space, and other is left
    // empty with nothing to release.
    Uncharge();
    text_ = std::move(other.text_);
    glyphs_ = std::move(other.glyphs_);
    other.glyphs_.clear();
    space_ = other.space_;
    charged_ = other.charged_;
    other.text_.clear();
    other.space_ = nullptr;
    other.charged_ = 0;
  }
  return *this;
}

void Str::Recharge(int64_t newLength) {
  // Charge the growth first so that a failure leaves the string as it was.
  StringSpace* space = space_ != nullptr ? space_ : StringSpace::Active();
  if (space == nullptr) return;
  // The first charge covers the whole length and ties the string to the space. Later only the
  // difference counts: from 10 characters to 14 charges 4, from 10 to 6 releases 4.
  if (space_ == nullptr) {
    space->Charge(newLength);
    space_ = space;
  } else if (newLength > charged_) {
    space->Charge(newLength - charged_);
  } else {
    space->Release(charged_ - newLength);
  }
  charged_ = newLength;
}

void Str::Uncharge() noexcept {
  if (space_ != nullptr) space_->Release(charged_);
  // Clearing the space keeps the same charge from being released twice.
  space_ = nullptr;
  charged_ = 0;
}

void Str::append(std::string_view more) {
  int64_t n = static_cast<int64_t>(text_.size() + more.size());
  CheckLength(n);
  Recharge(n);
  text_.append(more);
  // The glyph array must stay as long as the text once it exists; the new characters are plain, so
  // they get 0.
  if (!glyphs_.empty()) glyphs_.resize(text_.size(), 0);
}

void Str::assign(std::string_view text) {
  CheckLength(static_cast<int64_t>(text.size()));
  if (text.data() >= text_.data() && text.data() < text_.data() + text_.size()) {
    std::string copy(text);  // assigning a piece of itself
    Recharge(static_cast<int64_t>(copy.size()));
    text_ = std::move(copy);
    glyphs_.clear();
    return;
  }
  Recharge(static_cast<int64_t>(text.size()));
  text_.assign(text);
  glyphs_.clear();
}

void Str::resize(int n, char fill) {
  CheckLength(n);
  Recharge(n);
  text_.resize(static_cast<size_t>(n), fill);
  if (!glyphs_.empty()) glyphs_.resize(text_.size(), 0);
}

namespace {

// Gives text the glyphs, or none when every one is 0.
void SetGlyphsIfAny(Str& text, const std::vector<uint16_t>& glyphs) {
  // Equality compares the glyph arrays too, so an array of zeros would make a plain text differ
  // from the same text without one.
  if (std::any_of(glyphs.begin(), glyphs.end(), [](uint16_t g) { return g != 0; }))
    text.SetGlyphs(glyphs);
  else
    text.SetGlyphs({});
}

// The characters [from, from + n) of text, with their glyphs.
Str Piece(const Str& text, size_t from, size_t n) {
  // from may equal the text's length, which gives an empty string, but must not exceed it. substr
  // cuts n to what is left, so the glyph range below uses r.size() and not n.
  Str r(text.view().substr(from, n));
  if (!text.glyphs().empty() && r.size() > 0) {
    const auto begin = text.glyphs().begin() + static_cast<std::ptrdiff_t>(from);
    SetGlyphsIfAny(r, std::vector<uint16_t>(begin, begin + r.size()));
  }
  return r;
}

}  // namespace

Str Concat(const Str& a, const Str& b) {
  // Checked on the 64-bit sum before anything is copied.
  CheckLength(static_cast<int64_t>(a.size()) + b.size());
  Str r(a);
  r.append(b.view());
  // Without glyphs in b, append has already extended a's array with zeros; otherwise the array is
  // rebuilt for both parts.
  if (!b.glyphs().empty()) {
    std::vector<uint16_t> glyphs(static_cast<size_t>(a.size()), 0);
    for (int i = 0; i < a.size(); ++i) glyphs[static_cast<size_t>(i)] = a.glyphAt(i);
    glyphs.insert(glyphs.end(), b.glyphs().begin(), b.glyphs().end());
    SetGlyphsIfAny(r, glyphs);
  }
  return r;
}

// Only the byte codes count, not the glyphs, so a result of 0 does not imply that == holds.
int CompareText(const Str& a, const Str& b) {
  // Byte codes compared unsigned; a proper prefix is less.
  int c = a.view().compare(b.view());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Str UpperCase(const Str& text) {
  Str r(text);
  // Writing through bytes() leaves the glyphs alone, where set would clear them. The unsigned
  // subtraction tests both ends of a-z at once: 'z' gives 25, while the character before 'a' wraps
  // to 255.
  uint8_t* chars = r.bytes();
  const size_t n = static_cast<size_t>(r.size());
  if (r.glyphs().empty()) {
    for (size_t i = 0; i < n; ++i)
      if (static_cast<uint8_t>(chars[i] - 'a') < 26) chars[i] = static_cast<uint8_t>(chars[i] - 32);
    return r;
  }
  // Only plain a-z fold: a character with a glyph is not the letter its stand-in is.
  const uint16_t* glyphs = r.glyphs().data();
  for (size_t i = 0; i < n; ++i)
    if (static_cast<uint8_t>(chars[i] - 'a') < 26 && glyphs[i] == 0)
      chars[i] = static_cast<uint8_t>(chars[i] - 32);
  return r;
}

Str TrimLeft(const Str& text) {
  size_t i = 0;
  while (i < static_cast<size_t>(text.size()) && text.at(static_cast<int>(i)) == ' ' &&
         text.glyphAt(static_cast<int>(i)) == 0)
    ++i;
  return Piece(text, i, std::string_view::npos);
}

Str TrimRight(const Str& text) {
  int n = text.size();
  while (n > 0 && text.at(n - 1) == ' ' && text.glyphAt(n - 1) == 0) --n;
  return Piece(text, 0, static_cast<size_t>(n));
}

Str LeftText(const Str& text, int n) {
  if (n < 0) throw ServiceError(err::kBadArgument);
  // An n beyond the length gives the whole text.
  return Piece(text, 0, static_cast<size_t>(n));
}

Str RightText(const Str& text, int n) {
  if (n < 0) throw ServiceError(err::kBadArgument);
  size_t size = static_cast<size_t>(text.size());
  // Limited first so that size - k cannot wrap below 0: 2 of "HELLO" starts at 3 and gives "LO",
  // and 9 gives all of it.
  size_t k = std::min(size, static_cast<size_t>(n));
  return Piece(text, size - k, k);
}

Str MidText(const Str& text, int start, std::optional<int> count) {
  if (start < 1 || (count && *count < 0)) throw ServiceError(err::kBadArgument);
  // A start past the end gives an empty string and keeps Piece's offset within the text. Start 2
  // and count 3 of "HELLO" give "ELL"; without a count the rest is taken.
  if (start > text.size()) return Str();
  size_t n = count ? static_cast<size_t>(*count) : std::string_view::npos;
  return Piece(text, static_cast<size_t>(start - 1), n);
}

int FindText(int start, const Str& text, const Str& pattern) {
  if (start < 1) throw ServiceError(err::kBadArgument);
  // The order of these tests decides the empty cases: an empty text gives 0 even for an empty
  // pattern, which otherwise is found at start. Positions are 1-based: "A" in "ABCABC" from 2 is
  // found at 4.
  if (text.empty()) return 0;
  if (start > text.size()) return 0;
  if (pattern.empty()) return start;
  size_t at = text.view().find(pattern.view(), static_cast<size_t>(start - 1));
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

Str CharText(int code) {
  if (code < 0 || code > 255) throw ServiceError(err::kBadArgument);
  char c = static_cast<char>(code);
  // The explicit length of 1 keeps code 0 as a character; taken as a C string it would give an
  // empty text.
  return Str(std::string_view(&c, 1));
}

int CharCode(const Str& text) {
  if (text.empty()) throw ServiceError(err::kBadArgument);
  return text.at(0);
}

Str SpaceText(int n) {
  if (n < 0) throw ServiceError(err::kBadArgument);
  // Checked before the temporary is built, so an excessive n raises 14 without allocating it.
  CheckLength(n);
  return Str(std::string(static_cast<size_t>(n), ' '));
}

Str RepeatText(int n, const Str& text) {
  // Only the first character is repeated, without its glyph: 3 and "AB" give "AAA". An empty text
  // is refused even when n is 0.
  if (n < 0 || text.empty()) throw ServiceError(err::kBadArgument);
  CheckLength(n);
  return Str(std::string(static_cast<size_t>(n), static_cast<char>(text.at(0))));
}

Str NumberText(int value) {
  std::string s = std::to_string(value);
  // The space holds the place of the sign: 5 gives " 5" and -5 gives "-5".
  if (value >= 0) s.insert(s.begin(), ' ');
  return Str(s);
}

double NumberValue(const Str& text) {
  std::string_view v = text.view();
  size_t i = 0;
  while (i < v.size() && (v[i] == ' ' || v[i] == '\t' || v[i] == '\n')) ++i;
  // A plain decimal number: sign, digits, point, digits, exponent. Anything else ends it.
  size_t j = i;
  // Only the characters accepted here reach strtod, which would otherwise also read forms such as
  // hexadecimal or "inf": "0x10" gives 0.
  std::string number;
  if (j < v.size() && (v[j] == '+' || v[j] == '-')) number += v[j++];
  bool digits = false;
  while (j < v.size() && v[j] >= '0' && v[j] <= '9') number += v[j++], digits = true;
  if (j < v.size() && v[j] == '.') {
    number += v[j++];
    while (j < v.size() && v[j] >= '0' && v[j] <= '9') number += v[j++], digits = true;
  }
  if (!digits) return 0;
  if (j < v.size() && (v[j] == 'E' || v[j] == 'e' || v[j] == 'D' || v[j] == 'd')) {
    // D is written as e because strtod does not know it. An exponent without digits is dropped:
    // "1.5D2" gives 150, "12E" gives 12.
    std::string exponent = "e";
    size_t k = j + 1;
    if (k < v.size() && (v[k] == '+' || v[k] == '-')) exponent += v[k++];
    bool expDigits = false;
    while (k < v.size() && v[k] >= '0' && v[k] <= '9') exponent += v[k++], expDigits = true;
    if (expDigits) number += exponent;
  }
  double value = std::strtod(number.c_str(), nullptr);
  // A number too large for a double, such as "1E999", counts as 0.
  return std::isfinite(value) ? value : 0;
}

void PadAssign(const Str& source, Str& target) {
  // The target keeps its length: "AB" put into four characters gives "AB" and two spaces, and a
  // longer source is cut.
  std::string s(target.size(), ' ');
  std::string_view v = source.view();
  const size_t n = std::min(v.size(), s.size());
  s.replace(0, n, v.substr(0, n));
  target.assign(s);
  if (!source.glyphs().empty()) {
    std::vector<uint16_t> glyphs(s.size(), 0);
    for (size_t i = 0; i < n; ++i) glyphs[i] = source.glyphAt(static_cast<int>(i));
    SetGlyphsIfAny(target, glyphs);
  }
}

void ReplaceAt(Str& target, int start, std::optional<int> count, const Str& source) {
  if (start < 1 || start > target.size() || (count && *count < 0))
    throw ServiceError(err::kBadArgument);
  int n = source.size();
  if (count) n = std::min(n, *count);
  // The target never grows: "XYZ" put at 4 into "ABCDE" has room for two characters and gives
  // "ABCXY".
  n = std::min(n, target.size() - (start - 1));
  for (int i = 0; i < n; ++i) target.set(start - 1 + i, source.at(i));
  // set has already cleared the glyphs of the characters written over, so the array is rebuilt
  // only when the source brings its own.
  if (!source.glyphs().empty()) {
    std::vector<uint16_t> glyphs(static_cast<size_t>(target.size()), 0);
    for (int i = 0; i < target.size(); ++i) glyphs[static_cast<size_t>(i)] = target.glyphAt(i);
    for (int i = 0; i < n; ++i) glyphs[static_cast<size_t>(start - 1 + i)] = source.glyphAt(i);
    SetGlyphsIfAny(target, glyphs);
  }
}

}  // namespace manual::console
