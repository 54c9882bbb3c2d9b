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
  std::vector<uint16_t>().swap(v.view.FrameSave);
  v.view.TitleLine.clear();
  ReleaseWindow(v.window);
}

// Ends a view: puts back the screen under the frame, releases the tables, closes the document.
void EndView(Viewer& v) {
  ViewState& view = v.view;
  if (!view.FrameSave.empty())
    toolkit::RestoreArea(v.tk, view.FrameTop, view.FrameLeft, view.FrameBottom(), view.FrameRight(),
                         view.FrameSave.data());
  ReleaseView(v);
  toolkit::CloseFile(v.tk, v.window.DocHandle);
  view.open = false;
}

void WriteHelpLine(Viewer& v) {
  ViewState& view = v.view;
  view.StatusLine = console::SpaceText(79);
  console::PadAssign(kHelpText, view.StatusLine);
  console::SetColor(v.con, 15, 1);
  console::Locate(v.con, 25, 1);
  console::PrintText(v.con, view.StatusLine);
  console::Locate(v.con, 1, 1);
}

void Initialise(Viewer& v, Str& fileName) {
  ViewState& view = v.view;
  view.FirstColumn = 1;
  ResetScrollMarkers(v);
  InitWindow(v.window, view.WindowRows, view.CleanOption);
  view.FrameTop = console::CursorRow(v.con);
  view.FrameLeft = console::CursorColumn(v.con);
  console::Locate(v.con, std::nullopt, std::nullopt, 0);
  int f = 0, b = 0;
  toolkit::SplitColorAttr(view.TextAttr, f, b);
  view.BarAttr = toolkit::MakeColorAttr(b, f);
  view.FrameSave.assign(static_cast<size_t>(toolkit::AreaCellCount(
                            view.FrameTop, view.FrameLeft, view.FrameBottom(), view.FrameRight())),
                        0);
  toolkit::SaveArea(v.tk, view.FrameTop, view.FrameLeft, view.FrameBottom(), view.FrameRight(),
                    view.FrameSave.data());
  toolkit::ClearArea(v.tk, view.FrameTop, view.FrameLeft, view.FrameBottom(), view.FrameRight(),
                     view.TextAttr);
  fileName = console::UpperCase(console::TrimLeft(console::TrimRight(fileName)));
  view.TitleLine = BuildTitleLine(fileName, view.WindowWidth);
  view.open = true;
}

void DrawFrame(Viewer& v) {
  ViewState& view = v.view;
  toolkit::PutText(v.tk, view.TitleLine, view.TextAttr);
  const int rows = view.WindowRows;
  for (int i = 1; i <= rows; ++i) {
    console::Locate(v.con, view.FrameTop + i, view.FrameLeft);
    toolkit::PutText(v.tk, Chars({186}), view.TextAttr);
    console::Locate(v.con, view.FrameTop + i, view.FrameRight());
    if (rows > 2) {
      uint8_t c = i == 1 ? 24 : i == rows ? 25 : i == 2 ? 4 : 177;
      toolkit::PutText(v.tk, Chars({c}), view.BarAttr);
    } else {
      toolkit::PutText(v.tk, Chars({186}), view.TextAttr);
    }
  }
  console::Locate(v.con, view.FrameBottom(), view.FrameLeft);
  Str bottom = Chars({200, 27, 4});
  bottom.append(std::string(static_cast<size_t>(view.WindowWidth - 3), static_cast<char>(177)));
  bottom.append(Chars({26, 188}).view());
  toolkit::PutText(v.tk, bottom, view.TextAttr);
  toolkit::PaintArea(v.tk, view.FrameBottom(), view.FrameLeft + 1, view.FrameBottom(),
                     view.FrameLeft + view.WindowWidth, view.BarAttr);
  view.SavedAttr = view.TextAttr;
}

enum class LoopEnd { kReturn, kRestart };

LoopEnd KeyLoop(Viewer& v, int& viewMode) {
  ViewState& view = v.view;
  LineWindow& w = v.window;
  for (;;) {
    ScanStep(w);
    Str k = console::PollKey(v.con);
    if (!k.empty() && (k.at(0) == 'P' || k.at(0) == 'p')) {
      if (v.printMenu) v.printMenu();
      toolkit::CloseFile(v.tk, w.DocHandle);
      viewMode = kModeFull;
      return LoopEnd::kRestart;
    }
    const bool escape = k.size() == 1 && k.at(0) == 27;
    if (k.size() < 2 && !escape) continue;
    switch (k.at(k.size() - 1)) {
      case scan::kUp:
        LineUp(w);
        break;
      case scan::kDown:
        LineDown(w);
        break;
      case scan::kPageUp:
        PageUp(w);
        break;
      case scan::kPageDown:
        PageDown(w);
        break;
      case scan::kHome:
        GoTop(w);
        view.FirstColumn = 1;
        break;
      case scan::kEnd:
        GoBottom(w);
        break;
      case scan::kLeft:
        if (view.FirstColumn > 1) --view.FirstColumn;
        break;
      case scan::kRight:
        if (w.WidestLine >= view.FirstColumn) ++view.FirstColumn;
        break;
      case scan::kCtrlLeft:
        view.FirstColumn = 1;
        break;
      case scan::kF3:
        SearchDocument(v);
        break;
      default:
        break;
    }
    UpdateScrollMarkers(v);
    if (escape) {
      if (viewMode == kModeFull) EndView(v);
      return LoopEnd::kReturn;
    }
    RedrawWindow(v);
  }
}

void RunView(Viewer& v, Str& fileName, int& viewMode) {
  ViewState& view = v.view;
  // A resume or an end asks for a view left open; without one there is nothing to resume, so a
  // resume starts a view that stays open and an end only rewrites the help line.
  if (!view.open && (viewMode == kModeRedrawFrame || viewMode == kModeResume || viewMode == 4))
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
  v.view.StatusLine.clear();
  v.search.SearchLineText.clear();
}

void RedrawWindow(Viewer& v) {
  ViewState& view = v.view;
  console::Locate(v.con, view.FrameTop + 1, view.FrameLeft + 1);
  toolkit::PutLineWindow(v.tk, &v.window.WindowLines[1], view.WindowRows, view.FirstColumn,
                         view.WindowWidth, view.TextAttr);
  view.TextAttr = view.SavedAttr;
}

void ViewDocument(Viewer& v, Str& fileName, int& windowWidth, int& windowRows, int& textAttr,
                  int& cleanOption, int& viewMode) {
  ViewState& view = v.view;
  if (!view.open || viewMode < kModeRedrawFrame) {
    // The frame must fit the screen above the help line.
    view.WindowWidth = std::clamp(windowWidth, 3, 78);
    view.WindowRows = std::clamp(windowRows, 1, 22);
    view.CleanOption = cleanOption;
  }
  view.TextAttr = textAttr & 0xFF;
  try {
    RunView(v, fileName, viewMode);
  } catch (const LowMemoryExit&) {
    // Too little string space to read on: the view gives up where it stands.
  }
  textAttr = view.TextAttr;
}

}  // namespace manual::viewer
