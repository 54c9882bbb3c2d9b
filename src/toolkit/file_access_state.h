// State of the handle-based file access.
#pragma once

#include <cstdint>

namespace manual::toolkit {

struct FileAccessState {
  int16_t errorState = 0;  // FileErrorState: 0 after a successful file operation
};

}  // namespace manual::toolkit
