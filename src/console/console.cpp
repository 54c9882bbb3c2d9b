/*
 * Carries out screen, keyboard and text-file services on the machine object that Console refers
 * to. Printed text goes character by character into the machine's cell array, and LineBreak moves
 * the cursor down or scrolls. The machine keeps the cursor 0-based while callers see rows and
 * columns from 1. File reading goes through one buffer per channel, refilled by Fill, and a
 * channel must be opened before ReadLine or AtEnd can use it. Failed file calls become error
 * numbers thrown as ServiceError.
 */
#include "console/console.h"

#include "platform/pc_keyboard.h"

namespace manual::console {

namespace {

using platform::kScreenColumns;

void StoreCell(Console& c, int row, int column, uint8_t ch, uint8_t attr) {
  // The low byte holds the character and the high byte the attribute. Row 2, column 3 is cell 80 +
  // 2 = 82. Nothing is range-checked here, so row and column must already be valid.
  c.pc.cells[(row - 1) * kScreenColumns + (column - 1)] = static_cast<uint16_t>(ch | (attr << 8));
}

// Scrolls rows 1 to 24 up one row; the new row 24 is blank in the current colours.
void ScrollTextArea(Console& c) {
  auto& cells = c.pc.cells;
  // The ranges overlap; a forward copy works because the destination starts before the source.
  std::copy(cells.begin() + kScreenColumns, cells.begin() + kTextAreaRows * kScreenColumns,
            cells.begin());
  uint16_t blank = static_cast<uint16_t>(' ' | (CurrentAttr(c) << 8));
  std::fill(cells.begin() + (kTextAreaRows - 1) * kScreenColumns,
            cells.begin() + kTextAreaRows * kScreenColumns, blank);
}

// From row 23 the cursor moves to row 24. From row 24 or 25 rows 1 to 24 scroll and the cursor
// lands on row 24, so a break on row 25 leaves that row's text in place.
void LineBreak(Console& c) {
  c.pastEnd = false;
  c.pc.cursorColumn = 0;
  int row = c.pc.cursorRow + 1;  // 1-based
  if (row < kTextAreaRows) {
    c.pc.cursorRow = row;  // next row, 0-based
  } else {
    ScrollTextArea(c);
    c.pc.cursorRow = kTextAreaRows - 1;
  }
}

Channel& OpenChannel(Console& c, int channel) {
  if (channel < 1 || channel > kChannels || !c.channels[channel].open)
    throw ServiceError(err::kBadFileNameOrNumber);
  return c.channels[channel];
}

ErrorNumber ChannelError(const platform::DosStatus& s) {
  // A critical error, numbered from 0, takes precedence over the ordinary DOS error code. Call
  // this for a failed status: anything unlisted, success included, comes out as a device I/O
  // error.
  if (s.critical >= 0) {
    switch (s.critical) {
      case platform::critical::kWriteProtected:
        return err::kPermissionDenied;
      case platform::critical::kUnknownUnit:
        return err::kDeviceUnavailable;
      case platform::critical::kDriveNotReady:
        return err::kDiskNotReady;
      case platform::critical::kUnknownMedia:
        return err::kDiskMediaError;
      default:
        return err::kDeviceIoError;
    }
  }
  switch (s.error) {
    case platform::dos::kFileNotFound:
      return err::kFileNotFound;
    case platform::dos::kPathNotFound:
      return err::kPathNotFound;
    case platform::dos::kTooManyOpenFiles:
      return err::kTooManyFiles;
    case platform::dos::kAccessDenied:
      return err::kPathFileAccessError;
    case platform::dos::kInvalidHandle:
      return err::kBadFileNameOrNumber;
    case platform::dos::kNotEnoughMemory:
      return err::kOutOfMemory;
    default:
      return err::kDeviceIoError;
  }
}

// Makes sure at least one unread byte is buffered, unless the file has ended.
void Fill(Console& c, Channel& ch) {
  if (ch.position < ch.buffer.size() || ch.fileEnded) return;
  ch.buffer.resize(4096);
  ch.position = 0;
  uint16_t got = 0;
  platform::DosStatus s = c.pc.files.Read(ch.handle, ch.buffer.data(), 4096, got);
  ch.buffer.resize(got);
  if (!s.ok()) {
    // Set before the throw so that a later call does not read the failed file again.
    ch.fileEnded = true;
    throw ServiceError(ChannelError(s));
  }
  if (got == 0) ch.fileEnded = true;
}

// May read from the file, and so may throw. The Ctrl-Z byte (26) is left unread, so asking again
// gives the same answer.
bool ChannelAtEnd(Console& c, Channel& ch) {
  Fill(c, ch);
  if (ch.position >= ch.buffer.size()) return true;
  return ch.buffer[ch.position] == 26;
}

}  // namespace

Console::~Console() {
  pc.files.CloseAll();
}

uint8_t CurrentAttr(const Console& c) {
  // Foreground 15 on background 1 gives 15 + 16 = 31. Foreground 31 keeps colour 15 and adds 128,
  // the blink bit.
  int attr = (c.foreground & 15) + 16 * (c.background & 7);
  if (c.foreground >= 16) attr += 128;
  return static_cast<uint8_t>(attr);
}

void SetTextMode(Console& c) {
  // The machine is always in 80 x 25 colour text on page 0; the cells are left to the caller,
  // who clears or redraws them.
  c.pastEnd = false;
}

void SetColor(Console& c, int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
    throw ServiceError(err::kBadArgument);
  c.foreground = foreground;
  c.background = background;
}

void ClearScreen(Console& c) {
  uint16_t blank = static_cast<uint16_t>(' ' | (CurrentAttr(c) << 8));
  std::fill(c.pc.cells.begin(), c.pc.cells.begin() + kTextAreaRows * kScreenColumns, blank);
  c.pc.cursorRow = 0;
  c.pc.cursorColumn = 0;
  c.pastEnd = false;
}

void Locate(Console& c, std::optional<int> row, std::optional<int> column,
            std::optional<int> cursorVisible) {
  // All arguments are checked before anything moves, so a bad one leaves the cursor unchanged.
  if ((row && (*row < 1 || *row > kRows)) || (column && (*column < 1 || *column > kColumns)) ||
      (cursorVisible && (*cursorVisible < 0 || *cursorVisible > 1)))
    throw ServiceError(err::kBadArgument);
  if (row) c.pc.cursorRow = *row - 1;
  if (column) c.pc.cursorColumn = *column - 1;
  // Placing the cursor cancels a pending wrap; otherwise the next character would first break the
  // line.
  if (row || column) c.pastEnd = false;
  if (cursorVisible) {
    // Bit 0x20 of the cursor start value hides the cursor; the other bits keep its shape.
    if (*cursorVisible == 0)
      c.pc.cursorStart = static_cast<uint8_t>(c.pc.cursorStart | 0x20);
    else
      c.pc.cursorStart = static_cast<uint8_t>(c.pc.cursorStart & ~0x20);
  }
}

void PrintText(Console& c, const Str& text) {
  uint8_t attr = CurrentAttr(c);
  for (int i = 0; i < text.size(); ++i) {
    // The wrap waits for the next character. Eighty characters printed from column 1 fill the row
    // without a break, and the 81st causes it, so a full row 25 does not scroll the screen by
    // itself.
    if (c.pastEnd) LineBreak(c);
    StoreCell(c, c.pc.cursorRow + 1, c.pc.cursorColumn + 1, text.at(i), attr);
    if (c.pc.cursorColumn == kColumns - 1)
      c.pastEnd = true;
    else
      ++c.pc.cursorColumn;
  }
}

void PrintLine(Console& c, const Str& text) {
  PrintText(c, text);
  // Clears pastEnd as well, so a line ending exactly in column 80 gets one break, not two.
  LineBreak(c);
}

int CursorRow(const Console& c) {
  return c.pc.cursorRow + 1;
}
int CursorColumn(const Console& c) {
  return c.pc.cursorColumn + 1;
}

Str PollKey(Console& c) {
  platform::KeyEvent k;
  if (!c.pc.PollKey(k)) return Str();
  if (platform::IsExtended(k)) {
    char two[2] = {0, static_cast<char>(k.scan)};
    // The explicit length is needed because the leading NUL would otherwise end the text.
    return Str(std::string_view(two, 2));
  }
  Str key = CharText(k.ch);
  // A character beyond the code page keeps its glyph: it is not the key of its stand-in.
  if (const uint16_t glyph = platform::TypedGlyph(k, c.pc.glyphs); glyph != 0)
    key.SetGlyphs({glyph});
  return key;
}

bool KeyWaiting(const Console& c, char ch) {
  auto fold = [](uint8_t x) { return x >= 'a' && x <= 'z' ? static_cast<uint8_t>(x - 32) : x; };
  for (const platform::KeyEvent& k : c.pc.keys)
    if (!platform::IsExtended(k) && k.character == 0 &&
        fold(k.ch) == fold(static_cast<uint8_t>(ch)))
      return true;
  return false;
}

void WaitForKey(Console& c) {
  while (PollKey(c).empty()) {
  }
}

void DropTypedKeys(Console& c) {
  while (!PollKey(c).empty()) {
  }
}

Str ReadKey(Console& c) {
  platform::KeyEvent k = c.pc.ReadKey();
  // Unlike PollKey, this drops the scan code, so extended keys cannot be told apart.
  return CharText(platform::IsExtended(k) ? 0 : k.ch);
}

void OpenInput(Console& c, const Str& name, int channel) {
  if (channel < 1 || channel > kChannels) throw ServiceError(err::kBadFileNameOrNumber);
  Channel& ch = c.channels[channel];
  if (ch.open) throw ServiceError(err::kFileAlreadyOpen);
  if (name.empty()) throw ServiceError(err::kBadFileNameOrNumber);
  uint16_t handle = 0;
  platform::DosStatus s = c.pc.files.Open(name.view(), 0, handle);
  // The channel is filled in after the open succeeds, so a failure leaves it closed and reusable.
  if (!s.ok()) throw ServiceError(ChannelError(s));
  ch = Channel{};
  ch.open = true;
  ch.handle = handle;
  ch.name = name.str();
}

Str ReadLine(Console& c, int channel) {
  Channel& ch = OpenChannel(c, channel);
  // Reading at the end is an error, not an empty line; callers test AtEnd first.
  if (ChannelAtEnd(c, ch)) throw ServiceError(err::kInputPastEnd);
  std::string line;
  bool afterLf = false;
  for (;;) {
    // Checked for each byte because a line may run across the 4096-byte buffer boundary.
    Fill(c, ch);
    if (ch.position >= ch.buffer.size()) break;  // end of file ends the line
    uint8_t b = ch.buffer[ch.position];
    if (b == 26) break;  // Ctrl-Z ends the line and the file; it stays unread
    ++ch.position;
    if (b == 13 && !afterLf) {
      // CR ends the line; a LF right after it goes with it.
      Fill(c, ch);
      // The refill just before lets a CR in the last buffered byte still find its LF in the next
      // block.
      if (ch.position < ch.buffer.size() && ch.buffer[ch.position] == 10) ++ch.position;
      break;
    }
    afterLf = false;
    // NUL bytes are dropped, but afterLf is already cleared, so a CR after LF and NUL does end the
    // line.
    if (b == 0) continue;
    if (b == 10) afterLf = true;  // a LF without a CR stays; so does a CR right after it
    line.push_back(static_cast<char>(b));
    // A line of exactly kMaxStringLength bytes passes; one more throws, with the bytes read so far
    // already consumed.
    if (line.size() > static_cast<size_t>(kMaxStringLength))
      throw ServiceError(err::kOutOfStringSpace);
  }
  return Str(line);
}

bool AtEnd(Console& c, int channel) {
  return ChannelAtEnd(c, OpenChannel(c, channel));
}

void CloseChannel(Console& c, int channel) {
  // A bad number or closed channel is ignored, not an error, which lets CloseAll sweep all the
  // slots.
  if (channel < 1 || channel > kChannels) return;
  Channel& ch = c.channels[channel];
  if (!ch.open) return;
  c.pc.files.Close(ch.handle);
  ch = Channel{};
}

void CloseAll(Console& c) {
  for (int i = 1; i <= kChannels; ++i) CloseChannel(c, i);
}

int32_t FreeStringSpace(Console& c) {
  int64_t free = c.space.Free();
  // Clamped because the count is 64-bit: 3,000,000,000 free bytes are reported as 2,147,483,647.
  return free > INT32_MAX ? INT32_MAX : static_cast<int32_t>(free);
}

void EndProgram(Console& c) {
  // Files are closed before the throw; ProgramEnd then unwinds the callers up to RunProgram, which
  // returns its status.
  CloseAll(c);
  throw ProgramEnd{0};
}

}  // namespace manual::console
