#include "toolkit/file_access.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "platform/dos_files.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "support/files.h"
#include "support/machine.h"
#include "toolkit/toolkit.h"

namespace manual::toolkit {
namespace {

using namespace std::string_literals;
using console::Str;

class FileAccessTest : public ::testing::Test, protected manual::testing::HeadlessMachine {
 protected:
  manual::testing::TempDir dir;
  Toolkit tk{con};

  FileHandle Open(const std::string& name) {
    FileHandle h = 1234;
    OpenFile(tk, Str(name), h);
    return h;
  }
  // Opens a file written with the given bytes.
  FileHandle OpenWith(const std::string& bytes) {
    dir.Write("doc.txt", bytes);
    FileHandle h = Open("doc.txt");
    EXPECT_GE(h, 5) << "error " << FileError(tk);
    return h;
  }
  // One ReadFileLine with a buffer of the given length: the text and the error number.
  std::pair<std::string, int> Read(FileHandle h, int bufferLength = 82) {
    Str buffer(std::string(static_cast<size_t>(bufferLength), ' '));
    Str line = ReadFileLine(tk, h, buffer);
    EXPECT_EQ(buffer.size(), bufferLength);
    return {line.str(), FileError(tk)};
  }
  // Opens and closes a file; the error number of the open.
  int OpenError(const std::string& name);
};

using Piece = std::pair<std::string, int>;

struct ReadCase {
  const char* what;
  std::string bytes;
  int bufferLength;
  std::vector<Piece> pieces;  // what each call returns, in order
};

TEST_F(FileAccessTest, ReadFileLineFollowsTheReadingRules) {
  const std::string x82(82, 'x');
  const std::string y169(169, 'y');
  const std::vector<ReadCase> cases = {
      {"CR LF lines; a CR LF alone is an empty line",
       "abc\r\n\r\ndef\r\n",
       82,
       {{"abc", 0}, {"", 0}, {"def", 0}, {"", 62}, {"", 62}}},
      {"a CR inside a full buffer ends the line",
       "ab\r\ncdef",
       4,
       {{"ab", 0}, {"cdef", 83}, {"", 62}}},
      {"a last line without CR LF", "abc\r\nlast", 82, {{"abc", 0}, {"last", 0}, {"", 62}}},
      {"a lone CR swallows the byte after it", "ab\rXcd\r\n", 82, {{"ab", 0}, {"cd", 0}, {"", 62}}},
      {"LF alone does not end a line",
       "one\ntwo\nthree\n",
       6,
       {{"one\ntw", 83}, {"o\nthre", 83}, {"e\n", 0}, {"", 62}}},
      {"LF-only text fills whole buffers",
       std::string(100, 'z') + "\n",
       82,
       {{std::string(82, 'z'), 83}, {std::string(18, 'z') + "\n", 0}, {"", 62}}},
      {"a Ctrl-Z after the last CR LF is one more, empty, line",
       "abc\r\n\x1a",
       82,
       {{"abc", 0}, {"", 0}, {"", 62}}},
      {"a Ctrl-Z before CR LF is dropped", "abc\x1a\r\n", 82, {{"abc", 0}, {"", 62}}},
      {"only one Ctrl-Z is dropped, and only at the end",
       "a\x1a"
       "b\x1a\x1a",
       82,
       {{"a\x1a"
         "b\x1a",
         0},
        {"", 62}}},
      {"a Ctrl-Z ending a full buffer is dropped, the line goes on",
       "abc\x1a"
       "def",
       4,
       {{"abc", 83}, {"def", 0}, {"", 62}}},
      {"NUL bytes stay in the line", "a\0b\r\n"s, 82, {{"a\0b"s, 0}, {"", 62}}},
      {"a line of exactly 82 bytes",
       x82 + "\r\nnext\r\n",
       82,
       {{x82, 83}, {"", 0}, {"next", 0}, {"", 62}}},
      {"a line of 169 bytes",
       y169 + "\r\n",
       82,
       {{y169.substr(0, 82), 83}, {y169.substr(82, 82), 83}, {y169.substr(164), 0}, {"", 62}}},
      {"a file whose last byte is a CR", "abc\r", 82, {{"abc", 0}, {"", 62}}},
      {"an empty file", "", 82, {{"", 62}}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    FileHandle h = OpenWith(c.bytes);
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      SCOPED_TRACE("call " + std::to_string(i + 1));
      EXPECT_EQ(Read(h, c.bufferLength), c.pieces[i]);
    }
    CloseFile(tk, h);
    EXPECT_EQ(FileError(tk), 0);
  }
}

TEST_F(FileAccessTest, ReadFileLineOverwritesTheBufferWithTheRawBytes) {
  FileHandle h = OpenWith("ab\r\ncd");
  Str buffer("........");
  Str line = ReadFileLine(tk, h, buffer);
  EXPECT_EQ(line.str(), "ab");
  EXPECT_EQ(buffer.str(), "ab\r\ncd..");
  // The next line starts after the CR LF even though the read took more.
  line = ReadFileLine(tk, h, buffer);
  EXPECT_EQ(line.str(), "cd");
  EXPECT_EQ(FileError(tk), 0);
}

TEST_F(FileAccessTest, ReadFileLineWithAnEmptyBufferReadsNothing) {
  FileHandle h = OpenWith("abc\r\n");
  Str empty;
  EXPECT_EQ(ReadFileLine(tk, h, empty).str(), "");
  EXPECT_EQ(FileError(tk), 83);
  EXPECT_EQ(Read(h), Piece("abc", 0));
}

TEST_F(FileAccessTest, NoRoomForTheLineIsRecordedNotRaised) {
  FileHandle h = OpenWith(std::string(20, 'r') + "\r\n");
  console::StringSpace space(90);
  console::StringSpace::Use use(space);
  Str buffer(std::string(82, ' '));  // leaves 8 bytes, too few for the line
  Str line;
  EXPECT_NO_THROW(line = ReadFileLine(tk, h, buffer));
  EXPECT_EQ(line.str(), "");
  EXPECT_EQ(FileError(tk), 14);
  EXPECT_EQ(buffer.view().substr(0, 22), std::string(20, 'r') + "\r\n");
}

TEST_F(FileAccessTest, AfterAFinalCrThePositionIsPastTheEnd) {
  FileHandle h = OpenWith("abc\r");
  EXPECT_EQ(Read(h), Piece("abc", 0));
  EXPECT_EQ(FileAtEnd(tk, h), -1);
  EXPECT_EQ(FileError(tk), 0);
  SeekFile(tk, h, 1);
  EXPECT_EQ(FileError(tk), 0);
  EXPECT_EQ(Read(h), Piece("bc", 0));
}

TEST_F(FileAccessTest, FileAtEndLooksWithoutMoving) {
  FileHandle h = OpenWith("xy\r\n");
  EXPECT_EQ(FileAtEnd(tk, h), 0);
  EXPECT_EQ(FileAtEnd(tk, h), 0);
  EXPECT_EQ(Read(h), Piece("xy", 0));
  EXPECT_EQ(FileAtEnd(tk, h), -1);
  EXPECT_EQ(FileError(tk), 0);

  FileHandle empty = OpenWith("");
  EXPECT_EQ(FileAtEnd(tk, empty), -1);
  EXPECT_EQ(FileError(tk), 0);

  EXPECT_EQ(FileAtEnd(tk, -1), -1);
  EXPECT_EQ(FileError(tk), 52);
}

TEST_F(FileAccessTest, SeekFileSetsThePositionFromTheStart) {
  FileHandle h = OpenWith("first\r\nsecond\r\n");
  SeekFile(tk, h, 7);
  EXPECT_EQ(FileError(tk), 0);
  EXPECT_EQ(Read(h), Piece("second", 0));
  SeekFile(tk, h, 0);
  EXPECT_EQ(Read(h), Piece("first", 0));
  // -1 is a position far past the end, as DOS keeps positions unsigned.
  SeekFile(tk, h, -1);
  EXPECT_EQ(FileError(tk), 0);
  EXPECT_EQ(Read(h), Piece("", 62));
  EXPECT_EQ(FileAtEnd(tk, h), -1);
}

TEST_F(FileAccessTest, BadHandlesAreRefused) {
  FileHandle h = OpenWith("abc");
  const int opened = pc.files.OpenCount();

  // The standard handles are refused without asking DOS.
  for (FileHandle standard : {0, 1, 2, 3, 4}) {
    uint64_t before = pc.files.operations;
    CloseFile(tk, standard);
    EXPECT_EQ(FileError(tk), 52) << standard;
    EXPECT_EQ(pc.files.operations, before) << standard;
  }
  uint64_t before = pc.files.operations;
  SeekFile(tk, 0, 10);
  EXPECT_EQ(FileError(tk), 52);
  EXPECT_EQ(pc.files.operations, before);

  // -1 is 65535 taken as unsigned: DOS itself refuses it.
  CloseFile(tk, -1);
  EXPECT_EQ(FileError(tk), 52);
  EXPECT_GT(pc.files.operations, before);
  SeekFile(tk, -1, 0);
  EXPECT_EQ(FileError(tk), 52);
  EXPECT_EQ(Read(-1), Piece("", 52));
  EXPECT_EQ(Read(7), Piece("", 52));  // a handle that was never opened
  EXPECT_EQ(pc.files.OpenCount(), opened);

  CloseFile(tk, h);
  EXPECT_EQ(FileError(tk), 0);
  EXPECT_EQ(pc.files.OpenCount(), opened - 1);
  CloseFile(tk, h);
  EXPECT_EQ(FileError(tk), 52);
}

int FileAccessTest::OpenError(const std::string& name) {
  FileHandle h = Open(name);
  if (FileError(tk) != 0) {
    EXPECT_EQ(h, -1) << name;
  }
  if (h >= 0) CloseFile(tk, h);
  return FileError(tk);
}

TEST_F(FileAccessTest, OpenFileErrorNumbers) {
  dir.Write("there.txt", "x");
  ASSERT_EQ(mkdir("adir", 0755), 0);
  const std::string name64 = std::string(60, 'n') + ".txt";
  const std::vector<std::pair<std::string, int>> cases = {
      {"there.txt", 0},
      {"missing.txt", 53},
      {"nodir/x.txt", 76},
      {"there.txt/x.txt", 76},  // a file used as a directory
      {"adir", 75},
      {"", 64},
      {std::string(65, 'a'), 64},
      {name64, 53},  // 64 characters reach DOS, which does not find the file
  };
  for (const auto& [name, number] : cases) EXPECT_EQ(OpenError(name), number) << name;
  dir.Write(name64, "x");
  EXPECT_EQ(OpenError(name64), 0);
}

TEST_F(FileAccessTest, TheNameIsHandedOnUnchanged) {
  dir.Write("manual.txt", "text\r\n");
  // DOS matches names without regard to case; nothing is trimmed.
  EXPECT_EQ(OpenError("MANUAL.TXT"), 0);
  EXPECT_EQ(OpenError("Manual.Txt"), 0);
  EXPECT_EQ(OpenError(" manual.txt"), 53);
  EXPECT_EQ(OpenError("manual.txt "), 53);
}

TEST_F(FileAccessTest, AReadOnlyDocumentOpens) {
  dir.Write("manual.txt", "read me\r\n");
  ASSERT_EQ(chmod("manual.txt", 0444), 0);
  FileHandle h = Open("manual.txt");
  ASSERT_EQ(FileError(tk), 0);
  ASSERT_GE(h, 5);
  EXPECT_EQ(Read(h), Piece("read me", 0));
}

TEST_F(FileAccessTest, AnUnreadableDocumentIsRefused) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root reads files whatever their permissions (scripts/user_tests.sh runs this "
                    "as nobody)";
  dir.Write("secret.txt", "x");
  ASSERT_EQ(chmod("secret.txt", 0), 0);
  EXPECT_EQ(OpenError("secret.txt"), 75);
}

TEST_F(FileAccessTest, TooManyOpenFiles) {
  dir.Write("a.txt", "x");
  std::vector<FileHandle> handles;
  for (int i = 0; i < platform::DosFiles::kMaxHandles - 5; ++i) {
    handles.push_back(Open("a.txt"));
    ASSERT_EQ(FileError(tk), 0);
  }
  EXPECT_EQ(Open("a.txt"), -1);
  EXPECT_EQ(FileError(tk), 78);
  CloseFile(tk, handles.back());
  EXPECT_GE(Open("a.txt"), 5);
  EXPECT_EQ(FileError(tk), 0);
}

TEST_F(FileAccessTest, TheErrorStateLastsUntilTheNextOperation) {
  FileHandle h = OpenWith("abc\r\n");
  SetFileError(tk, 14);
  EXPECT_EQ(FileError(tk), 14);
  EXPECT_EQ(FileErrorFlag(tk), -1);
  EXPECT_EQ(FileErrorState(tk), 14);
  EXPECT_EQ(FileErrorFlag(tk), -1);  // reading it changes nothing
  EXPECT_EQ(FileAtEnd(tk, h), 0);
  EXPECT_EQ(FileError(tk), 0);
  EXPECT_EQ(FileErrorFlag(tk), 0);

  // Every operation starts from 0, a failed one before it notwithstanding.
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"OpenFile", [&] { Open("doc.txt"); }},
      {"CloseFile", [&] { CloseFile(tk, Open("doc.txt")); }},
      {"SeekFile", [&] { SeekFile(tk, h, 0); }},
      {"FileAtEnd", [&] { FileAtEnd(tk, h); }},
      {"ReadFileLine", [&] { Read(h); }},
  };
  for (const auto& [name, operation] : operations) {
    SetFileError(tk, 57);
    operation();
    EXPECT_EQ(FileError(tk), 0) << name;
  }
}

