#include "platform/keys.h"

#include <gtest/gtest.h>

namespace manual::platform {
namespace {

TEST(KeysTest, ExtendedKeysAreCharacterZeroOrAPrefixWithAScanCode) {
  const struct {
    KeyEvent key;
    bool extended;
  } cases[] = {
      {key::kUp, true},                         // keypad Up: character 0
      {{0, 0}, true},                           // character 0 without a scan code is still extended
      {{kExtendedPrefix, scan::kUp}, true},     // the separate Up arrow
      {{kExtendedPrefixAlt, scan::kUp}, true},  // the same, as some keyboards report it
      {{kExtendedPrefix, 0}, false},            // character 224 typed on its own
      {{kExtendedPrefixAlt, 0}, false},         // character 240 typed on its own
      {{'a', 30}, false},
      {key::kEnter, false},
      {key::kEscape, false},
      {{223, 1}, false},  // a high character with a scan code is no prefix
      {{241, 1}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsExtended(c.key), c.extended) << int(c.key.ch) << "/" << int(c.key.scan);
}

}  // namespace
}  // namespace manual::platform
