// Program control: the program object that owns every layer's state, the program entry with its
// presence test, StartViewer and the program-level error screen.
#pragma once

#include <cstdint>
#include <optional>

#include "console/console.h"
#include "platform/pc.h"
#include "toolkit/toolkit.h"
#include "viewer/viewer.h"

namespace manual::app {

struct Program {
  explicit Program(platform::Pc& machine,
                   int64_t stringSpaceSize = console::StringSpace::kDefaultSize);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  platform::Pc& pc;
  console::Console con;
  toolkit::Toolkit tk;
  viewer::Viewer viewer;
};

struct RunResult {
  int status = 0;
  // An error that no handler took (raised while the error screen itself ran).
  std::optional<console::ErrorNumber> unhandledError;
};

// Runs the program from its entry to its end.
RunResult RunProgram(Program& p);

// The parts of the start-up, for tests.
void ProgramEntry(Program& p);
[[noreturn]] void StartViewer(Program& p);
[[noreturn]] void ProgramErrorHandler(Program& p, console::ErrorNumber error);

// The texts of the error screen for an error number: three message lines and the key line.
struct ErrorScreenText {
  const char* lines[3];
  const char* keyLine;
};
ErrorScreenText ErrorScreenFor(console::ErrorNumber error);

}  // namespace manual::app
