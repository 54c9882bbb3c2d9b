// Fuzzes the viewer: arbitrary documents read through the file access and the line window, driven
// by arbitrary scripts of the keys the viewer reacts to, on a headless PC.
//
// Input layout:
//   byte 0     flags: bit 0 selects ViewMode 1 (the view stays open on Escape and is ended with a
//              second call in ViewMode 5) instead of ViewMode 0; bits 1-7 fill the screen that
//              lies under the frame
//   byte 1     string space: 0-199 give 1024 + 48 * value bytes, small enough to reach the
//              low-memory exit; 200-255 the full size
//   byte 2     the document part is written 1 + value % 64 times in a row, so that documents of
//              more than 780 lines come cheaply
//   bytes 3-4  length of the document part, little-endian, cut to the bytes there are
//   then       the document part, then the key script: one step per byte (KeyStep)
// A missing header byte reads as 0. Escape always ends the script.
//
// Checked while the viewer waits for a key, and after it returned: the line index never has an
// entry beyond 780 and lineStart(1) is 1; nextLine stays within 1 to 781 and scanFrontier within
// 1 to 780, never falling back during one view; the frame, both scroll bars and the help line are
// intact, with exactly one marker on each track (the vertical one on rows 3 to 22); while the key
// loop polls, the text area shows the window's lines from firstColumn; column 80 of row 25 is
// never written; and the end of a view puts back exactly the screen that was under the frame.
// A broken check traps.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "fuzz_support.h"
#include "platform/headless.h"
#include "support/machine.h"
#include "toolkit/toolkit.h"
#include "viewer/viewer.h"

namespace {

using manual::console::Str;
using manual::console::StringSpace;
using manual::platform::HeadlessBackend;
using manual::platform::KeyEvent;
using manual::platform::kScreenCells;
using manual::platform::Pc;
using manual::viewer::Viewer;

// The checks run at every look for a key; they are kept out of the coverage the fuzzer steers by,
// which is meant to be the program's, and out of its comparison tracing, which would make them
// the slowest part of a run.
#define NOT_STEERING __attribute__((no_sanitize("coverage")))

constexpr int kTextAttr = 31;
constexpr int kBarAttr = 113;
constexpr int kHelpAttr = 0x1F;  // bright white on blue
constexpr int kHighlightAttr = 112;
constexpr uint8_t kMarker = 4;
constexpr uint8_t kTrack = 177;
constexpr int kWidth = 78;
constexpr int kRows = 22;

using manual::fuzzing::FileDir;

FileDir& Dir() {
  static FileDir dir("viewer", "MANUAL.TXT");
  return dir;
}

NOT_STEERING uint8_t CharAt(const Pc& pc, int row, int column) {
  return pc.cells.data()[(row - 1) * 80 + column - 1] & 0xFF;
}
NOT_STEERING uint8_t AttrAt(const Pc& pc, int row, int column) {
  return pc.cells.data()[(row - 1) * 80 + column - 1] >> 8;
}

// The frame's top border for MANUAL.TXT in a window 78 wide.
std::array<uint8_t, 80> TitleRow() {
  std::array<uint8_t, 80> row;
  row.fill(205);
  row[0] = 201;
  row[79] = 187;
  auto put = [&row](int column, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) row[static_cast<size_t>(column - 1) + i] = text[i];
  };
  put(33, "[ MANUAL.TXT ]");
  put(3, "[F3-Search]");
  return row;
}

