// Program control: the program object that owns every layer's state, the program entry with its
// presence test, StartViewer and the program-level error screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
  // Memory kept back from the start and given up when memory has run out, so that the memory
  // screen can still be shown.
  std::unique_ptr<char[]> memoryReserve;
  static constexpr size_t kMemoryReserve = 64 * 1024;
};

struct RunResult {
  int status = 0;
  // An error that no handler took (raised while the error screen itself ran).
  std::optional<console::ErrorNumber> unhandledError;
};

// Runs the program from its entry to its end. Every error that no procedure handler takes reaches
// the error screen, memory that runs out (std::bad_alloc) as error 7.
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
