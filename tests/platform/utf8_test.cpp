// UTF-8 bytes of characters at the edges of each length.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace manual::platform {
namespace {

TEST(Utf8, EachLengthAtItsEdges) {
  const struct {
    char32_t ch;
    const char* bytes;
  } cases[] = {
      {U'\0', "\x00"},
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {U'é', "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {U'░', "\xE2\x96\x91"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    const std::string expected(c.bytes, c.ch == 0 ? 1 : std::char_traits<char>::length(c.bytes));
    EXPECT_EQ(Utf8(c.ch), expected) << "U+" << std::hex << static_cast<uint32_t>(c.ch);
  }
  // Appending keeps what was there.
  std::string out = "x";
  AppendUtf8(U'é', out);
  AppendUtf8(U'!', out);
  EXPECT_EQ(out, "x\xC3\xA9!");
}

}  // namespace
}  // namespace manual::platform
