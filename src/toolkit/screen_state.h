// State of the screen toolkit: display detection and the field editor.
#pragma once

#include <cstdint>

namespace manual::toolkit {

// Filled by DetectDisplay on the first screen access; every field 0 before.
struct ScreenState {
  uint16_t screenBase = 0;    // 0: not yet detected; else 0xB000 or 0xB800
  uint16_t retracePort = 0;   // 0: access at once; else the status port to watch (3DAh)
  uint16_t displayClass = 0;  // 1-11 after detection
  uint8_t mousePresent = 0;
};

// Kept from one EditField call to the next so that a later call can resume the field.
struct EditFieldState {};

}  // namespace manual::toolkit
