#include "platform/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "support/files.h"

namespace manual::platform {
namespace {

using testing::TempDir;

// What opening a name gives: the DOS error (0 when it opened) and the first byte read.
struct Opened {
  uint16_t error = 0;
  std::string firstBytes;
};

Opened OpenAndRead(DosFiles& files, const std::string& name) {
  Opened result;
  uint16_t handle = 0;
  DosStatus s = files.Open(name, 0, handle);
  result.error = s.error;
  if (!s.ok()) return result;
  uint8_t buffer[16];
  uint16_t got = 0;
  EXPECT_TRUE(files.Read(handle, buffer, sizeof buffer, got).ok());
  result.firstBytes.assign(reinterpret_cast<char*>(buffer), got);
  files.Close(handle);
  return result;
}

// Only regular files are documents. Whatever else stands in the manual's place is refused as a
// directory is (access denied), at once and without being opened: a FIFO that a writer holds
// open, a terminal or other device, a socket. A dangling link is a missing file.
TEST(DosFilesTest, OnlyRegularFilesOpen) {
  TempDir dir;
  dir.Write("real.txt", "text\r\n");
  ASSERT_EQ(mkdir("folder.txt", 0755), 0);
  ASSERT_EQ(mkfifo("fifo.txt", 0644), 0);
  // A writer that keeps the FIFO open: a read from it would wait for as long as the writer lives.
  int writer = open("fifo.txt", O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "socket.txt");
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(symlink("real.txt", "link.txt"), 0);
  ASSERT_EQ(symlink("/dev/null", "device.txt"), 0);
  ASSERT_EQ(symlink("fifo.txt", "fifolink.txt"), 0);
  ASSERT_EQ(symlink("nowhere.txt", "dangling.txt"), 0);

  struct Case {
    const char* name;
    uint16_t error;
    const char* firstBytes;
  };
  const Case cases[] = {
      {"real.txt", 0, "text\r\n"},
      {"link.txt", 0, "text\r\n"},  // a link to a regular file is that file
      {"folder.txt", dos::kAccessDenied, ""},
      {"fifo.txt", dos::kAccessDenied, ""},
      {"fifolink.txt", dos::kAccessDenied, ""},
      {"device.txt", dos::kAccessDenied, ""},
      {"socket.txt", dos::kAccessDenied, ""},
      {"dangling.txt", dos::kFileNotFound, ""},
  };
  DosFiles files;
  for (const Case& c : cases) {
    Opened o = OpenAndRead(files, c.name);
    EXPECT_EQ(o.error, c.error) << c.name;
    EXPECT_EQ(o.firstBytes, c.firstBytes) << c.name;
    if (c.error == dos::kAccessDenied) {
      EXPECT_EQ(files.ExtendedError(), dos::kAccessDenied) << c.name;
    }
  }
  EXPECT_EQ(files.OpenCount(), 0);
  close(writer);
  close(sock);
}

// Among the names that match without regard to case a regular file wins, the exact name first,
// then the first in byte order. Where none is a regular file, the exact name (so that opening it
// fails for what it is), else the first match.
TEST(DosFilesTest, ResolveNamePrefersRegularFiles) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> make;
    const char* expected;
  };
  auto file = [](const char* name) { return [name](const TempDir& d) { d.Write(name, "x"); }; };
  auto folder = [](const char* name) {
    return [name](const TempDir&) { ASSERT_EQ(mkdir(name, 0755), 0); };
  };
  auto link = [](const char* target, const char* name) {
    return [target, name](const TempDir&) { ASSERT_EQ(symlink(target, name), 0); };
  };
  auto all = [](std::initializer_list<std::function<void(const TempDir&)>> steps) {
    std::vector<std::function<void(const TempDir&)>> list(steps);
    return [list](const TempDir& d) {
      for (const auto& step : list) step(d);
    };
  };
  const Case cases[] = {
      {"the exact name, a file", all({file("manual.txt"), file("MANUAL.TXT")}), "manual.txt"},
      {"only another case", file("Manual.Txt"), "Manual.Txt"},
      {"two other cases: byte order", all({file("Manual.txt"), file("MANUAL.TXT")}), "MANUAL.TXT"},
      {"a directory with the exact name", all({folder("manual.txt"), file("MANUAL.TXT")}),
       "MANUAL.TXT"},
      {"a dangling link with the exact name", all({link("gone", "manual.txt"), file("MANUAL.TXT")}),
       "MANUAL.TXT"},
      {"a FIFO with the exact name",
       all({[](const TempDir&) { ASSERT_EQ(mkfifo("manual.txt", 0644), 0); }, file("MANUAL.TXT")}),
       "MANUAL.TXT"},
      {"a directory first in byte order", all({folder("MANUAL.TXT"), file("manual.TXT")}),
       "manual.TXT"},
      {"a link to a file counts as a file",
       all({folder("manual.txt"), link("real", "Manual.txt"), file("real")}), "Manual.txt"},
      {"no file: the exact name stays", all({folder("manual.txt"), folder("MANUAL.TXT")}),
       "manual.txt"},
      {"no file, no exact name: the first match", all({folder("Manual.txt"), folder("MANUAL.TXT")}),
       "MANUAL.TXT"},
      {"nothing matches", file("other.txt"), "manual.txt"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.make(dir);
    EXPECT_EQ(ResolveName("manual.txt"), c.expected) << c.what;
    EXPECT_EQ(ResolveName(dir.path() + "/manual.txt"), dir.path() + "/" + c.expected) << c.what;
  }
}

}  // namespace
}  // namespace manual::platform
