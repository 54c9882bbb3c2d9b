#include "viewer/viewer.h"

namespace manual::viewer {

void ViewDocument(Viewer&, console::Str&, int&, int&, int&, int&, int&) {}

}  // namespace manual::viewer