// How each failure of the operating system ends up in FileErrorState: errno, the DOS code the file
// services report for it, and the number the operations record (OpenFile refines access denied).
TEST(FileErrorNumbers, EveryOperatingSystemFailureBecomesATableNumber) {
  struct Case {
    int posixErrno;
    int openNumber;   // recorded by OpenFile
    int otherNumber;  // recorded by the other operations
  };
  const std::vector<Case> cases = {
      {ENOENT, 53, 53}, {ENOTDIR, 76, 76},  {ENAMETOOLONG, 76, 76}, {ELOOP, 76, 76},
      {EMFILE, 78, 78}, {ENFILE, 78, 78},   {EACCES, 75, 75},       {EPERM, 75, 75},
      {EISDIR, 75, 75}, {ETXTBSY, 86, 75},  {EBUSY, 86, 75},        {EAGAIN, 85, 75},
      {EBADF, 52, 52},  {ENOMEM, 127, 127}, {EINVAL, 127, 127},     {EROFS, 70, 70},
      {ENXIO, 68, 68},  {ENODEV, 68, 68},   {ENOMEDIUM, 71, 71},    {EMEDIUMTYPE, 72, 72},
      {ESPIPE, 57, 57}, {EIO, 57, 57},      {EFAULT, 57, 57},  // not in the table: a general
                                                               // failure
  };
  for (const Case& c : cases) {
    platform::DosErrnoMapping m = platform::MapErrno(c.posixErrno);
    platform::DosStatus status;
    status.error = m.error;
    status.critical = m.critical;
    EXPECT_FALSE(status.ok()) << c.posixErrno;
    EXPECT_EQ(DosOutcomeNumber(status, m.extended, 5, true), c.openNumber) << c.posixErrno;
    EXPECT_EQ(DosOutcomeNumber(status, m.extended, 5, false), c.otherNumber) << c.posixErrno;
  }
  EXPECT_EQ(DosOutcomeNumber(platform::DosStatus{}, 0, 5, true), 0);
}

