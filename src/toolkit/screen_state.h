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

// Kept from one EditField call to the next so that a later call can resume the field. Rows and
// columns count from 1; every field is 0 before the first call.
struct EditFieldState {
  int fieldRow = 0;              // row of the field of the most recent new edit
  int firstColumn = 0;           // its first cell
  int lastColumn = 0;            // its last cell
  int width = 0;                 // 0: no field yet
  uint8_t editAttr = 0;          // attrEdit of the most recent new edit (Alt+C)
  bool capitals = false;         // upperCase of the most recent new edit was 1
  bool insertMode = false;       // insert, else overwrite
  uint8_t savedCursorStart = 0;  // cursor shape when the most recent new edit began
  uint8_t savedCursorEnd = 0;
  int lastCursorColumn = 0;  // cursor column when the most recent call ended
};

}  // namespace manual::toolkit
