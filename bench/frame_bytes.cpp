// Bytes per frame: the frame writer's output for the reader's own frames on the benchmark
// document, with the sequences of tmux-256color (bench/frame_terminal.h). A walk through the
// document as the key loop does it (the move, the scroll markers, the redraw), each frame written
// from what the previous one left, on a terminal of 25 lines and on ones of 24 and 23 (the PC's
// rows as the row plan puts them). Prints a Markdown table: the frame, how many, and the bytes per
// frame for each size. Counts only: it is run by hand and is never a test.
//
//   frame_bytes
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "document.h"
#include "frame_terminal.h"
#include "platform/row_plan.h"
#include "platform/shown_screen.h"
#include "support/machine.h"
#include "toolkit/toolkit.h"
#include "viewer/line_window.h"
#include "viewer/viewer.h"

namespace manual::bench {
namespace {

constexpr const char* kDocName = "MANUAL.TXT";

struct Machine : testing::HeadlessMachine {
  toolkit::Toolkit tk{con};
};

// The view of the benchmark document left open (ModeKeep, an Escape pressed at once).
struct OpenView {
  Machine m;
  viewer::Viewer v{m.tk};
  console::Str name{kDocName};
  int width = 78, rows = 22, attr = 31, clean = 0, mode = viewer::kModeKeep;

  OpenView() {
    m.backend.Key(platform::key::kEscape);
    viewer::ViewDocument(v, name, width, rows, attr, clean, mode);
  }
  ~OpenView() {
    mode = viewer::kModeEnd;
    viewer::ViewDocument(v, name, width, rows, attr, clean, mode);
  }
};

platform::TerminalCodes CodesOf(int lines) {
  platform::TerminalCodes codes = AnsiCodes();
  codes.lines = lines;
  return codes;
}

struct Walk {
  explicit Walk(int lines) : lines(lines) {}
  int lines;
  OpenView view;
  platform::FrameWriter writer{CodesOf(lines), AnsiGlyphs(), AnsiLooks()};
  platform::ShownScreen shown;
  size_t total = 0;

  size_t Frame(bool clearFirst) {
    platform::CellArray composed;
    const platform::RowPlan plan = platform::PlanRows(view.m.pc.cells, -1, lines);
    platform::ComposeRows(plan, view.m.pc.cells, composed);
    std::string out;
    writer.Write(composed, shown, clearFirst, out);
    total += out.size();
    return out.size();
  }
  // `count` key presses of one kind; the bytes of all their frames.
  size_t Keys(int count, void (*move)(viewer::LineWindow&)) {
    size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
      if (move != nullptr) move(view.v.window);
      viewer::UpdateScrollMarkers(view.v);
      viewer::RedrawWindow(view.v);
      bytes += Frame(false);
    }
    return bytes;
  }
  size_t Sideways(int count, int step) {
    size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
      view.v.view.firstColumn += step;
      viewer::UpdateScrollMarkers(view.v);
      viewer::RedrawWindow(view.v);
      bytes += Frame(false);
    }
    return bytes;
  }
};

constexpr int kSizes[] = {25, 24, 23};

int Run() {
  struct Line {
    const char* what;
    int frames;
    size_t bytes[3];
  };
  std::vector<Line> lines;
  for (int size = 0; size < 3; ++size) {
    Walk walk(kSizes[size]);
    std::vector<std::pair<const char*, std::pair<int, size_t>>> rows = {
        {"first frame", {1, walk.Frame(true)}},
        {"Down", {20, walk.Keys(20, viewer::LineDown)}},
        {"Up", {20, walk.Keys(20, viewer::LineUp)}},
        {"PgDn", {10, walk.Keys(10, viewer::PageDown)}},
        {"PgUp", {10, walk.Keys(10, viewer::PageUp)}},
        {"End", {1, walk.Keys(1, viewer::GoBottom)}},
        {"Home", {1, walk.Keys(1, viewer::GoTop)}},
        {"Right", {10, walk.Sideways(10, 1)}},
        {"Left", {10, walk.Sideways(10, -1)}},
        {"repaint (cleared first)", {1, walk.Frame(true)}},
    };
    rows.push_back({"the whole walk", {84, walk.total}});
    for (size_t i = 0; i < rows.size(); ++i) {
      if (size == 0) lines.push_back({rows[i].first, rows[i].second.first, {}});
      lines[i].bytes[size] = rows[i].second.second;
    }
  }
  std::printf("| frame | frames | bytes per frame, 25 lines | 24 lines | 23 lines |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const Line& line : lines) {
    std::printf("| %s | %d |", line.what, line.frames);
    for (size_t bytes : line.bytes)
      std::printf(" %.1f |", static_cast<double>(bytes) / line.frames);
    std::printf("\n");
  }
  return 0;
}

// The document in a temporary directory that is the current directory while the walk runs.
int InDocumentDirectory() {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return 1;
  std::string pattern = (std::filesystem::temp_directory_path() / "manual-bytes-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  int status = 1;
  {
    std::ofstream out(pattern + "/" + kDocName, std::ios::binary | std::ios::trunc);
    std::string text = MakeDocument();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (out && chdir(pattern.c_str()) == 0) {
      status = Run();
      if (chdir(cwd) != 0) status = 1;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
  return status;
}

}  // namespace
}  // namespace manual::bench

int main() {
  if (manual::bench::InDocumentDirectory() != 0) {
    std::fprintf(stderr, "frame_bytes: cannot write the document into a temporary directory\n");
    return 1;
  }
  return 0;
}