TEST(FileErrorNumbers, SharingAndLockViolationsNeedDos3) {
  platform::DosStatus denied;
  denied.error = platform::dos::kAccessDenied;
  EXPECT_EQ(DosOutcomeNumber(denied, platform::dos::kSharingViolation, 3, true), 86);
  EXPECT_EQ(DosOutcomeNumber(denied, platform::dos::kLockViolation, 3, true), 85);
  EXPECT_EQ(DosOutcomeNumber(denied, platform::dos::kSharingViolation, 2, true), 75);
  EXPECT_EQ(DosOutcomeNumber(denied, platform::dos::kAccessDenied, 5, true), 75);

  // The guard: a critical error with a sharing or lock violation as its extended error.
  EXPECT_EQ(CriticalErrorNumber(platform::critical::kGeneralFailure, 32, 3), 86);
  EXPECT_EQ(CriticalErrorNumber(platform::critical::kGeneralFailure, 33, 5), 85);
  EXPECT_EQ(CriticalErrorNumber(platform::critical::kGeneralFailure, 32, 2), 57);
  EXPECT_EQ(CriticalErrorNumber(platform::critical::kDriveNotReady, 21, 5), 71);
}

TEST(FileErrorNumbers, CodesBeyondTheTablesTakeTheLastEntry) {
  EXPECT_EQ(DosErrorNumber(33), 127);
  EXPECT_EQ(DosErrorNumber(34), 127);
  EXPECT_EQ(DosErrorNumber(1000), 127);
  EXPECT_EQ(DosErrorNumber(32), 87);
  EXPECT_EQ(CriticalErrorNumber(13, 0, 5), 127);
  EXPECT_EQ(CriticalErrorNumber(200, 0, 5), 127);
  // Only the low byte of a critical-error code counts.
  EXPECT_EQ(CriticalErrorNumber(0x0102, 0, 5), 71);
}

