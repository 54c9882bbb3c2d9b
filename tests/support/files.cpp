/*
 * Gives tests a scratch directory to run in, files with exact contents and readable failure
 * messages. A TempDir makes itself the current directory, so relative paths used by a test land
 * inside it until the destructor goes back and deletes it.
 */
#include "support/files.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace manual::console {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Str.
void PrintTo(const Str& s, std::ostream* os) {
  *os << '"';
  for (int i = 0; i < s.size(); ++i) {
    uint8_t c = s.at(i);
    // Quote and backslash are escaped as well, so a literal \x in the text cannot be mistaken for
    // an escape: a backslash prints as \x5c.
    if (c >= 32 && c < 127 && c != '\\' && c != '"') {
      *os << static_cast<char>(c);
    } else {
      static const char* hex = "0123456789abcdef";
      *os << "\\x" << hex[c >> 4] << hex[c & 15];
    }
  }
  *os << '"';
}
}  // namespace manual::console

namespace manual::testing {

TempDir::TempDir() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) throw std::runtime_error("getcwd");
  previous_ = buf;
  std::string tmpl = (std::filesystem::temp_directory_path() / "manual-test-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
  if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir");
}

TempDir::~TempDir() {
  if (chdir(previous_.c_str()) != 0) {
  }
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, std::string_view bytes) const {
  std::ofstream out(path_ + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string CrLfLines(int count, const std::string& prefix) {
  return CrLfLines(1, count, prefix);
}

// Both ends are included, and a first greater than last gives an empty text.
std::string CrLfLines(int first, int last, const std::string& prefix) {
  std::string text;
  for (int i = first; i <= last; ++i) text += prefix + std::to_string(i) + "\r\n";
  return text;
}

}  // namespace manual::testing
