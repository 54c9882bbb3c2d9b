/*
 * Numbers glyphs for the session: Intern searches the index that fits the character, and on a miss
 * appends an entry and records it in that same index.
 */
#include "platform/extra_glyphs.h"

namespace manual::platform {

ExtraGlyphs::ExtraGlyphs() {
  // Takes number 0, so that 0 can mean "none" in the indexes and in cells.
  glyphs_.push_back(ExtraGlyph{{}, 1, ' ', 0});
}

uint16_t ExtraGlyphs::Intern(std::string_view text, int width, uint8_t standIn,
                             char32_t character) {
  constexpr char32_t kBmpEnd = 0x10000;
  if (character != 0 && character < kBmpEnd) {
    // U+20AC is looked up in block 20h at place ACh.
    if (const auto& block = byBmpCharacter_[character >> 8]; block != nullptr)
      if (const uint16_t known = (*block)[character & 0xFF]; known != 0) return known;
  } else if (character != 0) {
    auto found = byCharacter_.find(character);
    if (found != byCharacter_.end()) return found->second;
  } else {
    auto found = byText_.find(std::string(text));  // a base with marks: rare
    if (found != byText_.end()) return found->second;
  }
  // Checked after the lookups, so known glyphs still resolve when the table is full.
  if (Count() >= kMaxExtraGlyphs) return 0;
  const auto number = static_cast<uint16_t>(glyphs_.size());
  glyphs_.push_back(
      ExtraGlyph{std::string(text), static_cast<uint8_t>(width == 2 ? 2 : 1), standIn, character});
  if (character != 0 && character < kBmpEnd) {
    auto& block = byBmpCharacter_[character >> 8];
    // make_unique zeroes the block, which marks its characters as not yet numbered.
    if (block == nullptr) block = std::make_unique<std::array<uint16_t, 256>>();
    (*block)[character & 0xFF] = number;
  } else if (character != 0) {
    byCharacter_.emplace(character, number);
  } else {
    byText_.emplace(std::string(text), number);
  }
  return number;
}

}  // namespace manual::platform
