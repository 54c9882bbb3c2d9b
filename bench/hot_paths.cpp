// The reader's hot paths on the headless PC: reading lines in 82-byte pieces, the background scan
// of a full document, End, a search that finds nothing, the moves of Down and PgDn, TAB expansion
// and the terminal presenter's change finding. Every benchmark reads the same document
// (bench/document.h, 779 lines), written once into a temporary directory that is the current
// directory while the benchmarks run.
#include <benchmark/benchmark.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/str.h"
#include "document.h"
#include "frame_terminal.h"
#include "platform/cp437.h"
#include "platform/frame_writer.h"
#include "platform/headless.h"
#include "platform/palette.h"
#include "platform/pc.h"
#include "platform/shown_screen.h"
#include "platform/utf8.h"
#include "support/machine.h"
#include "toolkit/file_access.h"
#include "toolkit/toolkit.h"
#include "viewer/line_clean.h"
#include "viewer/line_window.h"
#include "viewer/viewer.h"

namespace manual::bench {
namespace {

using console::Str;

constexpr const char* kDocName = "MANUAL.TXT";
constexpr int kRows = 22;
namespace key = platform::key;

// Bytes and lines of the document, known once it is written.
size_t documentBytes = 0;
int documentLines = 0;

// The headless machine with a toolkit on its console.
struct Machine : testing::HeadlessMachine {
  toolkit::Toolkit tk{con};
};

// A view of the document left open on the headless machine (ModeKeep, with an Escape pressed
// at once); it is ended when it goes.
struct OpenView {
  Machine m;
  viewer::Viewer v{m.tk};
  Str name{kDocName};
  int width = 78, rows = kRows, attr = 31, clean = 0, mode = viewer::kModeKeep;

  explicit OpenView(const char* document = kDocName) : name(document) {
    m.backend.Key(key::kEscape);
    viewer::ViewDocument(v, name, width, rows, attr, clean, mode);
  }
  ~OpenView() {
    mode = viewer::kModeEnd;
    viewer::ViewDocument(v, name, width, rows, attr, clean, mode);
  }
};

// A line window on the document with the background scan run to its end.
struct ScannedWindow {
  Machine m;
  viewer::LineWindow w{m.tk};
  bool ok = false;

  ScannedWindow() {
    viewer::InitWindow(w, kRows, 0);
    if (viewer::OpenWindow(w, Str(kDocName)) != -1) return;
    while (w.scanComplete == 0) viewer::ScanStep(w);
    ok = w.scanFrontier == documentLines + 1;
  }
  ~ScannedWindow() { toolkit::CloseFile(m.tk, w.docHandle); }
};

// ReadFileLine in 82-byte pieces from the start of the document to its end, pieces not joined.
void BM_ReadFileLinePieces(benchmark::State& state) {
  Machine m;
  toolkit::FileHandle h = -1;
  toolkit::OpenFile(m.tk, Str(kDocName), h);
  if (h < 0) return state.SkipWithError("cannot open the document");
  Str buffer = console::SpaceText(viewer::kReadBufferLength);
  int64_t pieces = 0;
  for (auto _ : state) {
    toolkit::SeekFile(m.tk, h, 0);
    for (;;) {
      Str piece = toolkit::ReadFileLine(m.tk, h, buffer);
      if (toolkit::FileError(m.tk) == console::err::kInputPastEnd) break;
      benchmark::DoNotOptimize(piece);
      ++pieces;
    }
  }
  toolkit::CloseFile(m.tk, h);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(documentBytes));
  state.SetItemsProcessed(pieces);
  state.counters["pieces"] = static_cast<double>(pieces) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReadFileLinePieces)->Unit(benchmark::kMicrosecond);

// Whole lines as the window reads them: JoinLine (the low-memory check, then pieces while the
// line goes on), line after line to the end of the document.
void BM_JoinLine(benchmark::State& state) {
  Machine m;
  viewer::LineWindow w(m.tk);
  viewer::InitWindow(w, kRows, 0);
  toolkit::OpenFile(m.tk, Str(kDocName), w.docHandle);
  if (w.docHandle < 0) return state.SkipWithError("cannot open the document");
  int64_t lines = 0;
  for (auto _ : state) {
    toolkit::SeekFile(m.tk, w.docHandle, 0);
    for (;;) {
      Str text;
      viewer::JoinLine(w, text);
      if (toolkit::FileError(m.tk) == console::err::kInputPastEnd) break;
      benchmark::DoNotOptimize(text);
      ++lines;
    }
  }
  if (lines != state.iterations() * documentLines)
    state.SkipWithError("JoinLine did not read every line once");
  toolkit::CloseFile(m.tk, w.docHandle);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(documentBytes));
  state.SetItemsProcessed(lines);
}
BENCHMARK(BM_JoinLine)->Unit(benchmark::kMicrosecond);

