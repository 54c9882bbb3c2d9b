// Test harness: a program on a headless PC.
#pragma once

#include <cstdint>
#include <string>

#include "app/program.h"
#include "platform/headless.h"
#include "support/files.h"
#include "support/screen.h"

namespace manual::testing {

// A headless PC with a program on it. The program's string space is the active one while the
// session lives, as it is while the program runs, so that a test can call the program's pieces
// directly.
struct Session : platform::HeadlessPc {
  explicit Session(int64_t stringSpace = console::StringSpace::kDefaultSize)
      : program(pc, stringSpace) {}
  app::Program program;

  app::RunResult Run() { return app::RunProgram(program); }

  // Screen access, rows and columns from 1.
  uint8_t Char(int row, int column) const;
  uint8_t Attr(int row, int column) const;
  // The characters of a row, columns first to last, as code page 437 bytes.
  std::string Row(int row, int first = 1, int last = 80) const;
  // The whole screen as 25 lines of text, for failure messages.
  std::string Dump() const;

 private:
  console::StringSpace::Use use_{program.con.space};
};

}  // namespace manual::testing
