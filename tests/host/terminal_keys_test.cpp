// Reading the keys from a real file descriptor: one read takes what is there, partial input
// waits for its rest, the terminal's description teaches its key strings, bytes that are not
// valid in the locale never end the reader, and a hang-up does.
#include "host/terminal_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/terminal_signals.h"
#include "platform/headless.h"
#include "platform/pc.h"

// Last: it defines macros with common names.
#include <term.h>

namespace manual::host {
namespace {

using platform::KeyEvent;

std::string Show(const std::vector<KeyEvent>& keys) {
  std::string s;
  for (const KeyEvent& k : keys)
    s += "(" + std::to_string(k.ch) + "," + std::to_string(k.scan) + ")";
  return s;
}

// A pipe standing in for the terminal, and the key reading of a terminal type.
class KeysFromPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    in_ = fds[0];
    out_ = fds[1];
  }
  void TearDown() override {
    close(in_);
    if (out_ >= 0) close(out_);
  }
  // The terminal's description, as the host sets it up before it reads keys.
  static void Describe(const char* type) {
    int status = 0;
    // One description at a time: the one before is freed.
    if (cur_term != nullptr) del_curterm(cur_term);
    ASSERT_EQ(setupterm(type, STDERR_FILENO, &status), 0) << type;
  }
  void Send(std::string_view bytes) {
    ASSERT_EQ(write(out_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The keys of one wake-up: what is there, and what comes within the waits.
  std::string Read(TerminalKeys& keys) {
    platform::Pc pc(backend_, printer_);
    keys.Read(pc);
    std::vector<KeyEvent> got(pc.keys.begin(), pc.keys.end());
    return Show(got);
  }
  platform::HeadlessBackend backend_;
  platform::RecordingPrinter printer_;
  int in_ = -1, out_ = -1;
};

TEST_F(KeysFromPipe, KeysOfTheTerminalsDescription) {
  struct Case {
    const char* type;
    const char* bytes;
    std::vector<KeyEvent> expected;
  };
  const Case cases[] = {
      {"xterm", "\x1bOB", {{0, 80}}},         {"xterm", "\x1b[1;5D", {{0, 115}}},
      {"xterm", "\x1bOs", {{0, 81}}},          // keypad 3 is PgDn
      {"rxvt-unicode", "\x1b[7~", {{0, 71}}},  // its Home
      {"rxvt-unicode", "\x1b[D", {{0, 75}}},   // its Left
      {"mlterm", "\x1bOq", {{0, 79}}},         // keypad 1 is End, not Home
      {"mlterm", "\x1bOs", {{0, 81}}},         // keypad 3 is PgDn, not PgUp
      {"putty", "\x1b[D", {{0, 115}}},         // Ctrl+Left
      {"putty", "\x1b[C", {{0, 116}}},         // Ctrl+Right
      {"putty", "\x1bOD", {{0, 75}}},          // Left
      {"linux", "\x1b[[A", {{0, 59}}},         // F1
      {"linux", "\x1b[D", {{0, 75}}},          // Left
  };
  for (const Case& c : cases) {
    Describe(c.type);
    TerminalKeys keys(KeyInput{true, false, false}, in_);
    Send(c.bytes);
    EXPECT_EQ(Read(keys), Show(c.expected)) << c.type << " " << (c.bytes + 1);
  }
}

// A lone Escape is the Escape key once its wait is over, read in the same wake-up; a sequence in
// two writes within the wait is one key.
TEST_F(KeysFromPipe, PartialInputWaitsForItsRest) {
  Describe("xterm");
  TerminalKeys keys(KeyInput{true, false, false}, in_);
  Send("a\x1b");
  EXPECT_EQ(Read(keys), Show({{'a', 30}, {27, 1}}));
  Send("\x1b[1;");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    usleep(10000);
    (void)!write(out_, "5C", 2);
    _exit(0);
  }
  EXPECT_EQ(Read(keys), Show({{0, 116}}));
  waitpid(child, nullptr, 0);
}

// Bytes that are not valid in the locale, typed one by one, are dropped and never taken for a
// hang-up; a read of nothing is one.
TEST_F(KeysFromPipe, InvalidBytesAreNoHangUp) {
  Describe("xterm");
  TerminalKeys keys(KeyInput{true, false, false}, in_);
  // Latin-1 in a UTF-8 locale: a degree sign is a byte that never starts a character, an e with
  // acute accent one that starts a character of three bytes, dropped once its wait is over.
  for (int i = 0; i < 130; ++i) {
    Send(i % 10 == 0 ? "\xe9" : "\xb0");
    ASSERT_EQ(Read(keys), "") << "byte " << i;
  }
  Send("q");
  EXPECT_EQ(Read(keys), Show({{'q', 16}}));
  close(out_);
  out_ = -1;
  platform::Pc pc(backend_, printer_);
  try {
    keys.Read(pc);
    FAIL() << "a read of nothing is a hang-up";
  } catch (const Interrupted& e) {
    EXPECT_EQ(e.signal, SIGHUP);
  }
}

// The keys that came before a hang-up still reach the program.
TEST_F(KeysFromPipe, KeysBeforeAHangUp) {
  Describe("xterm");
  TerminalKeys keys(KeyInput{true, false, false}, in_);
  Send("\x1b[");
  close(out_);
  out_ = -1;
  platform::Pc pc(backend_, printer_);
  EXPECT_THROW(keys.Read(pc), Interrupted);
  std::vector<KeyEvent> got(pc.keys.begin(), pc.keys.end());
  EXPECT_EQ(Show(got), Show({{0, 26}}));  // Alt+[, as it stood
}

TEST(KeyDecoderOptions, FromTheTerminalsInput) {
  using platform::InputCharset;
  struct Case {
    KeyInput input;
    const char* escapeDelay;
    InputCharset charset;
    bool eightBitMeta;
    int escapeMs, sequenceMs;
  };
  const Case cases[] = {
      {{true, false, false}, nullptr, InputCharset::kUtf8, false, 50, 50},
      {{false, true, false}, nullptr, InputCharset::kSevenBit, false, 50, 50},
      {{false, true, true}, nullptr, InputCharset::kSevenBit, true, 50, 50},
      {{false, false, false}, nullptr, InputCharset::kLocale, false, 50, 50},
      {{true, false, false}, "10", InputCharset::kUtf8, false, 10, 50},
      {{true, false, false}, "300", InputCharset::kUtf8, false, 300, 300},
      {{true, false, false}, "soon", InputCharset::kUtf8, false, 50, 50},
  };
  for (const Case& c : cases) {
    const platform::KeyDecoder::Options o = KeyDecoderOptions(c.input, c.escapeDelay);
    EXPECT_EQ(o.charset, c.charset);
    EXPECT_EQ(o.eightBitMeta, c.eightBitMeta);
    EXPECT_EQ(o.waits.escape, c.escapeMs);
    EXPECT_EQ(o.waits.sequence, c.sequenceMs);
    EXPECT_EQ(o.waits.reply, 500);
  }
}

}  // namespace
}  // namespace manual::host