// The view's start and its whole background scan: InitWindow, OpenWindow (the first 22 lines),
// then ScanStep until scanComplete. Counts the DOS file calls and the reads and moves they ask of
// the operating system, per document line.
void BM_BackgroundScan(benchmark::State& state) {
  Machine m;
  viewer::LineWindow w(m.tk);
  uint64_t calls = 0, systemCalls = 0;
  for (auto _ : state) {
    uint64_t before = m.pc.files.operations, systemBefore = m.pc.files.systemCalls;
    viewer::InitWindow(w, kRows, 0);
    if (viewer::OpenWindow(w, Str(kDocName)) != -1) return state.SkipWithError("open failed");
    while (w.scanComplete == 0) viewer::ScanStep(w);
    toolkit::CloseFile(m.tk, w.docHandle);
    calls += m.pc.files.operations - before;
    systemCalls += m.pc.files.systemCalls - systemBefore;
  }
  if (w.scanFrontier != documentLines + 1) state.SkipWithError("the scan stopped early");
  state.SetItemsProcessed(state.iterations() * documentLines);
  const auto lines = static_cast<double>(state.iterations() * documentLines);
  state.counters["dos_calls_per_line"] = static_cast<double>(calls) / lines;
  state.counters["system_calls_per_line"] = static_cast<double>(systemCalls) / lines;
}
BENCHMARK(BM_BackgroundScan)->Unit(benchmark::kMicrosecond);

// End pressed right after the view opened: GoBottom finishes the scan, then reads the last
// 22 lines. The view's opening is not timed.
void BM_GoBottomFresh(benchmark::State& state) {
  Machine m;
  viewer::LineWindow w(m.tk);
  for (auto _ : state) {
    state.PauseTiming();
    viewer::InitWindow(w, kRows, 0);
    bool opened = viewer::OpenWindow(w, Str(kDocName)) == -1;
    state.ResumeTiming();
    if (!opened) return state.SkipWithError("open failed");
    viewer::GoBottom(w);
    state.PauseTiming();
    toolkit::CloseFile(m.tk, w.docHandle);
    state.ResumeTiming();
  }
  if (w.nextLine != documentLines + 1) state.SkipWithError("End did not reach the last line");
}
BENCHMARK(BM_GoBottomFresh)->Unit(benchmark::kMicrosecond);

// End once the scan is complete: the last 22 lines read from their known starts.
void BM_GoBottomScanned(benchmark::State& state) {
  ScannedWindow s;
  if (!s.ok) return state.SkipWithError("scan failed");
  for (auto _ : state) viewer::GoBottom(s.w);
  if (s.w.nextLine != documentLines + 1) state.SkipWithError("End did not reach the last line");
}
BENCHMARK(BM_GoBottomScanned)->Unit(benchmark::kMicrosecond);

// Down and PgDn on a scanned document, from the top down to the end and again (the moves back
// to the top are not timed). A move goes back to the top first when fewer than `ahead` lines
// lie below the window.
void TimeMoveDown(benchmark::State& state, void (*move)(viewer::LineWindow&), int ahead) {
  ScannedWindow s;
  if (!s.ok) return state.SkipWithError("scan failed");
  uint64_t systemCalls = 0;
  for (auto _ : state) {
    if (s.w.nextLine + ahead > documentLines) {
      state.PauseTiming();
      viewer::GoTop(s.w);
      state.ResumeTiming();
    }
    uint64_t before = s.m.pc.files.systemCalls;
    move(s.w);
    systemCalls += s.m.pc.files.systemCalls - before;
  }
  // The reads and moves of the document one move asks of the operating system.
  state.counters["system_calls"] =
      static_cast<double>(systemCalls) / static_cast<double>(state.iterations());
}

