/*
 * Positions and prints single lines only; clearing the screen and waiting for a key stay with the
 * caller.
 */
#include "app/message_screen.h"

namespace manual::app {

namespace {

constexpr int kFirstRow = 10;
constexpr int kKeyLineRow = 14;
constexpr int kColumn = 12;

}  // namespace

void PrintMessageLine(console::Console& c, int line, const console::Str& text) {
  console::Locate(c, kFirstRow + line - 1, kColumn);
  console::PrintLine(c, text);
}

void PrintKeyLine(console::Console& c, const console::Str& text) {
  console::Locate(c, kKeyLineRow, kColumn);
  console::PrintLine(c, text);
}

}  // namespace manual::app
