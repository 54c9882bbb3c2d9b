// The emulated PC: the machine the program is written against.
//
// It holds what a PC of the program's day would hold: the text-mode cell memory, the hardware
// cursor, the video adapter as the identification services describe it, the keyboard buffer, a
// clock, DOS-style file services, a printer port and a speaker. Everything above this layer talks
// only to this object; the real machine underneath (a terminal, POSIX, the print spooler) or the
// headless machine of the tests is reached through a Backend.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/dos_files.h"
#include "platform/extra_glyphs.h"
#include "platform/keys.h"
#include "platform/printer_port.h"

namespace manual::platform {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr int kScreenCells = kScreenRows * kScreenColumns;

// One cell of the text screen: the code page 437 character in bits 0-7, the attribute in bits
// 8-15 and, in bits 16-31, the extension: the number of a glyph beyond the code page (see
// extra_glyphs.h; 0 for none), whose stand-in the character then is. A cell written from a
// character and an attribute alone has no extension; only a change of the attribute alone must
// keep it.
using Cell = uint32_t;
using CellArray = std::array<Cell, kScreenCells>;

constexpr int kCellExtensionShift = 16;
constexpr uint8_t CellChar(Cell cell) {
  return static_cast<uint8_t>(cell & 0xFF);
}
constexpr uint8_t CellAttr(Cell cell) {
  return static_cast<uint8_t>((cell >> 8) & 0xFF);
}
constexpr uint16_t CellExtension(Cell cell) {
  return static_cast<uint16_t>(cell >> kCellExtensionShift);
}
constexpr Cell MakeCell(uint8_t ch, uint8_t attr, uint16_t extension = 0) {
  return static_cast<Cell>(ch) | (static_cast<Cell>(attr) << 8) |
         (static_cast<Cell>(extension) << kCellExtensionShift);
}

// The video adapter as the identification services and status ports present it. The defaults
// describe a colour VGA, which is what the terminal backend answers as.
struct VideoAdapter {
  uint16_t crtControllerPort = 0x3D4;  // system data area; low byte B4h means monochrome
  bool combinationSupported = true;    // video 1Ah answers 1Ah
  uint8_t activeDisplayCode = 8;       // VGA with a colour analog display
  bool egaAnswers = true;              // video 12h/10h answers
  bool egaMonochrome = false;          // EGA information: monochrome mode
  uint8_t egaSwitches = 9;             // EGA switch settings
  bool monoStatusToggles = false;      // 3BAh bit 7 changes between readings (Hercules)
  bool colorMode = true;               // the current video mode is a colour mode
};

class Pc;

// The real (or headless) machine under the emulated PC.
class Backend {
 public:
  virtual ~Backend() = default;
  // Called whenever the program looks for a key. Shows the cells if they changed since the last
  // time, then moves any typed keys into pc.keys. waitMs: 0 looks without waiting, a positive
  // value waits at most that long for a key, -1 waits until a key arrives.
  virtual void Pump(Pc& pc, int waitMs) = 0;
  // Sounds a tone of hz hertz for ticks clock ticks (18.2 ticks a second), once the cells are
  // shown: what the program put on the screen before the tone is there when it sounds.
  virtual void Tone(Pc& pc, int hz, double ticks) = 0;
  // Seconds on a monotonic clock.
  virtual double Seconds() = 0;
};

class Pc {
 public:
  // The PC on a backend, with a printer on its parallel port.
  Pc(Backend& backend, PrinterPort& printer);

  // --- cell memory: 25 x 80 cells, character in the low byte, attribute in the next byte, the
  // extension above them
  CellArray cells{};
  // The glyphs the extensions of the cells refer to; entries stay for the whole session.
  ExtraGlyphs glyphs;

  // --- video services
  int Columns() const { return kScreenColumns; }  // video 0Fh: columns of the current mode
  // Video 00h: sets 80 x 25 colour text (mode 3), clears the cells to light grey spaces, cursor
  // home.
  void SetTextMode();
  // Cursor, 0-based as the video BIOS counts. A start line with bit 5 set hides the cursor.
  int cursorRow = 0;
  int cursorColumn = 0;
  uint8_t cursorStart = 6;
  uint8_t cursorEnd = 7;
  bool CursorVisible() const { return (cursorStart & 0x20) == 0; }
  VideoAdapter adapter;
  // Reads a display status port (3DAh: bit 0 is 1 during retrace; 3BAh: bit 7 is the vertical
  // sync of a monochrome card). Every read is counted.
  uint8_t ReadPort(uint16_t port);
  uint64_t statusPortReads = 0;
  // Called after every status-port reading with the port and the value read: lets a test see the
  // order of the readings and the cell accesses between them.
  std::function<void(uint16_t port, uint8_t value)> onStatusRead;
  void MaskInterrupts() { ++interruptMasks; }
  void UnmaskInterrupts() {}
  uint64_t interruptMasks = 0;

  // --- mouse driver (interrupt 33h). This PC has none unless a test installs one.
  bool mouseDriverInstalled = false;  // the interrupt 33h vector is nonzero
  int mousePointerLevel = -1;         // the driver's show counter; the pointer shows at 0
  uint64_t mouseDriverCalls = 0;
  // Function 0 resets the driver (answers -1, pointer hidden), 1 shows the pointer, 2 hides it.
  int CallMouseDriver(int function) {
    ++mouseDriverCalls;
    if (function == 0) mousePointerLevel = -1;
    if (function == 1 && mousePointerLevel < 0) ++mousePointerLevel;
    if (function == 2) --mousePointerLevel;
    return function == 0 ? -1 : 0;
  }

  // --- keyboard buffer
  std::deque<KeyEvent> keys;
  // Takes the oldest key when one waits. A poll that follows work returns at once; once the
  // program only polls (two empty polls with nothing done between them), the backend waits for
  // input instead of letting the poll loop spin: nothing can change until a key (or a signal)
  // arrives, so the program sees exactly what it would have seen by polling on.
  bool PollKey(KeyEvent& key);
  // Waits until a key arrives and takes it.
  KeyEvent ReadKey();
  // Anything that counts as work (file or printer traffic, a tone) between two empty polls keeps
  // the next poll from waiting.
  void NoteActivity() { ++activity_; }
  // Shows the cells if they changed and moves any typed keys into the buffer, without waiting:
  // for work that waits on a device, so that the screen and the keyboard stay alive meanwhile.
  void Refresh() { backend_.Pump(*this, 0); }

  // --- clock, speaker, printer, files
  double Seconds() { return backend_.Seconds(); }
  void Sound(int hz, double ticks);
  PrinterPort& Printer() { return printer_; }
  DosFiles files;

  Backend& backend() { return backend_; }

  // The wait an idle poll asks the backend for: until input arrives.
  static constexpr int kIdleWait = -1;

 private:
  Backend& backend_;
  PrinterPort& printer_;
  uint64_t activity_ = 0;
  uint64_t lastEmptyPollActivity_ = UINT64_MAX;
  uint32_t retracePhase_ = 0;
  uint32_t monoSyncPhase_ = 0;
};

}  // namespace manual::platform
