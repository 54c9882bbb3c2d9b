// DOS-style file services (open, close, read, move the file pointer, version, extended error)
// over POSIX. Failures come back as DOS error codes; failures that DOS would have reported through
// its critical-error interrupt (a device that fails underneath the file system) come back as a
// critical-error code instead, for the caller's guard to turn into its own numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace manual::platform {

// DOS error codes used here.
namespace dos {
constexpr uint16_t kInvalidFunction = 1;
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kNotEnoughMemory = 8;
constexpr uint16_t kSharingViolation = 32;  // extended error only
constexpr uint16_t kLockViolation = 33;     // extended error only
}  // namespace dos

// Critical-error codes (the low byte DOS hands to the critical-error handler).
namespace critical {
constexpr int kWriteProtected = 0;
constexpr int kUnknownUnit = 1;
constexpr int kDriveNotReady = 2;
constexpr int kSeekError = 6;
constexpr int kUnknownMedia = 7;
constexpr int kReadFault = 11;
constexpr int kGeneralFailure = 12;
}  // namespace critical

struct DosStatus {
  uint16_t error = 0;  // DOS error code; 0 when the call succeeded (or met a critical error)
  int critical = -1;   // critical-error code when the call met one; -1 otherwise
  bool ok() const { return error == 0 && critical < 0; }
};

// How one POSIX errno value reads in DOS terms: either an error code (with the extended error
// code DOS would report for it) or a critical-error code.
struct DosErrnoMapping {
  int posixErrno;
  uint16_t error;     // 0 when the failure is a critical error
  uint16_t extended;  // extended error code (function 59h)
  int critical;       // -1 unless a critical error
};
// The whole table, for documentation and tests.
const std::vector<DosErrnoMapping>& DosErrnoTable();
// The mapping for one errno; unknown values read as a general failure (critical).
DosErrnoMapping MapErrno(int posixErrno);

// Finds the file a program name refers to among the entries of its directory whose names match
// without regard to the case of A-Z/a-z: a regular file (after following symbolic links) wins,
// the exact name first, then the first such name in byte order. When none is a regular file, the
// exact name when it exists, else the first matching name, so that opening it fails for what it
// is. A name is cut at its first NUL byte, as the DOS services see it.
std::string ResolveName(std::string_view name);

class DosFiles {
 public:
  DosFiles();
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  static constexpr int kMaxHandles = 20;  // handles 0-4 are the standard devices
  static constexpr uint32_t kBlockSize = 4096;

  // 3Dh: opens a file. The access code is accepted but a file is only ever opened for reading:
  // the program never writes a file. Only regular files are opened (after following symbolic
  // links): a directory, FIFO, device or socket is refused with access denied before it is
  // opened, so that neither the open nor a later read can wait on anything.
  DosStatus Open(std::string_view name, uint8_t access, uint16_t& handle);
  // Takes an open descriptor of any kind as a handle (the handle owns it from then on), or
  // refuses it with too many open files. Tests reach through it what Open refuses, such as a pipe
  // whose pointer cannot move.
  DosStatus Adopt(int fd, uint16_t& handle);
  // 3Eh: closes a handle. The standard devices (0-4) are not closed here; closing one is refused.
  DosStatus Close(uint16_t handle);
  // 3Fh: reads up to count bytes; got receives how many were read (0 at the end of the file).
  // A regular file is read through a block of kBlockSize bytes kept per handle: reads and moves
  // from the current position are served from it, and the file itself is asked only for bytes
  // the block does not hold. A move from the start or from the end lets go of the block, so the
  // bytes read after such a move are the file's bytes at that time: a file that another program
  // shortens, lengthens or rewrites is seen from the next such move on.
  DosStatus Read(uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t& got);
  // 42h: moves the file pointer. method 0 from the start, 1 from the current position, 2 from the
  // end. Positions are 32-bit unsigned as on DOS: a negative result lies far past the end.
  DosStatus Seek(uint16_t handle, int32_t offset, int method, uint32_t& position);
  // 30h: major version.
  uint8_t MajorVersion() const { return 5; }
  // 59h: extended error code of the most recent failure.
  uint16_t ExtendedError() const { return extendedError_; }

  // Closes every open handle.
  void CloseAll();
  int OpenCount() const;
  // Counts calls, so the machine can tell work from idling.
  uint64_t operations = 0;
  // Counts the reads and pointer moves that Read and Seek asked of the operating system (for the
  // benchmarks).
  uint64_t systemCalls = 0;

 private:
  // The bytes of a regular file from `start` on, as they were read last.
  struct Block {
    std::vector<uint8_t> bytes;  // kBlockSize once used; `length` of them hold the file's bytes
    uint64_t start = 0;
    uint32_t length = 0;
    bool held = false;   // the block holds what the file had at `start`
    bool ended = false;  // the file had nothing at start + length (a read there returned 0)
  };
  DosStatus Fail(int posixErrno);
  int Fd(uint16_t handle) const;
  DosStatus ReadStream(uint16_t handle, int fd, uint8_t* buffer, uint16_t count, uint16_t& got);
  // One pread at `position`, repeated when a signal interrupts it; -1 with errno on failure.
  ssize_t ReadAt(int fd, uint8_t* buffer, size_t count, uint64_t position);
  std::vector<int> fds_;             // index = handle, -1 when free
  std::vector<uint32_t> positions_;  // file pointer of each handle, kept here to save a system call
  std::vector<bool> regular_;        // the handle is a regular file, read through its block
  std::vector<Block> blocks_;
  uint16_t extendedError_ = 0;
};

}  // namespace manual::platform
