// The document viewer.
#pragma once

#include <functional>

#include "console/console.h"
#include "toolkit/toolkit.h"

namespace manual::viewer {

struct Viewer {
  explicit Viewer(toolkit::Toolkit& toolkit) : tk(toolkit), con(toolkit.con) {}
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  toolkit::Toolkit& tk;
  console::Console& con;
  // The print menu, reached with P; set by program control.
  std::function<void()> printMenu;
};

// Shows a document in a framed window and runs its key loop.
void ViewDocument(Viewer& v, console::Str& fileName, int& windowWidth, int& windowRows,
                  int& textAttr, int& cleanOption, int& viewMode);

}  // namespace manual::viewer
