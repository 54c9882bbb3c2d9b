// Reading the keys: what the terminal sends goes through the key parser (which tells
// from the time it arrives what belongs together) into the PC's keyboard buffer.
#pragma once

#include <wchar.h>

#include <cstddef>
#include <string>
#include <vector>

#include "host/terminfo_terminal.h"
#include "platform/key_decoder.h"
#include "platform/key_parser.h"
#include "platform/pc.h"

namespace manual::host {

// Teaches a decoder the key codes curses gives the keys it recognises (KEY_UP, KEY_F(13) ...).
void LearnCursesKeyCodes(platform::KeyDecoder& decoder);

class TerminalKeys {
 public:
  // For the terminal taken over: learns its meta key. The Escape wait is ESCDELAY's where that
  // is set.
  explicit TerminalKeys(const TerminfoTerminal& terminal);

  // Reads what the terminal sent, waiting while the parser finds it worth waiting for the rest,
  // and puts the keys into pc.keys. Throws Interrupted (SIGHUP) when standard input keeps
  // waking with nothing to read: the terminal is gone.
  void Read(platform::Pc& pc);
  // Reads the answers to the queries that are still awaited, for at most half a second, so that
  // they do not reach the shell after the end. Keys typed meanwhile are dropped.
  void CollectReplies();

  // Where answers to the queries are awaited and taken.
  platform::KeyDecoder& decoder() { return parser_.decoder(); }
  const platform::KeyDecoder& decoder() const { return parser_.decoder(); }

 private:
  struct Burst {
    size_t items = 0;  // items of input read
    std::vector<platform::KeyEvent> keys;
  };
  Burst ReadBurst();
  // Takes one item of input that is there; false when there is none.
  bool ReadItem(platform::TermInput& item);

  // Reads what is there into pending_; false when nothing is.
  bool Fill();

  platform::KeyParser parser_;
  bool sevenBitInput_ = false;
  std::string pending_;  // bytes read and not yet taken
  size_t taken_ = 0;     // ... from this offset
  mbstate_t shift_{};    // the character set's state between bytes
  bool sawInput_ = false;
  int emptyWakes_ = 0;
};

}  // namespace manual::host
