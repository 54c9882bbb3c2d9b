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

// What a call of ViewDocument does (ViewMode).
enum ViewModes : int {
  kModeFull = 0,         // initialise, draw, open; Escape ends the view
  kModeKeep = 1,         // the same, but Escape leaves the view open
  kModeRedrawFrame = 2,  // resume a view left open, drawing the frame again
  kModeResume = 3,       // resume a view left open as it stands (4 means the same)
  kModeEnd = 5,          // end a view left open
};

constexpr int kDialogAttr = 112;  // black on light grey: dialogs and the search highlight
constexpr int kShadowAttr = 8;    // dark grey on black: drop shadows

// The "StatusLine" text of the help line.
inline constexpr const char* kHelpText =
    "       Use Arrow keys, PgUp, PgDn, Home, keys. Escape to end, P to print";

struct MarkerState {
  int HorizontalMarkerOffset = 0;
  int VerticalMarkerOffset = 0;
  int MarkedFirstColumn = 0;
};

// State of a view; it outlives one call so that a view left open can be resumed.
struct ViewState {
  bool open = false;  // a view is initialised and not yet ended
  int FirstColumn = 1;
  int FrameTop = 1;
  int FrameLeft = 1;
  int WindowWidth = 78;
  int WindowRows = 22;
  int TextAttr = 31;
  int BarAttr = 113;
  int SavedAttr = 31;
  int CleanOption = 0;
  std::vector<uint16_t> FrameSave;
  console::Str TitleLine;
  console::Str StatusLine;
  MarkerState markers;

  int FrameBottom() const { return FrameTop + WindowRows + 1; }
  int FrameRight() const { return FrameLeft + WindowWidth + 1; }
};

// The search lives for the whole run of the program, across views.
struct SearchState {
  console::Str SearchText;
  int EditKey = 0;
  int SearchLine = 0;
  int SearchStartLine = 0;
  int MatchColumn = 0;
  int SearchWrapped = 0;
  bool MatchFound = false;
  int LastFoundNextLine = 0;
  console::Str SearchLineText;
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
// variable: the file name comes back trimmed and in capitals, TextAttr and ViewMode as the view
// left them.
void ViewDocument(Viewer& v, console::Str& fileName, int& windowWidth, int& windowRows,
                  int& textAttr, int& cleanOption, int& viewMode);

// Drops what the viewer holds in string space and memory, without drawing or closing anything.
// For the program-level error handler, which never returns to the abandoned view and needs the
// room for its message.
void AbandonView(Viewer& v);

// Pieces of a view, for the key loop and the search.
void RedrawWindow(Viewer& v);
console::Str BuildTitleLine(const console::Str& fileName, int windowWidth);
void ResetScrollMarkers(Viewer& v);
void UpdateScrollMarkers(Viewer& v);
// F3: the search dialog, the search and its outcome on the screen.
void SearchDocument(Viewer& v);

}  // namespace manual::viewer