// The frame, the scroll bars and the help line, as every view with these parameters draws them;
// the markers may stand anywhere on their tracks, but exactly once each.
NOT_STEERING void CheckFrame(const Pc& pc) {
  static const std::array<uint8_t, 80> title = TitleRow();
  for (int c = 1; c <= 80; ++c) {
    CHECK(CharAt(pc, 1, c) == title[static_cast<size_t>(c - 1)]);
    CHECK(AttrAt(pc, 1, c) == kTextAttr);
  }
  int verticalMarkers = 0;
  for (int r = 2; r <= 23; ++r) {
    CHECK(CharAt(pc, r, 1) == 186 && AttrAt(pc, r, 1) == kTextAttr);
    const uint8_t bar = CharAt(pc, r, 80);
    CHECK(AttrAt(pc, r, 80) == kBarAttr);
    if (r == 2) {
      CHECK(bar == 24);
    } else if (r == 23) {
      CHECK(bar == 25);
    } else {
      CHECK(bar == kTrack || bar == kMarker);
      if (bar == kMarker) ++verticalMarkers;
    }
  }
  CHECK(verticalMarkers == 1);
  CHECK(CharAt(pc, 24, 1) == 200 && AttrAt(pc, 24, 1) == kTextAttr);
  CHECK(CharAt(pc, 24, 80) == 188 && AttrAt(pc, 24, 80) == kTextAttr);
  CHECK(CharAt(pc, 24, 2) == 27 && AttrAt(pc, 24, 2) == kBarAttr);
  CHECK(CharAt(pc, 24, 79) == 26 && AttrAt(pc, 24, 79) == kBarAttr);
  int horizontalMarkers = 0;
  for (int c = 3; c <= 78; ++c) {
    const uint8_t bar = CharAt(pc, 24, c);
    CHECK(AttrAt(pc, 24, c) == kBarAttr);
    CHECK(bar == kTrack || bar == kMarker);
    if (bar == kMarker) ++horizontalMarkers;
  }
  CHECK(horizontalMarkers == 1);
  const std::string_view help = manual::viewer::kHelpText;
  for (int c = 1; c <= 79; ++c) {
    const size_t i = static_cast<size_t>(c - 1);
    CHECK(CharAt(pc, 25, c) == (i < help.size() ? static_cast<uint8_t>(help[i]) : ' '));
    CHECK(AttrAt(pc, 25, c) == kHelpAttr);
  }
}

// Every window row shows its line from firstColumn, 78 cells, padded with spaces.
NOT_STEERING void CheckTextArea(const Viewer& v, const Pc& pc) {
  const auto& lines = v.window.windowLines;
  const int first = v.view.firstColumn;
  for (int k = 1; k <= kRows; ++k) {
    const Str& line = lines[static_cast<size_t>(k)];
    for (int j = 0; j < kWidth; ++j) {
      const int position = first + j;
      const uint8_t want = position <= line.size() ? line.at(position - 1) : ' ';
      CHECK(CharAt(pc, k + 1, j + 2) == want);
      const uint8_t attr = AttrAt(pc, k + 1, j + 2);
      CHECK(attr == kTextAttr || attr == kHighlightAttr);
    }
  }
}

NOT_STEERING void CheckWindowState(const Viewer& v) {
  const auto& w = v.window;
  CHECK(w.nextLine >= 1 && w.nextLine <= 781);
  CHECK(w.scanComplete == 0 || w.scanComplete == -1);
  CHECK(w.widestLine >= 0);
  CHECK(v.view.firstColumn >= 1);
  // Released at the end of a view, else exactly entries 0 to 780.
  CHECK(w.lineStart.empty() || w.lineStart.size() == 781);
}

struct Observer {
  int restarts = 0;  // print-key restarts so far
  int viewOfLastPoll = -1;
  int lastFrontier = 0;
  int lastComplete = 0;
  // What the screen checks saw last: while the background scan runs, pass after pass of the key
  // loop leaves the screen and the window's lines as they were, and they need no new look.
  manual::platform::CellArray checkedCells{};
  std::vector<std::string> checkedLines;
  int checkedFirstColumn = 0;
  int checkedPolling = -1;  // the key loop polled (1) or a dialog waited (0)
};

NOT_STEERING bool SameAsChecked(const Viewer& v, const Pc& pc, int waitMs, const Observer& seen) {
  if (seen.checkedPolling != (waitMs >= 0) || seen.checkedFirstColumn != v.view.firstColumn ||
      seen.checkedCells != pc.cells || seen.checkedLines.size() != v.window.windowLines.size())
    return false;
  for (size_t k = 0; k < seen.checkedLines.size(); ++k)
    if (seen.checkedLines[k] != v.window.windowLines[k].view()) return false;
  return true;
}

