// State of the handle-based file access.
#pragma once

#include <array>
#include <cstdint>

namespace manual::toolkit {

struct FileAccessState {
  int16_t errorState = 0;  // FileErrorState: 0 after a successful file operation

  // Guard state, meaningful only while one file operation runs.
  uint8_t dosMajor = 0;      // DOS major version, read when the operation starts
  uint8_t criticalFlag = 0;  // set when a DOS call of the operation met a critical error

  // Working storage of the operations.
  std::array<char, 65> nameBuffer{};  // OpenFile: 1 to 64 characters and a byte 0
  uint8_t scratch = 0;                // FileAtEnd: the byte it looks at
};

}  // namespace manual::toolkit
