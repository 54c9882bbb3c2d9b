/*
 * Moves the two scroll-bar markers in proportion to the window's place in the document.
 * MarkerState remembers the cells they occupy, so a move repaints two cells instead of the bar. It
 * must match the drawn frame, hence the reset.
 */
#include <algorithm>
#include <cstdint>

#include "toolkit/text_output.h"
#include "viewer/viewer.h"

namespace manual::viewer {

namespace {

void PutBarChar(Viewer& v, int row, int column, uint8_t ch) {
  char c = static_cast<char>(ch);
  toolkit::PutTextAt(v.tk, row, column, console::Str(std::string_view(&c, 1)), v.view.barAttr);
}

constexpr uint8_t kTrack = 177;
constexpr uint8_t kMarker = 4;

}  // namespace

void ResetScrollMarkers(Viewer& v) {
  v.view.markers = MarkerState{};
}

void UpdateScrollMarkers(Viewer& v) {
  ViewState& view = v.view;
  MarkerState& m = view.markers;
  const LineWindow& w = v.window;

  if (view.firstColumn != m.markedFirstColumn) {
    if (w.widestLine > view.firstColumn) {
      int32_t offset = static_cast<int32_t>(view.windowWidth - 2) * view.firstColumn / w.widestLine;
      // Track first, marker second: with an unchanged offset the marker survives.
      PutBarChar(v, view.FrameBottom(), view.frameLeft + 2 + m.horizontalMarkerOffset, kTrack);
      PutBarChar(v, view.FrameBottom(), view.frameLeft + 2 + offset, kMarker);
      m.horizontalMarkerOffset = offset;
    }
    m.markedFirstColumn = view.firstColumn;
  }

  // A window of one or two rows has no vertical track.
  if (view.windowRows <= 2 || w.nextLine <= view.windowRows || w.scanFrontier < 1) return;
  int32_t offset =
      static_cast<int32_t>(view.windowRows - 2) * (w.nextLine - view.windowRows) / w.scanFrontier;
  // The marker stays on its track whatever the index says.
  offset = std::clamp<int32_t>(offset, 0, view.windowRows - 3);
  // Until the scan completes, scanFrontier still grows and the proportion would drift.
  if (offset != m.verticalMarkerOffset && w.scanComplete == -1) {
    PutBarChar(v, view.frameTop + 2 + m.verticalMarkerOffset, view.FrameRight(), kTrack);
    PutBarChar(v, view.frameTop + 2 + offset, view.FrameRight(), kMarker);
    m.verticalMarkerOffset = offset;
  }
}

}  // namespace manual::viewer
