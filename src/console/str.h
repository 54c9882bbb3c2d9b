// Byte strings of code page 437 characters (0 to 32767 of them), kept in a bounded string space,
// and the string operations every part of the program uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/errors.h"

namespace manual::console {

constexpr int kMaxStringLength = 32767;

// The memory that holds string data. Every live Str charges its length to the space that was
// active when its text was made; running out raises 14. FreeStringSpace reports what is left
// (the accounting counts live characters only, which is what a compacted string heap holds).
//
// The space is made active for the current thread with StringSpace::Use; strings made while no
// space is active are not charged. A space must outlive the strings charged to it.
class StringSpace {
 public:
  static constexpr int64_t kDefaultSize = 1 << 20;  // 1 MiB of string data
  explicit StringSpace(int64_t size = kDefaultSize) : size_(size) {}
  StringSpace(const StringSpace&) = delete;
  StringSpace& operator=(const StringSpace&) = delete;

  int64_t Size() const { return size_; }
  void SetSize(int64_t size) { size_ = size; }
  int64_t Used() const { return used_; }
  int64_t Free() const { return size_ > used_ ? size_ - used_ : 0; }

  // Takes n more bytes; raises 14 when they do not fit.
  void Charge(int64_t n);
  void Release(int64_t n) { used_ -= n; }

  static StringSpace* Active();

  // Makes a space the active one for the lifetime of this object.
  class Use {
   public:
    explicit Use(StringSpace& space);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    StringSpace* previous_;
  };

 private:
  int64_t size_;
  int64_t used_ = 0;
};

class Str {
 public:
  Str() = default;
  Str(const char* text) : Str(std::string_view(text)) {}  // NOLINT: literals read naturally
  Str(std::string_view text);                             // NOLINT
  Str(const Str& other) : Str(other.view()) { glyphs_ = other.glyphs_; }
  Str(Str&& other) noexcept
      : text_(std::move(other.text_)),
        glyphs_(std::move(other.glyphs_)),
        space_(other.space_),
        charged_(other.charged_) {
    other.text_.clear();
    other.glyphs_.clear();
    other.space_ = nullptr;
    other.charged_ = 0;
  }
  ~Str() { Uncharge(); }
  Str& operator=(const Str& other);
  Str& operator=(Str&& other) noexcept;

  int size() const { return static_cast<int>(text_.size()); }
  bool empty() const { return text_.empty(); }
  std::string_view view() const { return text_; }
  const std::string& str() const { return text_; }
  const char* data() const { return text_.data(); }
  // 0-based byte access.
  uint8_t at(int i) const { return static_cast<uint8_t>(text_[i]); }
  // Writes a plain character (one without a glyph beyond the code page).
  void set(int i, uint8_t c) {
    text_[i] = static_cast<char>(c);
    if (!glyphs_.empty()) glyphs_[static_cast<size_t>(i)] = 0;
  }
  // The characters themselves, for a read straight into the string's own storage; the length
  // stays as it is.
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(text_.data()); }

  // The text of a UTF-8 document carries, for each character, the extension of its cell: the
  // number of a glyph beyond the code page (platform/extra_glyphs.h), whose stand-in the character
  // is. Empty when every extension is 0, as for all code page 437 text; whatever writes plain
  // characters clears them, and copies and exchanges take them along.
  const std::vector<uint16_t>& glyphs() const { return glyphs_; }
  uint16_t glyphAt(int i) const { return glyphs_.empty() ? 0 : glyphs_[static_cast<size_t>(i)]; }
  // Sets the extensions: one for each character, or none. The string's own storage for them is
  // reused.
  void SetGlyphs(const std::vector<uint16_t>& glyphs) {
    glyphs_.assign(glyphs.begin(), glyphs.end());
    if (!glyphs_.empty()) glyphs_.resize(text_.size(), 0);
  }

  // Appends text; raises 14 when the result would be too long or the space is full.
  void append(std::string_view more);
  // Replaces the whole text.
  void assign(std::string_view text);
  // Changes the length (new characters are spaces); raises 14 as append does.
  void resize(int n, char fill = ' ');
  void clear() { assign({}); }
  // Exchanges two strings without copying text.
  void swap(Str& other) noexcept {
    std::swap(text_, other.text_);
    std::swap(glyphs_, other.glyphs_);
    std::swap(space_, other.space_);
    std::swap(charged_, other.charged_);
  }

  friend bool operator==(const Str& a, const Str& b) {
    return a.text_ == b.text_ && a.glyphs_ == b.glyphs_;
  }
  friend bool operator==(const Str& a, std::string_view b) {
    return a.glyphs_.empty() && a.text_ == b;
  }
  friend bool operator==(const Str& a, const char* b) {
    return a.glyphs_.empty() && a.text_ == std::string_view(b);
  }

 private:
  void Recharge(int64_t newLength);
  void Uncharge() noexcept;
  std::string text_;
  std::vector<uint16_t> glyphs_;
  StringSpace* space_ = nullptr;
  int64_t charged_ = 0;
};

inline void swap(Str& a, Str& b) noexcept {
  a.swap(b);
}

// --- the string operations
Str Concat(const Str& a, const Str& b);
// Negative, zero or positive as a is less than, equal to or greater than b.
int CompareText(const Str& a, const Str& b);
Str UpperCase(const Str& text);
Str TrimLeft(const Str& text);
Str TrimRight(const Str& text);
Str LeftText(const Str& text, int n);
Str RightText(const Str& text, int n);
Str MidText(const Str& text, int start, std::optional<int> count = std::nullopt);
int FindText(int start, const Str& text, const Str& pattern);
inline int LengthOf(const Str& text) {
  return text.size();
}
Str CharText(int code);
int CharCode(const Str& text);
Str SpaceText(int n);
Str RepeatText(int n, const Str& text);
Str NumberText(int value);
double NumberValue(const Str& text);
void PadAssign(const Str& source, Str& target);
void ReplaceAt(Str& target, int start, std::optional<int> count, const Str& source);
inline void ReplaceAt(Str& target, int start, const Str& source) {
  ReplaceAt(target, start, std::nullopt, source);
}

}  // namespace manual::console
