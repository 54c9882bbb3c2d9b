#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace manual::platform {

namespace {

constexpr int kNone = -1;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// A regular file, after following symbolic links.
bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

const std::vector<DosErrnoMapping>& DosErrnoTable() {
  static const std::vector<DosErrnoMapping> table = {
      {ENOENT, dos::kFileNotFound, dos::kFileNotFound, kNone},
      {ENOTDIR, dos::kPathNotFound, dos::kPathNotFound, kNone},
      {ENAMETOOLONG, dos::kPathNotFound, dos::kPathNotFound, kNone},
      {ELOOP, dos::kPathNotFound, dos::kPathNotFound, kNone},
      {EMFILE, dos::kTooManyOpenFiles, dos::kTooManyOpenFiles, kNone},
      {ENFILE, dos::kTooManyOpenFiles, dos::kTooManyOpenFiles, kNone},
      {EACCES, dos::kAccessDenied, dos::kAccessDenied, kNone},
      {EPERM, dos::kAccessDenied, dos::kAccessDenied, kNone},
      {EISDIR, dos::kAccessDenied, dos::kAccessDenied, kNone},
      {ETXTBSY, dos::kAccessDenied, dos::kSharingViolation, kNone},
      {EBUSY, dos::kAccessDenied, dos::kSharingViolation, kNone},
      {EAGAIN, dos::kAccessDenied, dos::kLockViolation, kNone},
      {EBADF, dos::kInvalidHandle, dos::kInvalidHandle, kNone},
      {ENOMEM, dos::kNotEnoughMemory, dos::kNotEnoughMemory, kNone},
      {EINVAL, dos::kInvalidFunction, dos::kInvalidFunction, kNone},
      {EROFS, 0, 19 + critical::kWriteProtected, critical::kWriteProtected},
      {ENXIO, 0, 19 + critical::kUnknownUnit, critical::kUnknownUnit},
      {ENODEV, 0, 19 + critical::kUnknownUnit, critical::kUnknownUnit},
      {ENOMEDIUM, 0, 19 + critical::kDriveNotReady, critical::kDriveNotReady},
      {EMEDIUMTYPE, 0, 19 + critical::kUnknownMedia, critical::kUnknownMedia},
      {ESPIPE, 0, 19 + critical::kSeekError, critical::kSeekError},
      {EIO, 0, 19 + critical::kReadFault, critical::kReadFault},
  };
  return table;
}

DosErrnoMapping MapErrno(int posixErrno) {
  for (const auto& m : DosErrnoTable())
    if (m.posixErrno == posixErrno) return m;
  return {posixErrno, 0, 19 + critical::kGeneralFailure, critical::kGeneralFailure};
}

std::string ResolveName(std::string_view name) {
  std::string path(name.substr(0, std::min(name.size(), name.find('\0'))));
  if (path.empty() || IsRegularFile(path)) return path;
  struct stat st;
  bool exactExists = lstat(path.c_str(), &st) == 0;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return path;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return path;
  // Several names can differ only in case; a regular file wins, and among equals the first in
  // byte order, so the choice is stable.
  std::string bestFile;
  std::string bestOther;
  while (dirent* e = readdir(d)) {
    std::string_view entry(e->d_name);
    if (entry == base || !SameIgnoringCase(entry, base)) continue;
    std::string& best = IsRegularFile(prefix + std::string(entry)) ? bestFile : bestOther;
    if (best.empty() || entry < best) best = entry;
  }
  closedir(d);
  if (!bestFile.empty()) return prefix + bestFile;
  // No regular file: the name that is there, so that opening it fails for what it is.
  if (exactExists || bestOther.empty()) return path;
  return prefix + bestOther;
}

DosFiles::DosFiles()
    : fds_(kMaxHandles, -1),
      positions_(kMaxHandles, 0),
      regular_(kMaxHandles, false),
      blocks_(kMaxHandles) {}

DosFiles::~DosFiles() {
  CloseAll();
}

void DosFiles::CloseAll() {
  for (int& fd : fds_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  for (Block& block : blocks_) block = Block{};
}

int DosFiles::OpenCount() const {
  return static_cast<int>(std::count_if(fds_.begin(), fds_.end(), [](int fd) { return fd >= 0; }));
}

int DosFiles::Fd(uint16_t handle) const {
  if (handle < 5 || handle >= fds_.size()) return -1;
  return fds_[handle];
}

DosStatus DosFiles::Fail(int posixErrno) {
  DosErrnoMapping m = MapErrno(posixErrno);
  extendedError_ = m.extended;
  DosStatus s;
  s.error = m.error;
  s.critical = m.critical;
  return s;
}

DosStatus DosFiles::Open(std::string_view name, uint8_t /*access*/, uint16_t& handle) {
  ++operations;
  handle = 0;
  std::string path = ResolveName(name);
  if (path.empty()) return Fail(ENOENT);
  auto slot = std::find(fds_.begin() + 5, fds_.end(), -1);
  if (slot == fds_.end()) return Fail(EMFILE);
  // Only a regular file is a document. A FIFO could stall the open or a read until some writer
  // goes away, a terminal device would hand over what the user types, and opening a device can
  // have effects of its own: they are refused as a directory is, before anything is opened.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return Fail(EISDIR);
  // Non-blocking all the same, in case the name changes hands between the look and the open; for
  // a regular file the flag changes nothing.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    int err = errno;
    // A name whose directory does not exist is "path not found", not "file not found".
    size_t slash = path.rfind('/');
    struct stat dirStat;
    if (err == ENOENT && slash != std::string::npos && slash > 0 &&
        stat(path.substr(0, slash).c_str(), &dirStat) != 0)
      err = ENOTDIR;
    return Fail(err);
  }
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    return Fail(err);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return Fail(EISDIR);
  }
  *slot = fd;
  handle = static_cast<uint16_t>(slot - fds_.begin());
  positions_[handle] = 0;
  regular_[handle] = S_ISREG(st.st_mode);
  blocks_[handle] = Block{};
  extendedError_ = 0;
  return {};
}

