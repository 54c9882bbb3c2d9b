// A console on a headless PC with its string space in use: the base of the layer tests' fixtures.
#pragma once

#include "console/console.h"
#include "platform/headless.h"

namespace manual::testing {

struct HeadlessMachine {
  platform::HeadlessBackend backend;
  platform::Pc pc{backend};
  console::Console con{pc};
  console::StringSpace::Use use{con.space};
};

}  // namespace manual::testing
