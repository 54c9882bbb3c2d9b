// Fuzzes the field editor: arbitrary key sequences on fields of arbitrary width and place within
// their row, with arbitrary options, cursor shapes and display adapters, over several calls that
// start new edits or resume the field of the last one.
//
// Input layout: byte 0 and 1 describe the display adapter; then calls, each
//   action, numericOnly, upperCase, attrAfter, attrEdit, row, width, column, cursor start,
//   cursor end, key count, then width text bytes (new edits only) and the keys (KeyStep).
// Actions: byte % 8 gives 0 (new edit), 1 (resume at the last position), 2 (resume at the column
// argument), or one of -1, 13, 27, -75, 3 (new edits, as every value but 1 and 2 is).
//
// Checked after every call that ended by a key: the text keeps its length and equals the field's
// characters; outLength counts up to the last non-space; the field's cells have attrAfter; no cell
// outside the field changed; the cursor is on the field's row inside the field; the cursor shape
// is the one the most recent new edit found; the exit code is one the editor can give. A new edit
// of an empty text changes nothing at all. A broken check traps.

#include <array>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "fuzz_support.h"
#include "platform/headless.h"
#include "support/machine.h"
#include "toolkit/field_editor.h"
#include "toolkit/toolkit.h"

namespace {

using manual::console::Str;
using manual::platform::HeadlessBackend;
using manual::platform::KeyEvent;
using manual::platform::kScreenCells;
using manual::platform::Pc;

using manual::fuzzing::Input;

// One key of the script: the editor's own keys, the keys that end an edit, typed characters, or a
// raw (character, scan code) pair.
void KeyStep(HeadlessBackend& backend, Input& in) {
  namespace key = manual::platform::key;
  namespace scan = manual::platform::scan;
  constexpr uint8_t kPrefix = manual::platform::kExtendedPrefix;
  constexpr uint8_t kPrefixAlt = manual::platform::kExtendedPrefixAlt;
  static constexpr KeyEvent kNamed[] = {
      key::kLeft,
      key::kRight,
      key::kHome,
      key::kEnd,
      key::kDelete,
      key::kInsert,
      key::kAltC,
      key::kAltR,
      key::kBackspace,
      key::kEnter,
      key::kEscape,
      key::kUp,
      key::kF3,
      {kPrefix, scan::kLeft},       // the separate Left arrow of an extended keyboard
      {kPrefix, scan::kRight},      // ... Right
      {kPrefixAlt, scan::kDelete},  // ... Delete, as some keyboards report it
      {0, 0},                       // a key with neither code
      key::kTab,
      {1, 30},  // Ctrl+A
      {2, 48},  // Ctrl+B
      key::kShiftTab,
      {kPrefix, 0},  // character 224 typed
  };
  constexpr uint8_t kCount = sizeof kNamed / sizeof kNamed[0];
  const uint8_t b = in.Byte();
  if (b < kCount) {
    backend.Key(kNamed[b]);
  } else if (b < 32) {
    const uint8_t ch = in.Byte();
    backend.Key(KeyEvent{ch, in.Byte()});
  } else {
    backend.Key(KeyEvent{b, 0});
  }
}

uint8_t Char(manual::platform::Cell cell) {
  return cell & 0xFF;
}
uint8_t Attr(manual::platform::Cell cell) {
  return cell >> 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  manual::testing::HeadlessMachine machine;
  HeadlessBackend& backend = machine.backend;
  Pc& pc = machine.pc;
  manual::toolkit::Toolkit tk(machine.con);

  const uint8_t a = in.Byte(), b = in.Byte();
  pc.adapter.crtControllerPort = (a & 1) ? 0x3B4 : 0x3D4;
  pc.adapter.combinationSupported = (a & 2) != 0;
  pc.adapter.egaAnswers = (a & 4) != 0;
  pc.adapter.egaMonochrome = (a & 8) != 0;
  pc.adapter.monoStatusToggles = (a & 16) != 0;
  pc.adapter.colorMode = (a & 32) != 0;
  pc.adapter.activeDisplayCode = static_cast<uint8_t>(b % 16);
  pc.adapter.egaSwitches = static_cast<uint8_t>(b >> 4);

  for (int i = 0; i < kScreenCells; ++i)
    pc.cells[static_cast<size_t>(i)] = static_cast<uint16_t>((i * 31 + 7) & 0xFFFF);

  // The field the most recent new edit made, as the caller sees it.
  bool fieldExists = false;
  int fieldRow = 0, fieldFirst = 0, fieldWidth = 0;
  bool fieldCapitals = false;
  uint8_t savedStart = 0, savedEnd = 0;
  Str fieldText;

  static constexpr int kActions[] = {0, 1, 2, -1, 13, 27, -75, 3};
  static constexpr int kOptions[] = {0, 1, -1, 2};
  for (int call = 0; call < 16 && !in.empty(); ++call) {
    int action = kActions[in.Byte() % 8];
    const int numericOnly = kOptions[in.Byte() % 4];
    const int upperCase = kOptions[in.Byte() % 4];
    const int attrAfter = in.Byte();
    const int attrEdit = in.Byte();
    const int row = 1 + in.Byte() % 25;
    const int width = in.Byte() % 81;
    const int column = 1 + in.Byte() % (81 - width);
    const uint8_t cursorStart = in.Byte(), cursorEnd = in.Byte();
    const int keys = in.Byte() % 64;

    const bool resume = (action == 1 || action == 2) && fieldExists;
    Str text;
    int column2 = column;
    if (resume) {
      text = fieldText;
      // Action 2 puts the cursor on any column given, moved into the field.
      if (action == 2) column2 = static_cast<int8_t>(in.Byte());
    } else {
      std::string bytes;
      for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>(in.Byte()));
      text = Str(bytes);
      pc.cursorStart = cursorStart;
      pc.cursorEnd = cursorEnd;
    }
    for (int k = 0; k < keys; ++k) KeyStep(backend, in);

    const manual::platform::CellArray before = pc.cells;
    const uint8_t shapeStart = pc.cursorStart, shapeEnd = pc.cursorEnd;
    const int cursorRow = pc.cursorRow, cursorColumn = pc.cursorColumn;
    const Str textBefore = text;
    int outLength = -12345;
    const int actionBefore = action;
    try {
      manual::toolkit::EditField(tk, text, outLength, action, numericOnly, upperCase, attrAfter,
                                 attrEdit, row, column2);
    } catch (const manual::platform::ScriptExhausted&) {
      break;  // the editor waits for a key the script does not have
    }

    if (!resume && textBefore.empty()) {
      // An empty text ends the call at once: nothing changes, and there is no field to resume.
      CHECK(action == actionBefore && outLength == -12345 && text.empty());
      CHECK(pc.cells == before);
      CHECK(pc.cursorStart == shapeStart && pc.cursorEnd == shapeEnd);
      CHECK(pc.cursorRow == cursorRow && pc.cursorColumn == cursorColumn);
      fieldExists = false;
      continue;
    }
    if (!resume) {
      fieldExists = true;
      fieldRow = row;
      fieldFirst = column;
      fieldWidth = width;
      fieldCapitals = upperCase == 1;
      savedStart = shapeStart;
      savedEnd = shapeEnd;
    }
    const int fieldLast = fieldFirst + fieldWidth - 1;

    CHECK(text.size() == fieldWidth);
    int lastNonSpace = 0;
    for (int i = 0; i < fieldWidth; ++i) {
      const manual::platform::Cell cell =
          pc.cells[static_cast<size_t>((fieldRow - 1) * 80 + fieldFirst - 1 + i)];
      CHECK(Char(cell) == text.at(i));
      CHECK(Attr(cell) == (attrAfter & 0xFF));
      if (text.at(i) != ' ') lastNonSpace = i + 1;
      // With capitals every letter reaches the field in capitals, whichever way it came.
      if (fieldCapitals) CHECK(text.at(i) < 'a' || text.at(i) > 'z');
    }
    CHECK(outLength == lastNonSpace);
    for (int i = 0; i < kScreenCells; ++i) {
      const int r = i / 80 + 1, c = i % 80 + 1;
      if (r == fieldRow && c >= fieldFirst && c <= fieldLast) continue;
      CHECK(pc.cells[static_cast<size_t>(i)] == before[static_cast<size_t>(i)]);
    }
    CHECK(pc.cursorRow + 1 == fieldRow);
    CHECK(pc.cursorColumn + 1 >= fieldFirst && pc.cursorColumn + 1 <= fieldLast);
    CHECK(pc.cursorStart == savedStart && pc.cursorEnd == savedEnd);
    // A control key (Backspace only on the first cell), a character typed into the last cell, or
    // minus the scan code of an extended key.
    CHECK(action >= -255 && action <= 255);
    if (action == 8) CHECK(pc.cursorColumn + 1 == fieldFirst);
    if (action >= 32) {
      CHECK(pc.cursorColumn + 1 == fieldLast);
      if (fieldCapitals) CHECK(action < 'a' || action > 'z');
      if (numericOnly == 1)
        CHECK((action >= '0' && action <= '9') || action == '-' || action == '+' || action == '.' ||
              action == 'E' || action == 'e');
    }
    if (action == -75) CHECK(pc.cursorColumn + 1 == fieldFirst);
    if (action == -77) CHECK(pc.cursorColumn + 1 == fieldLast);
    fieldText = text;
  }
  return 0;
}