NOT_STEERING void NoteChecked(const Viewer& v, const Pc& pc, int waitMs, Observer& seen) {
  seen.checkedPolling = waitMs >= 0;
  seen.checkedFirstColumn = v.view.firstColumn;
  seen.checkedCells = pc.cells;
  seen.checkedLines.resize(v.window.windowLines.size());
  for (size_t k = 0; k < seen.checkedLines.size(); ++k)
    seen.checkedLines[k] = v.window.windowLines[k].view();
}

// Checks made each time the program looks for a key.
NOT_STEERING void OnPump(const Viewer& v, const Pc& pc, int waitMs, Observer& seen) {
  CHECK(v.view.open);
  const auto& w = v.window;
  CheckWindowState(v);
  CHECK(w.lineStart.size() == 781);
  CHECK(w.lineStart[1] == 1);
  CHECK(w.scanFrontier >= 1 && w.scanFrontier <= 780);
  CHECK(w.windowLines.size() == static_cast<size_t>(kRows) + 1);
  for (int k = 1; k <= kRows; ++k) {
    const std::string_view text = w.windowLines[static_cast<size_t>(k)].view();
    CHECK(text.find('\t') == std::string_view::npos);
  }
  // Within one view the scan only goes forward, and once complete it stays complete.
  if (seen.viewOfLastPoll == seen.restarts) {
    CHECK(w.scanFrontier >= seen.lastFrontier);
    CHECK(!(seen.lastComplete == -1 && w.scanComplete == 0));
  }
  seen.viewOfLastPoll = seen.restarts;
  seen.lastFrontier = w.scanFrontier;
  seen.lastComplete = w.scanComplete;

  if (SameAsChecked(v, pc, waitMs, seen)) return;
  CheckFrame(pc);
  // The key loop polls (it never waits); the dialogs wait for their keys.
  if (waitMs >= 0) CheckTextArea(v, pc);
  NoteChecked(v, pc, waitMs, seen);
}

// A search reads every line of the document again, up to twice over; a few in one run reach all
// there is to reach, and more would only slow the fuzzer down. Later F3 steps press F1 instead.
constexpr int kMaxSearches = 6;

