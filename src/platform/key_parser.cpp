/*
 * Add and Take both close the burst through the same WaitLeft test, so a late caller gets the same
 * split either way. Close appends the decoded keys to keys_, where they stay in input order until
 * Take empties it.
 */
#include "platform/key_parser.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace manual::platform {

int KeyParser::Wait() const {
  if (burst_.empty() || Full()) return 0;
  // Tested before the lone Escape, so an answer whose last unit so far is 27 gets the reply wait.
  if (decoder_.EndsInsideReply(burst_)) return waits_.reply;
  const TermInput& last = burst_.back();
  if (!last.isKeyCode && last.value == 27) return waits_.escape;
  if (KeyDecoder::EndsInsideSequence(burst_)) return waits_.sequence;
  return 0;
}

int KeyParser::WaitLeft(int quietMs) const {
  return std::max(0, Wait() - std::max(0, quietMs));
}

void KeyParser::Add(TermInput in, int elapsedMs) {
  // With elapsedMs 0 the input joins even a burst that waits for nothing. After a lone Escape with
  // a 50 ms wait, 30 leaves 20 and joins; 50 leaves 0 and closes.
  if (!burst_.empty() && elapsedMs > 0 && WaitLeft(elapsedMs) == 0) Close();
  if (Full()) Close();
  burst_.push_back(in);
}

std::vector<KeyEvent> KeyParser::Take(int quietMs) {
  if (!burst_.empty() && WaitLeft(quietMs) == 0) Close();
  std::vector<KeyEvent> keys;
  keys.swap(keys_);
  return keys;
}

void KeyParser::Close() {
  std::vector<KeyEvent> keys = decoder_.Decode(burst_);
  keys_.insert(keys_.end(), keys.begin(), keys.end());
  burst_.clear();
}

std::optional<int> EscapeDelayFrom(const char* value) {
  // As the terminal library reads it: a number in C notation (decimal, 0x hexadecimal, 0
  // octal), nothing after it.
  if (value == nullptr) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  long ms = std::strtol(value, &end, 0);
  // strtol leaves end at value when it finds no number; "010" gives 8, "50ms" is refused.
  if (end == value || *end != '\0' || errno == ERANGE || ms < 0 || ms > INT_MAX)
    return std::nullopt;
  return static_cast<int>(ms);
}

}  // namespace manual::platform
