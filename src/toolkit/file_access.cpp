#include "toolkit/file_access.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace manual::toolkit {

using console::ErrorNumber;
using console::Str;
using platform::DosStatus;

namespace {

// Internal codes of DosErrorTable: the entries the operations record for failures of their own.
constexpr int kCodeBadHandle = 6, kCodeBadName = 19, kCodeNothingLeft = 23, kCodeLineGoesOn = 27,
              kCodeLockViolation = 30, kCodeSharingViolation = 31;

constexpr uint8_t kCr = 13, kCtrlZ = 26;

// The outcome of one DOS call as the operation sees it.
enum class Outcome {
  kOk,
  kFailed,    // a DOS error code; recorded, the operation goes on with its failure step
  kCritical,  // a critical error; recorded, the operation leaves through its recovery point
};

// The critical-error guard around one file operation. It clears the error state when the
// operation starts, reads the DOS version, and passes every DOS call's outcome through Call, which
// records a failure in the operation's error state. On this machine DOS reports a critical error
// in the call's status rather than through an interrupt, so nothing ever reaches a prompt: the
// guard's handler runs right after the call, and the operation takes its recovery exit.
class Guard {
 public:
  explicit Guard(Toolkit& tk) : tk_(tk), dos_(tk.pc.files) {
    tk_.files.dosMajor = dos_.MajorVersion();
    tk_.files.errorState = 0;
    tk_.files.criticalFlag = 0;
  }
  ~Guard() { tk_.files.criticalFlag = 0; }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

  platform::DosFiles& dos() { return dos_; }

  Outcome Call(const DosStatus& status, bool refineAccessDenied = false) {
    if (status.critical >= 0) Handler(status.critical);
    if (tk_.files.criticalFlag != 0) {
      tk_.files.criticalFlag = 0;
      return Outcome::kCritical;
    }
    if (status.error != 0) {
      tk_.files.errorState =
          DosOutcomeNumber(status, dos_.ExtendedError(), tk_.files.dosMajor, refineAccessDenied);
      return Outcome::kFailed;
    }
    return Outcome::kOk;
  }

  void Store(int code) { tk_.files.errorState = DosErrorNumber(code); }

 private:
  // What DOS would enter during a call that meets a critical error: record the failure, set the
  // flag and let the call return ("ignore").
  void Handler(int criticalCode) {
    tk_.files.errorState =
        CriticalErrorNumber(criticalCode, dos_.ExtendedError(), tk_.files.dosMajor);
    tk_.files.criticalFlag = 1;
  }

  Toolkit& tk_;
  platform::DosFiles& dos_;
};

}  // namespace

const std::array<ErrorNumber, 34>& DosErrorTable() {
  using namespace console::err;
  static const std::array<ErrorNumber, 34> table = {
      kNone,                 // 0
      kUnknownDosError,      // 1
      kFileNotFound,         // 2
      kPathNotFound,         // 3
      kDosTooManyOpenFiles,  // 4
      kPathFileAccessError,  // 5 access denied
      kBadFileNameOrNumber,  // 6 invalid handle; also a handle refused by CloseFile or SeekFile
      kUnknownDosError,      // 7
      kUnknownDosError,      // 8
      kUnknownDosError,      // 9
      kUnknownDosError,      // 10
      kUnknownDosError,      // 11
      kUnknownDosError,      // 12
      kUnknownDosError,      // 13
      kUnknownDosError,      // 14
      kInvalidDrive,         // 15
      kPathFileAccessError,  // 16
      kNotSameDevice,        // 17
      kFileNotFound,         // 18
      kBadFileName,          // 19: name refused by OpenFile
      kDosUnknownUnit,       // 20
      kDosDriveNotReady,     // 21
      kTooManyFiles,         // 22
      kInputPastEnd,         // 23: nothing left to read
      kBadRequestLength,     // 24
      kSeekError,            // 25
      kUnknownMedia,         // 26
      kLineGoesOn,           // 27: no line end within a full buffer
      kDosOutOfPaper,        // 28
      kDosWriteFault,        // 29
      kLockViolation,        // 30: lock violation
      kSharingViolation,     // 31: sharing violation
      kDosSharingViolation,  // 32
      kUnknownDosError,      // 33 and above
  };
  return table;
}

