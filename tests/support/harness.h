// Test harness: temporary working directories and a program on a headless PC.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "manual/program.h"
#include "platform/headless.h"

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

// Builds a text of lines joined with CR LF (each line, the last included, ends in CR LF).
std::string CrLfLines(int count, const std::string& prefix = "Line ");

// A headless PC with a program on it.
struct Session {
  explicit Session(int64_t stringSpace = console::StringSpace::kDefaultSize)
      : pc(backend), program(pc, stringSpace) {}
  platform::HeadlessBackend backend;
  platform::Pc pc;
  app::Program program;

  app::RunResult Run() { return app::RunProgram(program); }

  // Screen access, rows and columns from 1.
  uint8_t Char(int row, int column) const;
  uint8_t Attr(int row, int column) const;
  // The characters of a row, columns first to last, as code page 437 bytes.
  std::string Row(int row, int first = 1, int last = 80) const;
  // The whole screen as 25 lines of text, for failure messages.
  std::string Dump() const;
};

}  // namespace manual::testing
