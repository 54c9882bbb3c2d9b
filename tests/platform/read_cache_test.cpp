// The block that the DOS-style file services keep per handle of a regular file: reads and relative
// moves are served from it, the file position and the end of the file behave as if every read
// went to the file, and a move from the start or the end reads the file as it is at that time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "support/files.h"

namespace manual::platform {
namespace {

constexpr uint32_t kBlock = DosFiles::kBlockSize;

// Bytes that tell every position apart within a few blocks.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

class ReadCacheTest : public ::testing::Test {
 protected:
  manual::testing::TempDir dir;
  DosFiles files;
  uint16_t handle = 0;

  void OpenWith(const std::string& bytes) {
    dir.Write("doc.txt", bytes);
    ASSERT_TRUE(files.Open("doc.txt", 2, handle).ok());
  }
  // One Read of `count` bytes: what came back.
  std::string Read(size_t count) {
    std::vector<uint8_t> buffer(count + 1, 0xEE);
    uint16_t got = 0xFFFF;
    EXPECT_TRUE(files.Read(handle, buffer.data(), static_cast<uint16_t>(count), got).ok());
    EXPECT_LE(got, count);
    EXPECT_EQ(buffer[count], 0xEE) << "written past the count";
    return std::string(buffer.begin(), buffer.begin() + got);
  }
  uint32_t Seek(int32_t offset, int method) {
    uint32_t position = 0xDEADBEEF;
    EXPECT_TRUE(files.Seek(handle, offset, method, position).ok());
    return position;
  }
  uint32_t Position() { return Seek(0, 1); }
};

// Pieces of many sizes from many starting points, each against the file's own bytes: pieces that
// end on a block edge, cross one, cross several, and reach past the end of the file.
TEST_F(ReadCacheTest, ReadsAnywhereGiveTheFilesBytes) {
  const std::string bytes = Pattern(3 * kBlock + 123);
  OpenWith(bytes);
  struct Case {
    uint32_t start;
    std::vector<size_t> pieces;
  };
  const std::vector<Case> cases = {
      {0, {82, 82, 82}},
      {kBlock - 41, {82, 1, 82}},  // across the first edge, then on in the next block
      {kBlock - 1, {1, 1, 1}},
      {kBlock, {kBlock}},                 // one whole block, straight into the buffer
      {100, {kBlock - 1, kBlock, 5000}},  // the block, then the buffer, then both
      {17, {65535}},                      // the whole file and the end in one read
      {3 * kBlock + 100, {82, 82}},       // the end inside a piece, then nothing
      {3 * kBlock + 123, {1}},            // at the end
      {5 * kBlock, {82}},                 // beyond the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.start));
    EXPECT_EQ(Seek(static_cast<int32_t>(c.start), 0), c.start);
    size_t at = c.start;
    for (size_t piece : c.pieces) {
      std::string expected = at < bytes.size() ? bytes.substr(at, piece) : std::string();
      EXPECT_EQ(Read(piece), expected) << "piece of " << piece << " at " << at;
      at += expected.size();
      EXPECT_EQ(Position(), at);
    }
  }
}

// Moves from the current position go back and forth over the block as FileAtEnd and ReadFileLine
// make them (one byte back, back to just past a line's end) and beyond it.
TEST_F(ReadCacheTest, RelativeMovesKeepThePositionExact) {
  const std::string bytes = Pattern(2 * kBlock);
  OpenWith(bytes);
  Seek(1000, 0);
  EXPECT_EQ(Read(1), bytes.substr(1000, 1));
  EXPECT_EQ(Seek(-1, 1), 1000u);
  EXPECT_EQ(Read(82), bytes.substr(1000, 82));
  EXPECT_EQ(Seek(30 - 82, 1), 1030u);
  EXPECT_EQ(Read(10), bytes.substr(1030, 10));
  EXPECT_EQ(Seek(-1040, 1), 0u);  // before the block
  EXPECT_EQ(Read(5), bytes.substr(0, 5));
  EXPECT_EQ(Seek(static_cast<int32_t>(kBlock) + 7, 1), kBlock + 12);  // beyond it
  EXPECT_EQ(Read(82), bytes.substr(kBlock + 12, 82));
  // A move below position 0 lies far past the end, as on DOS.
  EXPECT_EQ(Seek(-static_cast<int32_t>(kBlock) - 200, 1), 0xFFFFFFFFu - 105);
  EXPECT_EQ(Read(82), "");
  EXPECT_EQ(Position(), 0xFFFFFFFFu - 105);
}

TEST_F(ReadCacheTest, TheEndOfTheFileStaysWhereItIs) {
  OpenWith("abc");
  EXPECT_EQ(Read(82), "abc");
  EXPECT_EQ(Read(82), "");
  EXPECT_EQ(Read(1), "");
  EXPECT_EQ(Position(), 3u);
  EXPECT_EQ(Seek(-1, 1), 2u);  // the last byte is still there
  EXPECT_EQ(Read(1), "c");
  EXPECT_EQ(Seek(0, 2), 3u);
  EXPECT_EQ(Seek(1000, 0), 1000u);
  EXPECT_EQ(Read(1), "");
  EXPECT_EQ(Position(), 1000u);
}

TEST_F(ReadCacheTest, AnEmptyFileHasNothingToRead) {
  OpenWith("");
  EXPECT_EQ(Read(1), "");
  EXPECT_EQ(Read(kBlock), "");
  EXPECT_EQ(Position(), 0u);
}

// Another program shortens the file while it is open. What the block holds is still served
// to reads and relative moves; after a move from the start the file is read as it is now.
TEST_F(ReadCacheTest, AShrinkingFileIsSeenFromTheNextMoveFromTheStart) {
  const std::string bytes = Pattern(3 * kBlock);
  OpenWith(bytes);
  Seek(100, 0);
  EXPECT_EQ(Read(82), bytes.substr(100, 82));
  std::filesystem::resize_file("doc.txt", 150);
  EXPECT_EQ(Read(82), bytes.substr(182, 82)) << "served from the block";

  EXPECT_EQ(Seek(182, 0), 182u);
  EXPECT_EQ(Read(82), "");
  EXPECT_EQ(Position(), 182u);
  Seek(140, 0);
  EXPECT_EQ(Read(82), bytes.substr(140, 10));
  EXPECT_EQ(Read(82), "");

  std::filesystem::resize_file("doc.txt", 0);
  EXPECT_EQ(Seek(0, 2), 0u) << "a move from the end looks at the file too";
  EXPECT_EQ(Read(1), "");
}

// The file grows while open: the end met before stays the end until a move from the start.
TEST_F(ReadCacheTest, AGrowingFileIsSeenFromTheNextMoveFromTheStart) {
  OpenWith("first\r\n");
  EXPECT_EQ(Read(82), "first\r\n");
  {
    std::ofstream more("doc.txt", std::ios::binary | std::ios::app);
    more << "second\r\n";
  }
  EXPECT_EQ(Read(82), "");
  EXPECT_EQ(Seek(7, 0), 7u);
  EXPECT_EQ(Read(82), "second\r\n");
  EXPECT_EQ(Seek(0, 2), 15u);
}

// Bytes rewritten in place, as an editor saving over the file does.
TEST_F(ReadCacheTest, RewrittenBytesAreReadAfterAMoveFromTheStart) {
  OpenWith("old text\r\n");
  EXPECT_EQ(Read(3), "old");
  {
    std::fstream file("doc.txt", std::ios::binary | std::ios::in | std::ios::out);
    file << "new TEXT\r\n";
  }
  EXPECT_EQ(Read(5), " text") << "served from the block";
  Seek(0, 0);
  EXPECT_EQ(Read(82), "new TEXT\r\n");
}

// Every handle has its own block and position; closing a handle lets go of its block.
TEST_F(ReadCacheTest, HandlesDoNotShareTheirBlocks) {
  const std::string bytes = Pattern(2 * kBlock);
  OpenWith(bytes);
  uint16_t first = handle;
  uint16_t second = 0;
  ASSERT_TRUE(files.Open("doc.txt", 2, second).ok());
  ASSERT_NE(first, second);
  Seek(10, 0);
  EXPECT_EQ(Read(5), bytes.substr(10, 5));
  handle = second;
  Seek(kBlock + 10, 0);
  EXPECT_EQ(Read(5), bytes.substr(kBlock + 10, 5));
  handle = first;
  EXPECT_EQ(Read(5), bytes.substr(15, 5));

  ASSERT_TRUE(files.Close(first).ok());
  dir.Write("doc.txt", "replaced");
  ASSERT_TRUE(files.Open("doc.txt", 2, handle).ok());
  EXPECT_EQ(handle, first) << "the freed handle is used again";
  EXPECT_EQ(Read(82), "replaced");
}

}  // namespace
}  // namespace manual::platform
