// Console services: the text screen with its cursor and current colours, the keyboard, text-file
// channels, the string space and the end of the program. Every failure raises a ServiceError.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/errors.h"
#include "console/str.h"
#include "platform/pc.h"

namespace manual::console {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kTextAreaRows = 24;  // rows 1 to 24 clear and scroll; row 25 does not
constexpr int kChannels = 15;      // channel numbers 1 to 15

// A text file open for sequential reading.
struct Channel {
  bool open = false;
  uint16_t handle = 0;
  std::string name;
  std::vector<uint8_t> buffer;  // bytes read ahead from the file
  size_t position = 0;          // next unread byte of buffer
  bool fileEnded = false;       // the file itself has no more bytes
};

struct Console {
  explicit Console(platform::Pc& machine, int64_t stringSpaceSize = StringSpace::kDefaultSize)
      : pc(machine), space(stringSpaceSize) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console();

  platform::Pc& pc;
  StringSpace space;
  int foreground = 7;  // 0-31; 16-31 blink
  int background = 0;  // 0-15; only the low three bits count
  // After a character went into column 80 the cursor stands past the end of that row.
  bool pastEnd = false;
  std::array<Channel, kChannels + 1> channels;  // index 0 unused
  int printerColumn = 0;                        // PrinterChannel: column of the printed line
  // What the printed file is written in: the channel counts its characters in columns.
  platform::TextEncoding printerEncoding = platform::TextEncoding::kCp437;
};

// --- screen
void SetTextMode(Console& c);
void SetColor(Console& c, int foreground, int background);
void ClearScreen(Console& c);
void Locate(Console& c, std::optional<int> row, std::optional<int> column = std::nullopt,
            std::optional<int> cursorVisible = std::nullopt);
void PrintText(Console& c, const Str& text);
void PrintLine(Console& c, const Str& text);
int CursorRow(const Console& c);
int CursorColumn(const Console& c);
// The attribute byte the current colours give.
uint8_t CurrentAttr(const Console& c);

// --- keyboard
// Empty when no key waits, one character, or NUL and the scan code of an extended key.
Str PollKey(Console& c);
// Waits for a key and consumes it; NUL for an extended key.
Str ReadKey(Console& c);
// Whether a key typed and not yet taken is the character ch, in either case of a to z. Looks
// only at the keys the keyboard already holds; takes none of them.
bool KeyWaiting(const Console& c, char ch);
// Waits for any key and takes it; a key typed before counts. The wait polls: the machine sleeps
// until a key comes.
void WaitForKey(Console& c);
// Takes every key typed so far and drops it, so that a WaitForKey that follows waits for a fresh
// key.
void DropTypedKeys(Console& c);

// --- text-file channels
void OpenInput(Console& c, const Str& name, int channel);
Str ReadLine(Console& c, int channel);
bool AtEnd(Console& c, int channel);
void CloseChannel(Console& c, int channel);
void CloseAll(Console& c);

// --- memory and program
int32_t FreeStringSpace(Console& c);
[[noreturn]] void EndProgram(Console& c);

}  // namespace manual::console
