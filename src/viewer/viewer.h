// The document viewer: the framed window onto the manual, its key loop, the search and the
// scroll-bar markers.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "console/console.h"
#include "toolkit/toolkit.h"
#include "viewer/line_window.h"

namespace manual::viewer {

// What a call of ViewDocument does (its viewMode argument).
enum ViewMode : int {
  kModeFull = 0,         // initialise, draw, open; Escape ends the view
  kModeKeep = 1,         // the same, but Escape leaves the view open
  kModeRedrawFrame = 2,  // resume a view left open, drawing the frame again
  kModeResume = 3,       // resume a view left open as it stands
  kModeResumeAlike = 4,  // the same as kModeResume
  kModeEnd = 5,          // end a view left open
};

// How RedrawWindow writes the window's cells.
enum class Redraw {
  kWholeCells,      // characters in the view's textAttr
  kCharactersOnly,  // characters only: every cell keeps its colour (a search hit stays lit)
};

constexpr int kDialogAttr = 112;  // black on light grey: dialogs and the search highlight
constexpr int kShadowAttr = 8;    // dark grey on black: drop shadows

// The text of the help line (ViewState::statusLine).
inline constexpr const char* kHelpText =
    "       Use Arrow keys, PgUp, PgDn, Home, keys. Escape to end, P to print";

struct MarkerState {
  int horizontalMarkerOffset = 0;
  int verticalMarkerOffset = 0;
  int markedFirstColumn = 0;
};

// State of a view; it outlives one call so that a view left open can be resumed.
struct ViewState {
  bool open = false;  // a view is initialised and not yet ended
  int firstColumn = 1;
  int frameTop = 1;
  int frameLeft = 1;
  int windowWidth = 78;
  int windowRows = 22;
  int textAttr = 31;   // colour of the frame and the text
  int barAttr = 113;   // colour of the scroll bars: textAttr with its two colours exchanged
  int savedAttr = 31;  // textAttr as the frame was drawn; every redraw sets textAttr back to it
  int cleanOption = 0;
  std::vector<platform::Cell> frameSave;
  console::Str titleLine;
  console::Str statusLine;
  MarkerState markers;

  int FrameBottom() const { return frameTop + windowRows + 1; }
  int FrameRight() const { return frameLeft + windowWidth + 1; }
};

// The search lives for the whole run of the program, across views.
struct SearchState {
  console::Str searchText;
  int editKey = 0;
  int searchLine = 0;
  int searchStartLine = 0;
  int matchColumn = 0;
  bool searchWrapped = false;
  bool matchFound = false;
  int lastFoundNextLine = 0;
  console::Str searchLineText;
};

struct Viewer {
  explicit Viewer(toolkit::Toolkit& toolkit) : tk(toolkit), con(toolkit.con), window(toolkit) {}
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  toolkit::Toolkit& tk;
  console::Console& con;
  LineWindow window;
  ViewState view;
  SearchState search;
  // The print menu, reached with P; set by program control.
  std::function<void()> printMenu;
};

// Shows a document in a framed window and runs its key loop. Every argument is the caller's
// variable: the file name comes back trimmed and in capitals, textAttr and viewMode as the view
// left them.
void ViewDocument(Viewer& v, console::Str& fileName, int& windowWidth, int& windowRows,
                  int& textAttr, int& cleanOption, int& viewMode);

// Drops what the viewer holds in string space and memory, without drawing or closing anything.
// For the program-level error handler, which never returns to the abandoned view and needs the
// room for its message.
void AbandonView(Viewer& v);

// Pieces of a view, for the key loop and the search.
// Shows the window's lines in the text area, then sets textAttr back to the colour the frame was
// drawn in (savedAttr).
void RedrawWindow(Viewer& v, Redraw mode = Redraw::kWholeCells);
console::Str BuildTitleLine(const console::Str& fileName, int windowWidth);
void ResetScrollMarkers(Viewer& v);
void UpdateScrollMarkers(Viewer& v);
// F3: the search dialog, the search and its outcome on the screen. True when a hit was found and
// highlighted: the key loop's next redraw is then kCharactersOnly, so that the highlight stays
// until a later key redraws the window.
bool SearchDocument(Viewer& v);

}  // namespace manual::viewer
