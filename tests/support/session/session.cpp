#include "support/session.h"

namespace manual::testing {

uint8_t Session::Char(int row, int column) const {
  return static_cast<uint8_t>(pc.cells[(row - 1) * 80 + (column - 1)] & 0xFF);
}

uint8_t Session::Attr(int row, int column) const {
  return static_cast<uint8_t>(pc.cells[(row - 1) * 80 + (column - 1)] >> 8);
}

std::string Session::Row(int row, int first, int last) const {
  std::string s;
  for (int c = first; c <= last; ++c) s.push_back(static_cast<char>(Char(row, c)));
  return s;
}

std::string Session::Dump() const {
  std::string s;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      uint8_t ch = Char(r, c);
      s.push_back(ch >= 32 && ch < 127 ? static_cast<char>(ch) : '.');
    }
    s.push_back('\n');
  }
  return s;
}

}  // namespace manual::testing
