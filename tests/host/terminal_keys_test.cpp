// The key codes of the keys curses recognises, as the terminal's key reading teaches them to the
// decoder.
#include "host/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace manual::host {
namespace {

using platform::KeyDecoder;
using platform::KeyEvent;
using platform::TermInput;

std::string Show(const std::vector<KeyEvent>& keys) {
  std::string s;
  for (const KeyEvent& k : keys)
    s += "(" + std::to_string(k.ch) + "," + std::to_string(k.scan) + ")";
  return s;
}

// Key codes curses gives the keys it recognised from the terminal's key descriptions.
TEST(KeyDecoder, CursesKeyCodes) {
  struct Case {
    int code;
    KeyEvent expected;
  };
  const Case cases[] = {
      {KEY_UP, {0, 72}},     {KEY_DOWN, {0, 80}},   {KEY_LEFT, {0, 75}},
      {KEY_RIGHT, {0, 77}},  {KEY_PPAGE, {0, 73}},  {KEY_NPAGE, {0, 81}},
      {KEY_HOME, {0, 71}},   {KEY_END, {0, 79}},    {KEY_IC, {0, 82}},
      {KEY_DC, {0, 83}},     {KEY_F(1), {0, 59}},   {KEY_F(3), {0, 61}},
      {KEY_F(10), {0, 68}},  {KEY_F(11), {0, 133}}, {KEY_F(12), {0, 134}},
      {KEY_F(13), {0, 84}},   // Shift+F1
      {KEY_F(24), {0, 136}},  // Shift+F12
      {KEY_F(27), {0, 96}},   // Ctrl+F3
      {KEY_F(49), {0, 104}},  // Alt+F1
      {KEY_BTAB, {0, 15}},   {KEY_ENTER, {13, 28}}, {KEY_BACKSPACE, {8, 14}},
      {KEY_SLEFT, {0, 75}},  // Shift+Left is Left
      {KEY_SR, {0, 72}},     {KEY_A1, {0, 71}},     {KEY_C3, {0, 81}},
      {KEY_B2, {0, 76}},
  };
  KeyDecoder decoder;
  LearnCursesKeyCodes(decoder);
  for (const Case& c : cases) {
    std::vector<TermInput> burst{TermInput::Key(c.code)};
    EXPECT_EQ(Show(decoder.Decode(burst)), Show({c.expected})) << "key code " << c.code;
  }
  // Codes nobody maps (a mouse event) give nothing.
  std::vector<TermInput> mouse{TermInput::Key(KEY_MOUSE)};
  EXPECT_TRUE(decoder.Decode(mouse).empty());
}

}  // namespace
}  // namespace manual::host
