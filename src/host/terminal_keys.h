// Reading the keys: what the terminal sends is read as it comes (one poll, one read of what is
// there) and goes through the key decoder, which tells from the bytes and the time they arrive
// what they are, into the PC's keyboard buffer.
#pragma once

#include <unistd.h>

#include <vector>

#include "platform/key_decoder.h"
#include "platform/pc.h"

namespace manual::host {

// What the terminal's input is like.
struct KeyInput {
  bool utf8 = false;           // the locale's characters are UTF-8
  bool sevenBitInput = false;  // ... or no character of the locale lies above 127
  bool eightBitMeta = false;   // ... and bytes above 127 are Alt from a terminal's meta key
};

class TerminalKeys {
 public:
  // For the terminal whose description was set up (setupterm), which stays set up while keys are
  // read: its key strings are learned from terminfo when the first input is read, so that the
  // first screen does not wait for them. The Escape wait is ESCDELAY's where that is set.
  explicit TerminalKeys(const KeyInput& input, int fd = STDIN_FILENO);

  // Reads what the terminal sent once it is readable, waiting while the decoder finds it worth
  // waiting for the rest, and puts the keys into pc.keys. Throws Interrupted (SIGHUP) when the
  // terminal hung up: a read of nothing, or an error other than an interruption.
  void Read(platform::Pc& pc);
  // Reads the answers to the queries that are still awaited, for at most half a second, so that
  // they do not reach the shell after the end. Keys typed meanwhile are dropped.
  void CollectReplies();

  // Where answers to the queries are awaited and taken.
  platform::KeyDecoder& decoder() { return decoder_; }
  const platform::KeyDecoder& decoder() const { return decoder_; }

 private:
  // Learns the description's key strings, once.
  void LearnKeyStrings();
  // Reads what is there into the decoder; false when the terminal hung up.
  bool ReadSome();
  // Reads until the decoder waits for nothing more and gives the keys; false when the terminal
  // hung up (the keys of what came before are given all the same).
  bool ReadWhole(std::vector<platform::KeyEvent>& keys);

  int fd_;
  platform::KeyDecoder decoder_;
  long long lastInputMs_ = 0;  // when input came last, on the monotonic clock
  bool learned_ = false;       // the key strings of the description
};

// The decoder's options for the terminal's input; the Escape wait comes from `escapeDelay`, the
// value of ESCDELAY (nullptr when unset).
platform::KeyDecoder::Options KeyDecoderOptions(const KeyInput& input, const char* escapeDelay);

}  // namespace manual::host
