// Test helpers: temporary working directories and fixture files.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "console/str.h"

namespace manual::console {
// Shows a string in test failure messages with its control and high bytes escaped.
void PrintTo(const Str& s, std::ostream* os);
}  // namespace manual::console

namespace manual::testing {

// A fresh temporary directory that is the current directory while this object lives.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes a file (bytes exactly as given) into the directory.
  void Write(const std::string& name, std::string_view bytes) const;

 private:
  std::string path_;
  std::string previous_;
};

// Builds a text of numbered lines, each (the last included) ended by CR LF: prefix + "1" to
// prefix + count, or prefix + first to prefix + last.
std::string CrLfLines(int count, const std::string& prefix = "Line ");
std::string CrLfLines(int first, int last, const std::string& prefix = "Line ");

}  // namespace manual::testing