// One step of the key script.
void KeyStep(HeadlessBackend& backend, uint8_t b, int& searches) {
  if (b == 9 && ++searches > kMaxSearches) b = 18;
  namespace key = manual::platform::key;
  static constexpr KeyEvent kNamed[] = {
      key::kUp,        key::kDown,   key::kPageUp,    key::kPageDown, key::kHome,
      key::kEnd,       key::kLeft,   key::kRight,     key::kCtrlLeft, key::kF3,
      key::kEnter,     key::kEscape, key::kBackspace, key::kDelete,   key::kInsert,
      key::kAltC,      key::kAltR,   {0, 27},  // an extended key whose code is 27: not Escape
      key::kF1,                                // only a redraw
      key::kCtrlRight,                         // only a redraw
      key::kTab,                               // ignored by the key loop, ends the field edit
  };
  constexpr uint8_t kCount = sizeof kNamed / sizeof kNamed[0];
  if (b < kCount) {
    backend.Key(kNamed[b]);
  } else if (b == 21) {
    backend.WaitIdle();  // lets the background scan run to its end first
  } else if (b == 22) {
    for (int i = 0; i < 16; ++i) backend.Key(key::kRight);  // a long way right
  } else if (b == 23) {
    for (int i = 0; i < 16; ++i) backend.Key(key::kDown);  // a long way down
  } else if (b < 32) {
    backend.Key(KeyEvent{0, static_cast<uint8_t>(b + 40)});  // more extended keys
  } else {
    backend.Key(KeyEvent{b, 0});  // a typed character (P and p open the print menu)
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto byte = [&](size_t i) -> uint8_t { return i < size ? data[i] : 0; };
  const uint8_t flags = byte(0);
  const uint8_t spaceChoice = byte(1);
  const int repeats = 1 + byte(2) % 64;
  const size_t header = std::min<size_t>(size, 5);
  const size_t docLength =
      std::min<size_t>(static_cast<size_t>(byte(3) | (byte(4) << 8)), size - header);
  const std::string_view part(reinterpret_cast<const char*>(data) + header, docLength);
  const std::string_view script(part.data() + docLength, size - header - docLength);

  std::string document;
  document.reserve(part.size() * static_cast<size_t>(repeats));
  for (int i = 0; i < repeats; ++i) document.append(part);
  Dir().Write(document);
  FileDir::Inside inside(Dir());

  const int64_t spaceSize =
      spaceChoice < 200 ? 1024 + 48 * static_cast<int64_t>(spaceChoice) : StringSpace::kDefaultSize;
  manual::testing::HeadlessMachine machine;
  machine.con.space.SetSize(spaceSize);
  HeadlessBackend& backend = machine.backend;
  backend.idleLimit = 3;
  Pc& pc = machine.pc;
  manual::toolkit::Toolkit tk(machine.con);
  Viewer v(tk);

  int searches = 0;
  for (char c : script) KeyStep(backend, static_cast<uint8_t>(c), searches);
  backend.Key(manual::platform::key::kEscape);

  // The screen under the frame: any pattern will do, as long as it is not the frame's.
  for (int i = 0; i < kScreenCells; ++i)
    pc.cells[static_cast<size_t>(i)] =
        static_cast<uint16_t>(((i * 37 + (flags >> 1)) & 0xFF) | (((i * 11 + 5) & 0xFF) << 8));
  const manual::platform::Cell lastCell = pc.cells[kScreenCells - 1];
  manual::platform::CellArray underFrame = pc.cells;

  Observer seen;
  backend.onPump = [&](Pc& machine, int waitMs) { OnPump(v, machine, waitMs, seen); };
  // The print menu stands in here for the real one: it covers the screen with a pattern of its
  // own, which is then what the restarted view must put back when it ends. Column 80 of row 25
  // stays as it is.
  v.printMenu = [&] {
    ++seen.restarts;
    for (int i = 0; i < kScreenCells - 1; ++i)
      pc.cells[static_cast<size_t>(i)] =
          static_cast<uint16_t>(((i * 13 + seen.restarts) & 0xFF) | 0x4E00);
    underFrame = pc.cells;
  };

  Str fileName("manual.txt");
  int width = kWidth, rows = kRows, attr = kTextAttr, clean = 0;
  int mode = (flags & 1) ? 1 : 0;
  bool failed = false;  // a console service raised an error: the program would end here
  bool normalReturn = false;
  try {
    manual::viewer::ViewDocument(v, fileName, width, rows, attr, clean, mode);
    normalReturn = true;
  } catch (const manual::platform::ScriptExhausted&) {
    // The viewer waits for a key the script does not have (Escape went to a dialog).
  } catch (const manual::console::ServiceError&) {
    failed = true;
  }
  backend.onPump = nullptr;
  CheckWindowState(v);
  if (normalReturn) {
    CHECK(fileName == "MANUAL.TXT");
    CHECK(attr == kTextAttr);  // a search hit's redraw mode never shows in the colour
    CHECK(mode == 0 || mode == 1 || mode == 3);
  }

  // A view still open (left open on purpose, or left by a failure or an exhausted script) is
  // ended by a call in ModeEnd, which reads no key.
  if (v.view.open) {
    int end = manual::viewer::kModeEnd;
    try {
      manual::viewer::ViewDocument(v, fileName, width, rows, attr, clean, end);
    } catch (const manual::console::ServiceError&) {
      failed = true;
    }
  }
  CheckWindowState(v);

  CHECK(pc.cells[kScreenCells - 1] == lastCell);
  if (!failed && !v.view.open) {
    // The screen under the frame came back cell for cell; the help line stays.
    for (int i = 0; i < 24 * 80; ++i)
      CHECK(pc.cells[static_cast<size_t>(i)] == underFrame[static_cast<size_t>(i)]);
    const std::string_view help = manual::viewer::kHelpText;
    for (int c = 1; c <= 79; ++c) {
      const size_t i = static_cast<size_t>(c - 1);
      CHECK(CharAt(pc, 25, c) == (i < help.size() ? static_cast<uint8_t>(help[i]) : ' '));
    }
  }
  return 0;
}