void BM_LineDown(benchmark::State& state) {
  TimeMoveDown(state, viewer::LineDown, 0);
}
BENCHMARK(BM_LineDown)->Unit(benchmark::kMicrosecond);

void BM_PageDown(benchmark::State& state) {
  TimeMoveDown(state, viewer::PageDown, kRows);
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMicrosecond);

// A search for a text the document does not hold, on a view whose scan is complete: the dialog
// (Enter on the text it offers), every line read, upper-cased, cleaned and searched, the
// "Match not found!" box and a key to take it away.
void BM_SearchNotFound(benchmark::State& state) {
  OpenView view;
  Machine& m = view.m;
  viewer::Viewer& v = view.v;
  if (!v.view.open) return state.SkipWithError("the view did not open");
  while (v.window.scanComplete == 0) viewer::ScanStep(v.window);
  bool boxShown = false;
  m.backend.onPump = [&](platform::Pc& pc, int wait) {
    if (wait >= 0) return;
    std::string message;
    for (int c = 32; c <= 47; ++c) message.push_back(static_cast<char>(pc.cells[4 * 80 + c - 1]));
    if (message == "Match not found!") boxShown = true;
  };
  for (auto _ : state) {
    v.search.searchText = Str("xyzzy plugh");
    m.backend.Key(key::kEnter);   // the dialog offers the text
    m.backend.Key(key::kEscape);  // takes the box away
    viewer::SearchDocument(v);
  }
  if (!boxShown || v.search.matchFound || !m.backend.ScriptDone())
    state.SkipWithError("the search did not end in \"Match not found!\"");
  state.SetItemsProcessed(state.iterations() * documentLines);
}
BENCHMARK(BM_SearchNotFound)->Unit(benchmark::kMicrosecond);

// The same search typed into a new view: ViewDocument opens and draws the view, F3, the text,
// Enter, a key for the box, Escape. The search runs the scan itself for the lines past it.
void BM_SearchNotFoundView(benchmark::State& state) {
  Machine m;
  for (auto _ : state) {
    viewer::Viewer v(m.tk);
    Str name(kDocName);
    int width = 78, rows = kRows, attr = 31, clean = 0, mode = viewer::kModeFull;
    m.backend.Key(key::kF3);
    m.backend.Text("xyzzy plugh");
    m.backend.Key(key::kEnter);
    m.backend.Key(key::kEscape);  // the box
    m.backend.Key(key::kEscape);  // the view
    viewer::ViewDocument(v, name, width, rows, attr, clean, mode);
    if (v.view.open || !m.backend.ScriptDone() || v.search.matchFound)
      return state.SkipWithError("the view did not run the search to its end");
  }
  state.SetItemsProcessed(state.iterations() * documentLines);
}
BENCHMARK(BM_SearchNotFoundView)->Unit(benchmark::kMicrosecond);

