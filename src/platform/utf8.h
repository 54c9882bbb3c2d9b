// UTF-8: how the terminal and the spooler get characters beyond ASCII.
#pragma once

#include <string>

namespace manual::platform {

// Appends the UTF-8 bytes of Unicode character `ch` (one to four bytes).
void AppendUtf8(char32_t ch, std::string& out);

// The UTF-8 bytes of Unicode character `ch`.
inline std::string Utf8(char32_t ch) {
  std::string out;
  AppendUtf8(ch, out);
  return out;
}

}  // namespace manual::platform