DosStatus DosFiles::Adopt(int fd, uint16_t& handle) {
  handle = 0;
  auto slot = std::find(fds_.begin() + 5, fds_.end(), -1);
  if (slot == fds_.end()) return Fail(EMFILE);
  *slot = fd;
  handle = static_cast<uint16_t>(slot - fds_.begin());
  positions_[handle] = 0;
  return {};
}

DosStatus DosFiles::Close(uint16_t handle) {
  ++operations;
  int fd = Fd(handle);
  if (fd < 0) return Fail(EBADF);
  fds_[handle] = -1;
  blocks_[handle] = Block{};
  if (close(fd) != 0 && errno != EINTR) return Fail(errno);
  return {};
}

ssize_t DosFiles::ReadAt(int fd, uint8_t* buffer, size_t count, uint64_t position) {
  for (;;) {
    ++systemCalls;
    ssize_t n = pread(fd, buffer, count, static_cast<off_t>(position));
    if (n >= 0 || errno != EINTR) return n;
  }
}

DosStatus DosFiles::Read(uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t& got) {
  ++operations;
  got = 0;
  int fd = Fd(handle);
  if (fd < 0) return Fail(EBADF);
  if (!regular_[handle]) return ReadStream(handle, fd, buffer, count, got);
  Block& block = blocks_[handle];
  uint64_t position = positions_[handle];
  while (got < count) {
    const uint64_t blockEnd = block.start + block.length;
    if (block.held && position >= block.start && position < blockEnd) {
      auto n = static_cast<uint16_t>(std::min<uint64_t>(count - got, blockEnd - position));
      std::memcpy(buffer + got, block.bytes.data() + (position - block.start), n);
      got = static_cast<uint16_t>(got + n);
      position += n;
      continue;
    }
    if (block.held && block.ended && position == blockEnd) break;
    // What the block cannot hold goes straight into the caller's buffer; the rest comes through
    // the block.
    const size_t wanted = count - got;
    const bool direct = wanted >= kBlockSize;
    if (!direct && block.bytes.empty()) block.bytes.resize(kBlockSize);
    uint8_t* target = direct ? buffer + got : block.bytes.data();
    ssize_t n = ReadAt(fd, target, direct ? wanted : kBlockSize, position);
    if (n < 0) {
      int err = errno;
      block.held = false;
      positions_[handle] = static_cast<uint32_t>(position);  // what was read before still counts
      return Fail(err);
    }
    if (n == 0) {
      // The file ends here; the block keeps its bytes when they reach up to this point.
      if (!(block.held && position == blockEnd)) {
        block.start = position;
        block.length = 0;
        block.held = true;
      }
      block.ended = true;
      break;
    }
    if (!direct) {
      block.start = position;
      block.length = static_cast<uint32_t>(n);
      block.held = true;
      block.ended = false;
      continue;
    }
    got = static_cast<uint16_t>(got + n);
    position += static_cast<uint64_t>(n);
  }
  positions_[handle] = static_cast<uint32_t>(position);
  return {};
}

DosStatus DosFiles::ReadStream(uint16_t handle, int fd, uint8_t* buffer, uint16_t count,
                               uint16_t& got) {
  while (got < count) {
    ++systemCalls;
    ssize_t n = read(fd, buffer + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      positions_[handle] += got;  // what was read before the failure moved the pointer
      return Fail(err);
    }
    if (n == 0) break;
    got = static_cast<uint16_t>(got + n);
  }
  positions_[handle] += got;
  return {};
}

DosStatus DosFiles::Seek(uint16_t handle, int32_t offset, int method, uint32_t& position) {
  ++operations;
  int fd = Fd(handle);
  if (fd < 0) return Fail(EBADF);
  off_t base = 0;
  if (method == 1) {
    base = positions_[handle];
  } else if (method == 2) {
    ++systemCalls;
    base = lseek(fd, 0, SEEK_END);
  } else if (method != 0) {
    return Fail(EINVAL);
  }
  if (base < 0) return Fail(errno);
  // DOS keeps the pointer as a 32-bit unsigned number.
  uint32_t target =
      static_cast<uint32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(offset));
  if (regular_[handle]) {
    // A regular file is read at the handle's own position, so the system's file pointer need not
    // follow. A move that is not relative looks at the file afresh.
    if (method != 1) blocks_[handle].held = false;
  } else {
    ++systemCalls;
    if (lseek(fd, static_cast<off_t>(target), SEEK_SET) < 0) return Fail(errno);
  }
  positions_[handle] = target;
  position = target;
  return {};
}

}  // namespace manual::platform
