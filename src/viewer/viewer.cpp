#include "viewer/viewer.h"

#include <algorithm>

#include "toolkit/boxes.h"
#include "toolkit/file_access.h"
#include "toolkit/screen.h"
#include "toolkit/text_output.h"

namespace manual::viewer {

using console::Str;

namespace {

namespace scan = platform::scan;

Str Chars(std::initializer_list<uint8_t> codes) {
  std::string s;
  for (uint8_t c : codes) s.push_back(static_cast<char>(c));
  return Str(s);
}

// Gives up the view's tables and strings: the saved screen, the title, the window's lines.
void ReleaseView(Viewer& v) {
  std::vector<platform::Cell>().swap(v.view.frameSave);
  v.view.titleLine.clear();
  ReleaseWindow(v.window);
}

// Ends a view: puts back the screen under the frame, releases the tables, closes the document.
void EndView(Viewer& v) {
  ViewState& view = v.view;
  if (!view.frameSave.empty())
    toolkit::RestoreArea(v.tk, view.frameTop, view.frameLeft, view.FrameBottom(), view.FrameRight(),
                         view.frameSave.data());
  ReleaseView(v);
  toolkit::CloseFile(v.tk, v.window.docHandle);
  view.open = false;
}

void WriteHelpLine(Viewer& v) {
  ViewState& view = v.view;
  view.statusLine = console::SpaceText(79);
  console::PadAssign(kHelpText, view.statusLine);
  console::SetColor(v.con, 15, 1);
  console::Locate(v.con, 25, 1);
  console::PrintText(v.con, view.statusLine);
  console::Locate(v.con, 1, 1);
}

void Initialise(Viewer& v, Str& fileName) {
  ViewState& view = v.view;
  view.firstColumn = 1;
  ResetScrollMarkers(v);
  InitWindow(v.window, view.windowRows, view.cleanOption);
  view.frameTop = console::CursorRow(v.con);
  view.frameLeft = console::CursorColumn(v.con);
  console::Locate(v.con, std::nullopt, std::nullopt, 0);
  int f = 0, b = 0;
  toolkit::SplitColorAttr(view.textAttr, f, b);
  view.barAttr = toolkit::MakeColorAttr(b, f);
  view.frameSave.assign(static_cast<size_t>(toolkit::AreaCellCount(
                            view.frameTop, view.frameLeft, view.FrameBottom(), view.FrameRight())),
                        0);
  toolkit::SaveArea(v.tk, view.frameTop, view.frameLeft, view.FrameBottom(), view.FrameRight(),
                    view.frameSave.data());
  toolkit::ClearArea(v.tk, view.frameTop, view.frameLeft, view.FrameBottom(), view.FrameRight(),
                     view.textAttr);
  fileName = console::UpperCase(console::TrimLeft(console::TrimRight(fileName)));
  view.titleLine = BuildTitleLine(fileName, view.windowWidth);
  view.open = true;
}

void DrawFrame(Viewer& v) {
  ViewState& view = v.view;
  toolkit::PutTextAt(v.tk, view.frameTop, view.frameLeft, view.titleLine, view.textAttr);
  const int rows = view.windowRows;
  for (int i = 1; i <= rows; ++i) {
    toolkit::PutTextAt(v.tk, view.frameTop + i, view.frameLeft, Chars({186}), view.textAttr);
    if (rows > 2) {
      uint8_t c = i == 1 ? 24 : i == rows ? 25 : i == 2 ? 4 : 177;
      toolkit::PutTextAt(v.tk, view.frameTop + i, view.FrameRight(), Chars({c}), view.barAttr);
    } else {
      toolkit::PutTextAt(v.tk, view.frameTop + i, view.FrameRight(), Chars({186}), view.textAttr);
    }
  }
  Str bottom = Chars({200, 27, 4});
  bottom.append(std::string(static_cast<size_t>(view.windowWidth - 3), static_cast<char>(177)));
  bottom.append(Chars({26, 188}).view());
  toolkit::PutTextAt(v.tk, view.FrameBottom(), view.frameLeft, bottom, view.textAttr);
  toolkit::PaintArea(v.tk, view.FrameBottom(), view.frameLeft + 1, view.FrameBottom(),
                     view.frameLeft + view.windowWidth, view.barAttr);
  view.savedAttr = view.textAttr;
}

// The keys that only move the window over the document.
struct WindowMove {
  uint8_t scan;
  void (*move)(LineWindow&);
};
constexpr WindowMove kWindowMoves[] = {
    {scan::kUp, LineUp},         {scan::kDown, LineDown}, {scan::kPageUp, PageUp},
    {scan::kPageDown, PageDown}, {scan::kEnd, GoBottom},
};

// Does what the extended key with scan code `code` does in the view (other keys do nothing);
// returns how the window is redrawn after it.
Redraw DoKey(Viewer& v, uint8_t code) {
  ViewState& view = v.view;
  LineWindow& w = v.window;
  for (const WindowMove& m : kWindowMoves) {
    if (m.scan == code) {
      m.move(w);
      return Redraw::kWholeCells;
    }
  }
  switch (code) {
    case scan::kHome:
      GoTop(w);
      view.firstColumn = 1;
      break;
    case scan::kLeft:
      if (view.firstColumn > 1) --view.firstColumn;
      break;
    case scan::kRight:
      if (w.widestLine >= view.firstColumn) ++view.firstColumn;
      break;
    case scan::kCtrlLeft:
      view.firstColumn = 1;
      break;
    case scan::kF3:
      // A hit stays highlighted: the redraw after it keeps the colours of the cells.
      if (SearchDocument(v)) return Redraw::kCharactersOnly;
      break;
    default:
      break;
  }
  return Redraw::kWholeCells;
}

enum class LoopEnd { kReturn, kRestart };

LoopEnd KeyLoop(Viewer& v, int& viewMode) {
  LineWindow& w = v.window;
  for (;;) {
    ScanStep(w);
    Str k = console::PollKey(v.con);
    // A character typed beyond the code page is not the key of its stand-in.
    if (!k.empty() && k.glyphAt(0) == 0 && (k.at(0) == 'P' || k.at(0) == 'p')) {
      if (v.printMenu) v.printMenu();
      toolkit::CloseFile(v.tk, w.docHandle);
      viewMode = kModeFull;
      return LoopEnd::kRestart;
    }
    // Escape ends the view; of the other keys only the extended ones (NUL and a scan code) act.
    const bool escape = k.size() == 1 && k.at(0) == platform::key::kEscape.ch;
    if (k.size() < 2 && !escape) continue;
    const Redraw redraw = escape ? Redraw::kWholeCells : DoKey(v, k.at(1));
    UpdateScrollMarkers(v);
    if (escape) {
      if (viewMode == kModeFull) EndView(v);
      return LoopEnd::kReturn;
    }
    RedrawWindow(v, redraw);
  }
}

void RunView(Viewer& v, Str& fileName, int& viewMode) {
  ViewState& view = v.view;
  // A resume or an end asks for a view left open; without one there is nothing to resume, so a
  // resume starts a view that stays open and an end only rewrites the help line.
  if (!view.open &&
      (viewMode == kModeRedrawFrame || viewMode == kModeResume || viewMode == kModeResumeAlike))
    viewMode = kModeKeep;
  // A fresh view while another is open ends the old one first, so its document is not left open.
  if (view.open && viewMode < kModeRedrawFrame) EndView(v);
  for (;;) {
    WriteHelpLine(v);
    if (viewMode < kModeRedrawFrame) Initialise(v, fileName);
    if (viewMode == kModeEnd) {
      if (view.open) EndView(v);
      return;
    }
    // The frame is drawn with both markers at the start of their tracks; what the markers
    // recorded must say so too, or the next update would leave a stale marker behind.
    if (viewMode == kModeRedrawFrame) ResetScrollMarkers(v);
    if (viewMode < kModeResume) DrawFrame(v);
    if (viewMode < kModeRedrawFrame && !OpenWindow(v.window, fileName)) return;
    if (viewMode != kModeFull) viewMode = kModeResume;
    RedrawWindow(v);
    if (KeyLoop(v, viewMode) == LoopEnd::kReturn) return;
  }
}

}  // namespace

Str BuildTitleLine(const Str& fileName, int windowWidth) {
  std::string title(1, static_cast<char>(201));
  title.append(static_cast<size_t>(windowWidth), static_cast<char>(205));
  title.push_back(static_cast<char>(187));
  Str line(title);
  const int length = console::LengthOf(line);
  const int nameLength = console::LengthOf(fileName);
  if (nameLength + 6 < length) {
    int p = (length - nameLength - 4) / 2;
    console::ReplaceAt(line, p, console::Concat(console::Concat("[ ", fileName), " ]"));
  }
  if (nameLength + 17 < length) console::ReplaceAt(line, 3, "[F3-Search]");
  return line;
}

void AbandonView(Viewer& v) {
  ReleaseView(v);
  v.view.statusLine.clear();
  v.search.searchLineText.clear();
}

void RedrawWindow(Viewer& v, Redraw mode) {
  ViewState& view = v.view;
  const int attr = mode == Redraw::kCharactersOnly ? toolkit::kKeepAttr : view.textAttr;
  toolkit::PutLineWindowAt(v.tk, view.frameTop + 1, view.frameLeft + 1, &v.window.windowLines[1],
                           view.windowRows, view.firstColumn, view.windowWidth, attr);
  view.textAttr = view.savedAttr;
}

void ViewDocument(Viewer& v, Str& fileName, int& windowWidth, int& windowRows, int& textAttr,
                  int& cleanOption, int& viewMode) {
  ViewState& view = v.view;
  if (!view.open || viewMode < kModeRedrawFrame) {
    // The frame must fit the screen above the help line.
    view.windowWidth = std::clamp(windowWidth, 3, 78);
    view.windowRows = std::clamp(windowRows, 1, 22);
    view.cleanOption = cleanOption;
  }
  view.textAttr = textAttr & 0xFF;
  try {
    RunView(v, fileName, viewMode);
  } catch (const LowMemoryExit&) {
    // Too little string space to read on: the view gives up where it stands.
  }
  textAttr = view.textAttr;
}

}  // namespace manual::viewer