// A pipe behind a document handle: the file services can read it but not move in it, which they
// report as a critical seek error. The operations take their recovery exits. (OpenFile refuses a
// pipe, so the handle is made from the pipe's descriptor.)
TEST_F(FileAccessTest, ACriticalErrorIsRecordedAndTheOperationLeavesAtOnce) {
  ASSERT_EQ(mkfifo("pipe.txt", 0644), 0);
  EXPECT_EQ(Open("pipe.txt"), -1);
  EXPECT_EQ(FileError(tk), 75);
  uint16_t adopted = 0;
  ASSERT_TRUE(pc.files.Adopt(open("pipe.txt", O_RDONLY | O_NONBLOCK), adopted).ok());
  FileHandle h = static_cast<FileHandle>(adopted);
  int writer = open("pipe.txt", O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const std::string bytes = "abc\r\nmore";
  ASSERT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(writer);

  // The line was found; moving past its CR LF failed: the line comes back as it was found.
  EXPECT_EQ(Read(h, 4), Piece("abc", 57));
  // FileAtEnd read a byte but could not step back: its recovery answer is -1.
  EXPECT_EQ(FileAtEnd(tk, h), -1);
  EXPECT_EQ(FileError(tk), 57);
  SeekFile(tk, h, 0);
  EXPECT_EQ(FileError(tk), 57);
  EXPECT_EQ(tk.files.criticalFlag, 0);
}

}  // namespace
}  // namespace manual::toolkit