// TAB expansion of a 64-character table row with 7 TABs, and of a 76-character prose line
// without any (which comes back unchanged).
void BM_ExpandTabs(benchmark::State& state) {
  Machine m;
  const bool tabs = state.range(0) != 0;
  Str text(tabs ? "\tSensor\tValue\tUnit\tRange\t\tNotes on the reading\tend"
                : "The station reads the outdoor sensor and records each value in its memory.");
  for (auto _ : state) {
    Str out = viewer::ExpandTabs(text, viewer::kCleanTabWidth);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
  state.SetLabel(tabs ? "7 TABs" : "no TAB");
}
BENCHMARK(BM_ExpandTabs)->Arg(1)->Arg(0);

// The presenter's change finding after one Down: rows 2 to 23 all changed (text moved up a row)
// against what the terminal shows.
void BM_ShownScreenCompare(benchmark::State& state) {
  OpenView view;
  platform::ShownScreen shown;
  shown.Record(view.m.pc);
  viewer::LineDown(view.v.window);
  viewer::RedrawWindow(view.v);
  size_t runs = 0;
  for (auto _ : state) {
    platform::ShownScreen::Changes changes = shown.Compare(view.m.pc);
    runs = changes.runs.size();
    benchmark::DoNotOptimize(changes);
  }
  state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_ShownScreenCompare);

// The presenter's frames as the frame writer makes them (with the sequences of tmux-256color):
// the whole first screen, and the frame of one Down (rows 2 to 23 scrolled, the new line and the
// scroll bar written) or one PgDn. Counts the bytes per frame.
void TimeFrame(benchmark::State& state, void (*move)(viewer::LineWindow&)) {
  OpenView view;
  platform::ShownScreen before;
  if (move != nullptr) {
    before.Record(view.m.pc);
    move(view.v.window);
    viewer::RedrawWindow(view.v);
  }
  platform::FrameWriter writer = AnsiWriter();
  std::string out;
  for (auto _ : state) {
    platform::ShownScreen shown = before;
    out.clear();
    writer.Write(view.m.pc.cells, shown, move == nullptr, out);
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}

void BM_FrameFirst(benchmark::State& state) {
  TimeFrame(state, nullptr);
}
BENCHMARK(BM_FrameFirst);

void BM_FrameDown(benchmark::State& state) {
  TimeFrame(state, viewer::LineDown);
}
BENCHMARK(BM_FrameDown);

void BM_FramePageDown(benchmark::State& state) {
  TimeFrame(state, viewer::PageDown);
}
BENCHMARK(BM_FramePageDown);

// A writer made for the terminal and its first frame, as a fresh start of the reader does it:
// what the writer works out from the terminal's codes counts here.
void BM_FrameFirstWithNewWriter(benchmark::State& state) {
  OpenView view;
  std::string out;
  for (auto _ : state) {
    platform::FrameWriter writer = AnsiWriter();
    platform::ShownScreen shown;
    out.clear();
    writer.Write(view.m.pc.cells, shown, true, out);
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_FrameFirstWithNewWriter);

// Making a writer for the terminal: everything it works out from the terminal's codes.
void BM_FrameWriterMade(benchmark::State& state) {
  for (auto _ : state) {
    platform::FrameWriter writer = AnsiWriter();
    benchmark::DoNotOptimize(writer);
  }
}
BENCHMARK(BM_FrameWriterMade);

// --- the same text as code page 437 bytes and as UTF-8
//
// The document with accented letters: every third e as e acute and every fourth o as o with
// diaeresis (both in the code page); with `beyond`, every sixth space also becomes a dash between
// spaces, an em dash in UTF-8 (beyond the code page) and a hyphen in code page 437, so that both
// texts take the same cells.
std::string Accented(const std::string& plain, bool utf8, bool beyond) {
  std::string out;
  int es = 0, os = 0, spaces = 0;
  for (char c : plain) {
    if (c == 'e' && ++es % 3 == 0) {
      out += utf8 ? "\xC3\xA9" : "\x82";
    } else if (c == 'o' && ++os % 4 == 0) {
      out += utf8 ? "\xC3\xB6" : "\x94";
    } else if (c == ' ' && beyond && ++spaces % 6 == 0) {
      out += utf8 ? " \xE2\x80\x94 " : " - ";
    } else {
      out += c;
    }
  }
  return out;
}

// The files of the comparison, by benchmark argument: code page 437, UTF-8 with letters of the
// code page, code page 437 with hyphens, UTF-8 with em dashes.
constexpr const char* kTwinNames[] = {"CP437.TXT", "UTF8.TXT", "CP437X.TXT", "UTF8X.TXT"};

void LabelTwin(benchmark::State& state) {
  state.SetLabel(kTwinNames[state.range(0)]);
}

// Opening: OpenWindow (the encoding found, the first 22 lines shown) and the whole background
// scan.
void BM_TwinOpenAndScan(benchmark::State& state) {
  Machine m;
  viewer::LineWindow w(m.tk);
  const Str name(kTwinNames[state.range(0)]);
  for (auto _ : state) {
    viewer::InitWindow(w, kRows, 0);
    if (viewer::OpenWindow(w, name) != -1) return state.SkipWithError("open failed");
    while (w.scanComplete == 0) viewer::ScanStep(w);
    toolkit::CloseFile(m.tk, w.docHandle);
  }
  if (w.scanFrontier != documentLines + 1) state.SkipWithError("the scan stopped early");
  LabelTwin(state);
  state.SetItemsProcessed(state.iterations() * documentLines);
}
BENCHMARK(BM_TwinOpenAndScan)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Scrolling: Down from the top to the end of a scanned document, each line drawn into the cells
// as the view draws it.
void BM_TwinScrollDown(benchmark::State& state) {
  OpenView view(kTwinNames[state.range(0)]);
  viewer::Viewer& v = view.v;
  if (!v.view.open) return state.SkipWithError("the view did not open");
  while (v.window.scanComplete == 0) viewer::ScanStep(v.window);
  for (auto _ : state) {
    if (v.window.nextLine > documentLines) {
      state.PauseTiming();
      viewer::GoTop(v.window);
      state.ResumeTiming();
    }
    viewer::LineDown(v.window);
    viewer::RedrawWindow(v);
  }
  LabelTwin(state);
}
BENCHMARK(BM_TwinScrollDown)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Searching: the search for a text the document does not hold, as BM_SearchNotFound; with
// range(1) the text holds a letter of the code page (u with diaeresis, typed as the code page
// has it).
void BM_TwinSearchNotFound(benchmark::State& state) {
  OpenView view(kTwinNames[state.range(0)]);
  Machine& m = view.m;
  viewer::Viewer& v = view.v;
  if (!v.view.open) return state.SkipWithError("the view did not open");
  while (v.window.scanComplete == 0) viewer::ScanStep(v.window);
  const Str text(state.range(1) == 0 ? "xyzzy plugh" : "xyzzy pl\x81gh");
  for (auto _ : state) {
    v.search.searchText = text;
    m.backend.Key(key::kEnter);
    m.backend.Key(key::kEscape);
    viewer::SearchDocument(v);
  }
  if (v.search.matchFound || !m.backend.ScriptDone())
    state.SkipWithError("the search did not end in \"Match not found!\"");
  LabelTwin(state);
  state.SetItemsProcessed(state.iterations() * documentLines);
}
BENCHMARK(BM_TwinSearchNotFound)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The temporary directory holding the document; it is the current directory while it lives.
class DocumentDir {
 public:
  DocumentDir() {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) != nullptr) previous_ = cwd;
    std::string pattern = (std::filesystem::temp_directory_path() / "manual-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    std::string text = MakeDocument();
    std::ofstream out(path_ + "/" + kDocName, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    for (int i = 0; i < 4; ++i) {
      std::ofstream twin(path_ + "/" + kTwinNames[i], std::ios::binary | std::ios::trunc);
      const std::string bytes = Accented(text, i % 2 == 1, i >= 2);
      twin.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!twin) return;
    }
    documentBytes = text.size();
    for (size_t i = 0; i + 1 < text.size(); ++i)
      if (text[i] == '\r' && text[i + 1] == '\n') ++documentLines;
    ok_ = static_cast<bool>(out) && chdir(path_.c_str()) == 0;
  }
  ~DocumentDir() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
    }
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  bool ok() const { return ok_; }

 private:
  std::string path_;
  std::string previous_;
  bool ok_ = false;
};

}  // namespace
}  // namespace manual::bench

int main(int argc, char** argv) {
  manual::bench::DocumentDir dir;
  if (!dir.ok()) {
    std::fprintf(stderr, "hot_paths: cannot write the document into a temporary directory\n");
    return 1;
  }
  benchmark::AddCustomContext("document",
                              std::to_string(manual::bench::documentLines) + " lines, " +
                                  std::to_string(manual::bench::documentBytes) + " bytes");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
