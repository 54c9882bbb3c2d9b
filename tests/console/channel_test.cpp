/*
 * Checks the numbered input channels: how a file is found by name, how its bytes become lines, and
 * which error number each misuse raises as a ServiceError. Tests write files into a temporary
 * directory and open them by bare name through the machine's console. A channel stays taken until
 * it is closed, so a test that opens the same one twice has to close it in between. The last tests
 * cover the program's end, which closes the channels, and the string space that live strings use
 * up.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/console.h"
#include "platform/headless.h"
#include "support/files.h"
#include "support/machine.h"

namespace manual::console {
namespace {

class ChannelTest : public ::testing::Test, protected manual::testing::HeadlessMachine {
 protected:
  testing::TempDir dir;

  // Asks AtEnd before each ReadLine, because reading past the end raises error 62. Closing channel
  // 1 is what allows repeated calls in one test; a second open on it would raise 55.
  std::vector<std::string> ReadAll(const std::string& bytes) {
    dir.Write("doc.txt", bytes);
    OpenInput(con, "doc.txt", 1);
    std::vector<std::string> lines;
    while (!AtEnd(con, 1)) lines.push_back(ReadLine(con, 1).str());
    CloseChannel(con, 1);
    return lines;
  }

  // Returns the error number, or 0 on success. After a 0 the channel is still open, and callers
  // rely on that to read from it or to provoke error 55.
  int OpenError(const std::string& name, int channel = 1) {
    try {
      OpenInput(con, Str(name), channel);
    } catch (const ServiceError& e) {
      return e.number;
    }
    return 0;
  }
};

using Lines = std::vector<std::string>;

// A CR ends a line and takes a directly following LF with it; a CR that comes right after a lone
// LF is kept as text. The NUL case passes its length, 5, because a plain literal would end at the
// NUL, and one Ctrl-Z literal is split so that the e after it is not read as a hex digit.
TEST_F(ChannelTest, ReadingRules) {
  struct Case {
    const char* what;
    std::string bytes;
    Lines want;
  } cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"last line without CR", "one\r\ntwo", {"one", "two"}},
      {"lone CR ends a line", "one\rtwo\r", {"one", "two"}},
      {"LF only is one line", "one\ntwo\n", {"one\ntwo\n"}},
      {"CR after a lone LF stays", "a\n\rb\r\n", {"a\n\rb"}},
      {"NUL dropped", std::string("a\0b\r\n", 5), {"ab"}},
      {"Ctrl-Z ends the file", "one\r\n\x1atwo\r\n", {"one"}},
      {"Ctrl-Z inside a line",
       "on\x1a"
       "e\r\n",
       {"on"}},
      {"empty file", "", {}},
      {"empty lines", "\r\n\r\n", {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAll(c.bytes), c.want) << c.what;
}

TEST_F(ChannelTest, AtEndOnEmptyFileAndReadPastEnd) {
  dir.Write("empty.txt", "");
  OpenInput(con, "empty.txt", 1);
  EXPECT_TRUE(AtEnd(con, 1));
  try {
    ReadLine(con, 1);
    FAIL();
  } catch (const ServiceError& e) {
    EXPECT_EQ(e.number, 62);
  }
}

TEST_F(ChannelTest, LongLinesHaveNoLimitBelowTheStringLimit) {
  std::string line(20000, 'x');
  EXPECT_EQ(ReadAll(line + "\r\nshort\r\n"), (Lines{line, "short"}));
}

TEST_F(ChannelTest, OpenErrors) {
  dir.Write("there.txt", "x");
  mkdir("adir", 0755);
  EXPECT_EQ(OpenError("missing.txt"), 53);
  EXPECT_EQ(OpenError("nodir/x.txt"), 76);
  EXPECT_EQ(OpenError("adir"), 75);
  // Channels 0 and 16 lie just outside the valid range, and an empty name gives the same number,
  // 52.
  EXPECT_EQ(OpenError("there.txt", 0), 52);
  EXPECT_EQ(OpenError("there.txt", 16), 52);
  EXPECT_EQ(OpenError(""), 52);
  // From here the order counts: this open succeeds and holds channel 1, so the next one gets 55
  // until CloseAll frees it.
  EXPECT_EQ(OpenError("there.txt", 1), 0);
  EXPECT_EQ(OpenError("there.txt", 1), 55);
  CloseAll(con);
  EXPECT_EQ(OpenError("there.txt", 1), 0);
}

TEST_F(ChannelTest, UnreadableFileIsRefused) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root reads files whatever their permissions (scripts/user_tests.sh runs this "
                    "as nobody)";
  dir.Write("secret.txt", "x");
  chmod("secret.txt", 0);
  EXPECT_EQ(OpenError("secret.txt"), 75);
}

TEST_F(ChannelTest, ClosedChannelIsBadFileNumber) {
  for (auto op : {0, 1}) {
    try {
      if (op == 0) ReadLine(con, 3);
      if (op == 1) AtEnd(con, 3);
      FAIL();
    } catch (const ServiceError& e) {
      EXPECT_EQ(e.number, 52);
    }
  }
  // Closing a channel that is not open, or one that does not exist, does nothing: no error, and
  // the channel that is open stays open and readable.
  dir.Write("open.txt", "still here\r\n");
  OpenInput(con, "open.txt", 1);
  for (int channel : {3, 99, 0, -1, kChannels + 1}) {
    EXPECT_NO_THROW(CloseChannel(con, channel)) << channel;
  }
  EXPECT_TRUE(con.channels[1].open);
  EXPECT_FALSE(con.channels[3].open);
  EXPECT_EQ(pc.files.OpenCount(), 1);
  EXPECT_EQ(ReadLine(con, 1), "still here");
}

TEST_F(ChannelTest, NamesMatchWithoutRegardToCaseExactFirst) {
  dir.Write("Manual.Txt", "mixed\r\n");
  EXPECT_EQ(OpenError("manual.txt"), 0);
  EXPECT_EQ(ReadLine(con, 1), "mixed");
  CloseChannel(con, 1);
  dir.Write("manual.txt", "exact\r\n");
  EXPECT_EQ(OpenError("manual.txt"), 0);
  EXPECT_EQ(ReadLine(con, 1), "exact");
  CloseChannel(con, 1);
  // Both files match when case is ignored; M (0x4D) sorts before m (0x6D), so Manual.Txt is taken.
  EXPECT_EQ(OpenError("MANUAL.TXT"), 0);  // no exact name: the first match in byte order
  EXPECT_EQ(ReadLine(con, 1), "mixed");
}

TEST_F(ChannelTest, EndProgramClosesChannelsAndEndsWithStatusZero) {
  dir.Write("a.txt", "x");
  OpenInput(con, "a.txt", 1);
  // The same file may be open on two channels at once, and each counts as an open file.
  OpenInput(con, "a.txt", 2);
  EXPECT_EQ(pc.files.OpenCount(), 2);
  try {
    EndProgram(con);
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_EQ(pc.files.OpenCount(), 0);
}

TEST_F(ChannelTest, FreeStringSpaceFollowsLiveStrings) {
  int32_t before = FreeStringSpace(con);
  // The string has to be alive at the check: its 1000 characters are charged one for one.
  Str s(std::string(1000, 'x'));
  EXPECT_EQ(FreeStringSpace(con), before - 1000);
}

}  // namespace
}  // namespace manual::console
