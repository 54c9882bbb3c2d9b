// Gathers terminal input into bursts by the time it arrives, and decodes each burst once it is
// whole.
//
// What belongs together is told by time alone. Input that arrives together is one burst. A burst
// that ends in something unfinished waits a while for the rest: a lone Escape for the key it may
// be the Alt prefix of (Escape then "x" within the wait is Alt+X, after it Escape and then "x"),
// an escape sequence cut short for its end, an answer to one of the backend's queries for its
// end (an answer is never typed, so it is worth a longer wait). Input that arrives within that
// wait joins the burst; once the wait is over the burst is whole, and what is still unfinished
// is decoded as it is (a lone Escape is the Escape key, an answer cut short is dropped).
//
// The parser never reads the terminal or a clock: the caller says how much time passed.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/pc.h"

namespace manual::platform {

class KeyParser {
 public:
  // How long, in milliseconds after the input that came last, a burst waits for more.
  struct Waits {
    int escape = 50;    // after a lone Escape
    int sequence = 50;  // inside an escape sequence
    int reply = 500;    // inside an answer to a query
  };
  // A burst this long is whole whatever it ends in.
  static constexpr size_t kMaxBurst = 4096;

  KeyParser() = default;
  explicit KeyParser(Waits waits) : waits_(waits) {}

  // Input that arrived `elapsedMs` after the input before it: 0 when it came with it. It starts a
  // new burst when the burst before it was whole by then.
  void Add(TermInput in, int elapsedMs = 0);
  // How much longer the burst waits for more input once `quietMs` passed since its last input
  // without any: 0 when it is whole by then (an empty burst is whole).
  int WaitLeft(int quietMs) const;
  // The burst is as long as a burst gets.
  bool Full() const { return burst_.size() >= kMaxBurst; }
  // The keys of the bursts that are whole once `quietMs` passed since the last input without
  // any. A burst still waiting stays for more input.
  std::vector<KeyEvent> Take(int quietMs);

  KeyDecoder& decoder() { return decoder_; }
  const KeyDecoder& decoder() const { return decoder_; }

 private:
  // How long after its last input the burst waits for more: 0 when it is whole as it is.
  int Wait() const;
  void Close();

  Waits waits_;
  KeyDecoder decoder_;
  std::vector<TermInput> burst_;
  std::vector<KeyEvent> keys_;  // of the bursts closed so far
};

// The Escape wait that the ESCDELAY environment variable asks for: a whole number of
// milliseconds, 0 or more. Nothing when it is unset or not such a number.
std::optional<int> EscapeDelayFrom(const char* value);

}  // namespace manual::platform
