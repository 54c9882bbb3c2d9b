/*
 * Supports tests of the whole program with a scratch directory to run in and ways to read the
 * headless PC's screen back. The Session methods read pc.cells as it stands at the call, with Row
 * and Dump going through Char for each cell.
 */
#include "support/harness.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace manual::testing {

TempDir::TempDir() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) throw std::runtime_error("getcwd");
  previous_ = buf;
  std::string tmpl = (std::filesystem::temp_directory_path() / "manual-test-XXXXXX").string();
  // mkdtemp replaces the X's in tmpl itself, so path_ can be taken only afterwards.
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
  if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir");
}

TempDir::~TempDir() {
  if (chdir(previous_.c_str()) != 0) {
  }
  std::error_code ec;
  // Gives the owner back the rights on the directory itself, which a test may have taken away;
  // without them its entries could not be removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, std::string_view bytes) const {
  std::ofstream out(path_ + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string CrLfLines(int count, const std::string& prefix) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\r\n";
  return text;
}

// Cells lie row by row, 80 to a row, so row 2, column 3 is index 82. The low byte is the
// character, the next one the attribute.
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
