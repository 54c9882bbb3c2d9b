// A console on a headless PC, its string space the active one while it lives: the machine the
// layer tests, the benchmarks and the fuzz targets build on.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "platform/headless.h"

namespace manual::testing {

struct HeadlessMachine : platform::HeadlessPc {
  explicit HeadlessMachine(int64_t stringSpace = console::StringSpace::kDefaultSize)
      : con(pc, stringSpace) {}
  HeadlessMachine(const HeadlessMachine&) = delete;
  HeadlessMachine& operator=(const HeadlessMachine&) = delete;

  console::Console con;
  console::StringSpace::Use use{con.space};
};

}  // namespace manual::testing
