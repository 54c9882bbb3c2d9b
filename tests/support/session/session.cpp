/*
 * Reads the simulated screen for a session: four const queries pass its cell array to shared
 * helpers, which do the actual decoding.
 */
#include "support/session.h"

namespace manual::testing {

uint8_t Session::Char(int row, int column) const {
  return CharAt(pc.cells, row, column);
}

uint8_t Session::Attr(int row, int column) const {
  return AttrAt(pc.cells, row, column);
}

std::string Session::Row(int row, int first, int last) const {
  return RowText(pc.cells, row, first, last);
}

std::string Session::Dump() const {
  return ScreenDump(pc.cells);
}

}  // namespace manual::testing
