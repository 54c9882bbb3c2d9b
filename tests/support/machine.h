// A console on a headless PC, its string space the active one while it lives: the machine the
// layer tests, the benchmarks and the fuzz targets build on. A smaller string space is
// con.space.SetSize(n), before anything is made in it.
#pragma once

#include "console/console.h"
#include "platform/headless.h"

namespace manual::testing {

struct HeadlessMachine : platform::HeadlessPc {
  console::Console con{pc};

 private:
  console::StringSpace::Use use_{con.space};
};

}  // namespace manual::testing
