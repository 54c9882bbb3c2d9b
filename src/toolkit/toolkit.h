// The screen and input toolkit and the handle-based file access: one context object holding the
// toolkit's state (display detection, field editor, file error state).
#pragma once

#include "console/console.h"
#include "platform/pc.h"
#include "toolkit/file_access_state.h"
#include "toolkit/screen_state.h"

namespace manual::toolkit {

struct Toolkit {
  explicit Toolkit(console::Console& console) : con(console), pc(console.pc) {}
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;

  console::Console& con;
  platform::Pc& pc;
  ScreenState screen;
  EditFieldState editor;
  FileAccessState files;
};

}  // namespace manual::toolkit
