#include "platform/pc.h"

namespace manual::platform {

Pc::Pc(Backend& backend, PrinterPort& printer) : backend_(backend), printer_(printer) {
  cells.fill(0x0720);
}

void Pc::SetTextMode() {
  cells.fill(0x0720);
  cursorRow = 0;
  cursorColumn = 0;
  cursorStart = 6;
  cursorEnd = 7;
}

uint8_t Pc::ReadPort(uint16_t port) {
  ++statusPortReads;
  uint8_t value = 0xFF;
  if (port == 0x3DA) {
    // A retrace interval shows up on every third reading.
    value = (++retracePhase_ % 3 == 0) ? 0x01 : 0x00;
  } else if (port == 0x3BA) {
    value = !adapter.monoStatusToggles ? 0x00 : (++monoSyncPhase_ & 1) ? 0x80 : 0x00;
  }
  if (onStatusRead) onStatusRead(port, value);
  return value;
}

bool Pc::PollKey(KeyEvent& key) {
  if (keys.empty()) {
    uint64_t activity = activity_ + files.operations;
    // Two empty polls in a row with no work between them: the program is only waiting, so let
    // the backend block for input instead of spinning.
    int wait = activity == lastEmptyPollActivity_ ? kIdleWait : 0;
    backend_.Pump(*this, wait);
    lastEmptyPollActivity_ = activity_ + files.operations;
    if (keys.empty()) return false;
  }
  lastEmptyPollActivity_ = UINT64_MAX;
  key = keys.front();
  keys.pop_front();
  return true;
}

KeyEvent Pc::ReadKey() {
  while (keys.empty()) backend_.Pump(*this, -1);
  lastEmptyPollActivity_ = UINT64_MAX;
  KeyEvent key = keys.front();
  keys.pop_front();
  return key;
}

void Pc::Sound(int hz, double ticks) {
  ++activity_;
  backend_.Tone(*this, hz, ticks);
}

}  // namespace manual::platform