const std::array<ErrorNumber, 14>& CriticalErrorTable() {
  using namespace console::err;
  static const std::array<ErrorNumber, 14> table = {
      kPermissionDenied,   // 0 write-protected disk
      kDeviceUnavailable,  // 1 unit not recognised
      kDiskNotReady,       // 2 drive not ready
      kDeviceIoError,      // 3 command not recognised
      kDeviceIoError,      // 4 data error
      kDeviceIoError,      // 5 bad request structure length
      kDeviceIoError,      // 6 seek error
      kDiskMediaError,     // 7 media type not recognised
      kDeviceIoError,      // 8 sector not found
      kOutOfPaper,         // 9 printer out of paper
      kDeviceFault,        // 10 write fault
      kDeviceIoError,      // 11 read fault
      kDeviceIoError,      // 12 general failure
      kUnknownDosError,    // 13 and above
  };
  return table;
}

ErrorNumber DosErrorNumber(int code) {
  const auto& table = DosErrorTable();
  return table[std::clamp(code, 0, static_cast<int>(table.size()) - 1)];
}

ErrorNumber CriticalErrorNumber(int criticalCode, uint16_t extendedError, int dosMajor) {
  if (dosMajor >= 3) {
    if (extendedError == platform::dos::kSharingViolation)
      return DosErrorNumber(kCodeSharingViolation);
    if (extendedError == platform::dos::kLockViolation) return DosErrorNumber(kCodeLockViolation);
  }
  const auto& table = CriticalErrorTable();
  int index = std::min(criticalCode & 0xFF, static_cast<int>(table.size()) - 1);
  return table[index];
}

ErrorNumber DosOutcomeNumber(const DosStatus& status, uint16_t extendedError, int dosMajor,
                             bool refineAccessDenied) {
  if (status.critical >= 0) return CriticalErrorNumber(status.critical, extendedError, dosMajor);
  int code = status.error;
  if (refineAccessDenied && code == platform::dos::kAccessDenied && dosMajor >= 3) {
    if (extendedError == platform::dos::kSharingViolation) code = kCodeSharingViolation;
    if (extendedError == platform::dos::kLockViolation) code = kCodeLockViolation;
  }
  return DosErrorNumber(code);
}

void OpenFile(Toolkit& tk, const Str& name, FileHandle& handle) {
  Guard guard(tk);
  if (name.empty() || name.size() > kMaxFileNameLength) {
    guard.Store(kCodeBadName);
    handle = -1;
    return;
  }
  auto& buffer = tk.files.nameBuffer;
  std::memcpy(buffer.data(), name.data(), static_cast<size_t>(name.size()));
  buffer[static_cast<size_t>(name.size())] = '\0';
  // Access code 2 (reading and writing, compatibility mode) is what is asked for; the file
  // services open a document for reading only, so a read-only manual opens like any other.
  uint16_t dosHandle = 0;
  DosStatus status = guard.dos().Open(
      std::string_view(buffer.data(), static_cast<size_t>(name.size())), 2, dosHandle);
  if (guard.Call(status, /*refineAccessDenied=*/true) != Outcome::kOk) {
    handle = -1;
    return;
  }
  handle = static_cast<FileHandle>(dosHandle);
}

void CloseFile(Toolkit& tk, FileHandle handle) {
  Guard guard(tk);
  uint16_t h = static_cast<uint16_t>(handle);
  if (h <= 4) {
    guard.Store(kCodeBadHandle);
    return;
  }
  guard.Call(guard.dos().Close(h));
}

