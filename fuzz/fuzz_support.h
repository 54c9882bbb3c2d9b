// Pieces the fuzz targets share: the check that traps, a reader of the fuzzer's bytes, and a
// private directory holding the one file a target works on.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// A broken invariant stops the fuzzer with the input that broke it.
#define CHECK(condition)                \
  do {                                  \
    if (!(condition)) __builtin_trap(); \
  } while (0)

namespace manual::fuzzing {

// Takes the fuzzer's bytes one piece at a time; past the end it gives zeros.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  size_t left() const { return size_ - at_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string_view Bytes(size_t n) {
    n = std::min(n, left());
    std::string_view s(reinterpret_cast<const char*>(data_) + at_, n);
    at_ += n;
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A temporary directory, made once per process, with one file of a fixed name in it.
class FileDir {
 public:
  FileDir(const char* tag, const char* fileName) : fileName_(fileName) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/manual-fuzz-" + tag + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    dirFd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) std::abort();
  }
  ~FileDir() {
    unlinkat(dirFd_, fileName_, 0);
    close(dirFd_);
    rmdir(path_.c_str());
  }
  FileDir(const FileDir&) = delete;
  FileDir& operator=(const FileDir&) = delete;

  // Replaces the file's bytes.
  void Write(std::string_view bytes) const {
    int fd = openat(dirFd_, fileName_, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
    close(fd);
  }

  // Makes the directory the current one while the object lives.
  class Inside {
   public:
    explicit Inside(const FileDir& dir) : previous_(open(".", O_RDONLY | O_CLOEXEC)) {
      if (previous_ < 0 || fchdir(dir.dirFd_) != 0) std::abort();
    }
    ~Inside() {
      if (fchdir(previous_) != 0) std::abort();
      close(previous_);
    }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

   private:
    int previous_;
  };

 private:
  const char* fileName_;
  std::string path_;
  int dirFd_ = -1;
};

}  // namespace manual::fuzzing
