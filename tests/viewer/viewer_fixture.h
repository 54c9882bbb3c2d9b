// A viewer on a headless PC with a document in a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "platform/headless.h"
#include "support/files.h"
#include "support/machine.h"
#include "support/screen.h"
#include "toolkit/toolkit.h"
#include "viewer/viewer.h"

namespace manual::viewer {

namespace key = platform::key;

class ViewerTest : public ::testing::Test, protected manual::testing::HeadlessMachine {
 protected:
  testing::TempDir dir;
  toolkit::Toolkit tk{con};
  Viewer v{tk};

  console::Str fileName{"manual.txt"};
  int width = 78, rows = 22, attr = 31, clean = 0, mode = 0;

  void Doc(const std::string& bytes) { dir.Write("MANUAL.TXT", bytes); }
  void Keys(std::initializer_list<platform::KeyEvent> keys) {
    for (auto k : keys) backend.Key(k);
  }
  void Type(const std::string& text) { backend.Text(text); }

  // Runs the viewer; in ModeKeep (the default here) Escape leaves the screen as the view showed it.
  void View(int viewMode = 1) {
    mode = viewMode;
    ViewDocument(v, fileName, width, rows, attr, clean, mode);
  }
  // Keys, then Escape, in a view that stays on the screen.
  void ViewKeys(std::initializer_list<platform::KeyEvent> keys, int viewMode = 1) {
    Keys(keys);
    backend.Key(key::kEscape);
    View(viewMode);
  }

  uint8_t Char(int r, int c) const { return testing::CharAt(pc.cells, r, c); }
  uint8_t Attr(int r, int c) const { return testing::AttrAt(pc.cells, r, c); }
  std::string Text(int r, int first = 1, int last = 80) const {
    return testing::RowText(pc.cells, r, first, last);
  }
  // Text area row k (1-22), the 78 cells inside the frame.
  std::string WindowRow(int k) const { return Text(k + 1, 2, 79); }
  static std::string Padded(const std::string& s, size_t n = 78) {
    std::string r = s.substr(0, n);
    r.resize(n, ' ');
    return r;
  }
  // Column of the horizontal marker on row 24, 0 when none.
  int HorizontalMarker() const {
    for (int c = 3; c <= 78; ++c)
      if (Char(24, c) == 4) return c;
    return 0;
  }
  int VerticalMarker() const {
    for (int r = 3; r <= 22; ++r)
      if (Char(r, 80) == 4) return r;
    return 0;
  }
  std::string Dump() const { return testing::ScreenDump(pc.cells); }
};

}  // namespace manual::viewer
