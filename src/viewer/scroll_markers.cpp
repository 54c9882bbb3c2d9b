#include <algorithm>
#include <cstdint>

#include "toolkit/text_output.h"
#include "viewer/viewer.h"

namespace manual::viewer {

namespace {

void PutBarChar(Viewer& v, int row, int column, uint8_t ch) {
  console::Locate(v.con, row, column);
  char c = static_cast<char>(ch);
  toolkit::PutText(v.tk, console::Str(std::string_view(&c, 1)), v.view.BarAttr);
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

  if (view.FirstColumn != m.MarkedFirstColumn) {
    if (w.WidestLine > view.FirstColumn) {
      int32_t offset = static_cast<int32_t>(view.WindowWidth - 2) * view.FirstColumn / w.WidestLine;
      PutBarChar(v, view.FrameBottom(), view.FrameLeft + 2 + m.HorizontalMarkerOffset, kTrack);
      PutBarChar(v, view.FrameBottom(), view.FrameLeft + 2 + offset, kMarker);
      m.HorizontalMarkerOffset = offset;
    }
    m.MarkedFirstColumn = view.FirstColumn;
  }

  // A window of one or two rows has no vertical track.
  if (view.WindowRows <= 2 || w.NextLine <= view.WindowRows || w.ScanFrontier < 1) return;
  int32_t offset =
      static_cast<int32_t>(view.WindowRows - 2) * (w.NextLine - view.WindowRows) / w.ScanFrontier;
  // The marker stays on its track whatever the index says.
  offset = std::clamp<int32_t>(offset, 0, view.WindowRows - 3);
  if (offset != m.VerticalMarkerOffset && w.ScanComplete == -1) {
    PutBarChar(v, view.FrameTop + 2 + m.VerticalMarkerOffset, view.FrameRight(), kTrack);
    PutBarChar(v, view.FrameTop + 2 + offset, view.FrameRight(), kMarker);
    m.VerticalMarkerOffset = offset;
  }
}

}  // namespace manual::viewer
