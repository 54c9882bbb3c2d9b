#include "host/terminal_keys.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "host/terminal_signals.h"

// Last: it defines macros with common names.
#include <term.h>

namespace manual::host {

namespace {

// How much a read takes at most: a paste or a burst of keys in one go.
constexpr size_t kReadSize = 4096;
// Longer than any wait of the decoder.
constexpr int kNothingMoreMs = 1000000;

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int Elapsed(long long since) {
  return static_cast<int>(std::clamp(NowMs() - since, 0LL, static_cast<long long>(kNothingMoreMs)));
}

}  // namespace

platform::KeyDecoder::Options KeyDecoderOptions(const KeyInput& input, const char* escapeDelay) {
  platform::KeyDecoder::Options options;
  options.charset = input.utf8            ? platform::InputCharset::kUtf8
                    : input.sevenBitInput ? platform::InputCharset::kSevenBit
                                          : platform::InputCharset::kLocale;
  options.eightBitMeta = input.eightBitMeta;
  // ESCDELAY is how long an Escape waits for what may follow, and each piece of a key's
  // sequence (a sequence never waits less than it does without ESCDELAY).
  if (auto ms = platform::EscapeDelayFrom(escapeDelay)) {
    options.waits.escape = *ms;
    options.waits.sequence = std::max(options.waits.sequence, *ms);
  }
  return options;
}

TerminalKeys::TerminalKeys(const KeyInput& input, int fd)
    : fd_(fd), decoder_(KeyDecoderOptions(input, std::getenv("ESCDELAY"))) {}

void TerminalKeys::LearnKeyStrings() {
  if (learned_) return;
  learned_ = true;
  decoder_.LearnKeyStrings([](const char* name) -> const char* {
    const char* bytes = tigetstr(name);
    return bytes == reinterpret_cast<const char*>(-1) ? nullptr : bytes;
  });
}

bool TerminalKeys::ReadSome() {
  LearnKeyStrings();
  char buffer[kReadSize];
  for (;;) {
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      const int elapsed = Elapsed(lastInputMs_);
      lastInputMs_ = NowMs();
      decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)), elapsed);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    // Nothing there after all: not a hang-up.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

bool TerminalKeys::ReadWhole(std::vector<platform::KeyEvent>& keys) {
  bool open = ReadSome();
  while (open) {
    const int quiet = Elapsed(lastInputMs_);
    const int left = decoder_.WaitLeft(quiet);
    if (left == 0) break;
    pollfd fd{fd_, POLLIN, 0};
    const int ready = poll(&fd, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      // Nothing more came within the wait.
      keys = decoder_.Take(quiet + left);
      return true;
    }
    open = (fd.revents & POLLIN) != 0 && ReadSome();
  }
  // After a hang-up nothing more comes: what is partial is taken as it stands.
  keys = decoder_.Take(open ? Elapsed(lastInputMs_) : kNothingMoreMs);
  return open;
}

void TerminalKeys::Read(platform::Pc& pc) {
  std::vector<platform::KeyEvent> keys;
  const bool open = ReadWhole(keys);
  for (const platform::KeyEvent& key : keys) pc.keys.push_back(key);
  if (!open) throw Interrupted{SIGHUP};
}

void TerminalKeys::CollectReplies() {
  // How long the end waits for the answers, so that they do not reach the shell.
  constexpr int kRepliesAtEndMs = 500;
  const long long start = NowMs();
  while (decoder_.AwaitingReplies()) {
    const int left = kRepliesAtEndMs - Elapsed(start);
    if (left <= 0) return;
    pollfd fd{fd_, POLLIN, 0};
    if (poll(&fd, 1, left) <= 0 || (fd.revents & POLLIN) == 0) return;
    std::vector<platform::KeyEvent> dropped;
    if (!ReadWhole(dropped)) return;
  }
}

}  // namespace manual::host