void SeekFile(Toolkit& tk, FileHandle handle, int32_t position) {
  Guard guard(tk);
  if (handle == 0) {
    guard.Store(kCodeBadHandle);
    return;
  }
  uint32_t reached = 0;
  guard.Call(guard.dos().Seek(static_cast<uint16_t>(handle), position, 0, reached));
}

size_t ReadFileStart(Toolkit& tk, FileHandle handle, char* into, size_t capacity, bool& whole) {
  Guard guard(tk);
  whole = false;
  size_t had = 0;
  const auto h = static_cast<uint16_t>(handle);
  uint32_t reached = 0;
  if (handle == 0) {
    guard.Store(kCodeBadHandle);
    return had;
  }
  if (guard.Call(guard.dos().Seek(h, 0, 0, reached)) != Outcome::kOk) return had;
  constexpr size_t kPiece = 32768;
  while (had < capacity) {
    const size_t want = std::min(kPiece, capacity - had);
    uint16_t got = 0;
    const Outcome read = guard.Call(guard.dos().Read(h, reinterpret_cast<uint8_t*>(into + had),
                                                     static_cast<uint16_t>(want), got));
    if (read != Outcome::kOk) return had;
    had += got;
    if (got == 0) {
      whole = true;
      break;
    }
  }
  guard.Call(guard.dos().Seek(h, 0, 0, reached));
  return had;
}

int16_t FileAtEnd(Toolkit& tk, FileHandle handle) {
  Guard guard(tk);
  uint16_t h = static_cast<uint16_t>(handle);
  uint16_t got = 0;
  if (guard.Call(guard.dos().Read(h, &tk.files.scratch, 1, got)) != Outcome::kOk) return kFileTrue;
  if (got == 0) return kFileTrue;
  uint32_t reached = 0;
  // A failed move back is recorded but the byte was there; a critical error takes the
  // operation's recovery exit, which answers -1.
  if (guard.Call(guard.dos().Seek(h, -1, 1, reached)) == Outcome::kCritical) return kFileTrue;
  return kFileFalse;
}

Str ReadFileLine(Toolkit& tk, FileHandle handle, Str& buffer) {
  Guard guard(tk);
  const int length = buffer.size();
  if (length == 0) {
    guard.Store(kCodeLineGoesOn);
    return Str();
  }
  const uint16_t h = static_cast<uint16_t>(handle);
  uint16_t got = 0;
  // One read into the buffer's own storage: it keeps the raw bytes, and its length.
  Outcome read =
      guard.Call(guard.dos().Read(h, buffer.bytes(), static_cast<uint16_t>(length), got));
  if (read != Outcome::kOk) return Str();
  const int n = got;
  if (n == 0) {
    guard.Store(kCodeNothingLeft);
    return Str();
  }
  std::string_view line = buffer.view().substr(0, static_cast<size_t>(n));
  size_t cr = line.find(static_cast<char>(kCr));
  bool found = cr != std::string_view::npos;
  try {
    if (found) {
      line = line.substr(0, cr);
      // Skip the CR and the byte after it, taken to be LF and not looked at.
      int32_t move = static_cast<int32_t>(cr) + 2 - n;
      uint32_t reached = 0;
      if (guard.Call(guard.dos().Seek(h, move, 1, reached)) != Outcome::kOk) return Str(line);
    }
    if (!line.empty() && static_cast<uint8_t>(line.back()) == kCtrlZ) line.remove_suffix(1);
    if (line.empty()) return Str();
    if (!found && n == length) guard.Store(kCodeLineGoesOn);
    return Str(line);
  } catch (const console::ServiceError& e) {
    // No room for the line's text: the failure is recorded like any other.
    tk.files.errorState = e.number;
    return Str();
  }
}

int16_t FileErrorFlag(const Toolkit& tk) {
  return tk.files.errorState != 0 ? kFileTrue : kFileFalse;
}

ErrorNumber FileError(const Toolkit& tk) {
  return tk.files.errorState;
}

void SetFileError(Toolkit& tk, ErrorNumber code) {
  tk.files.errorState = code;
}

}  // namespace manual::toolkit
