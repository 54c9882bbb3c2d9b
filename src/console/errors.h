// Numbered errors of the console services and the signal that ends the program.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

namespace manual::console {

// A 16-bit number naming an error condition; 0 means none.
using ErrorNumber = int16_t;

// Every error number the program raises or records, named once. The file access records the
// numbers of its DOS and critical-error tables (toolkit/file_access.h); where a number stands for
// a DOS condition, the comment gives the DOS code (an error code, or "critical" for a code of the
// critical-error handler).
namespace err {
constexpr ErrorNumber kNone = 0;
constexpr ErrorNumber kBadArgument = 5;
constexpr ErrorNumber kOutOfMemory = 7;
constexpr ErrorNumber kOutOfStringSpace = 14;
constexpr ErrorNumber kDeviceTimeout = 24;
constexpr ErrorNumber kDeviceFault = 25;          // also critical 10, write fault
constexpr ErrorNumber kOutOfPaper = 27;           // also critical 9, printer out of paper
constexpr ErrorNumber kBadFileNameOrNumber = 52;  // also DOS 6, invalid handle
constexpr ErrorNumber kFileNotFound = 53;         // DOS 2 and 18 (no more files)
constexpr ErrorNumber kFileAlreadyOpen = 55;
constexpr ErrorNumber kDeviceIoError = 57;     // critical 3-6, 8, 11 and 12
constexpr ErrorNumber kDosUnknownUnit = 58;    // DOS 20
constexpr ErrorNumber kDosDriveNotReady = 61;  // DOS 21
// Input past the end of a file; the file access's "nothing left to read" (its internal code 23).
constexpr ErrorNumber kInputPastEnd = 62;
constexpr ErrorNumber kBadFileName = 64;          // a name OpenFile refuses (internal code 19)
constexpr ErrorNumber kTooManyFiles = 67;         // also DOS 22
constexpr ErrorNumber kDeviceUnavailable = 68;    // also critical 1, unit not recognised
constexpr ErrorNumber kPermissionDenied = 70;     // also critical 0, write-protected disk
constexpr ErrorNumber kDiskNotReady = 71;         // also critical 2, drive not ready
constexpr ErrorNumber kDiskMediaError = 72;       // also critical 7, media type not recognised
constexpr ErrorNumber kDosWriteFault = 73;        // DOS 29
constexpr ErrorNumber kNotSameDevice = 74;        // DOS 17
constexpr ErrorNumber kPathFileAccessError = 75;  // also DOS 5 (access denied) and 16
constexpr ErrorNumber kPathNotFound = 76;         // also DOS 3
constexpr ErrorNumber kInvalidDrive = 77;         // DOS 15
constexpr ErrorNumber kDosTooManyOpenFiles = 78;  // DOS 4
constexpr ErrorNumber kBadRequestLength = 80;     // DOS 24
constexpr ErrorNumber kSeekError = 81;            // DOS 25
constexpr ErrorNumber kUnknownMedia = 82;         // DOS 26
// A line read by the file access goes on past the buffer: no CR within a full buffer, or an
// empty buffer (internal code 27).
constexpr ErrorNumber kLineGoesOn = 83;
constexpr ErrorNumber kDosOutOfPaper = 84;        // DOS 28
constexpr ErrorNumber kLockViolation = 85;        // internal code 30
constexpr ErrorNumber kSharingViolation = 86;     // internal code 31
constexpr ErrorNumber kDosSharingViolation = 87;  // DOS 32
// A DOS condition without a number of its own: DOS 1, 7 to 14, 33 and above; critical 13 and
// above.
constexpr ErrorNumber kUnknownDosError = 127;
}  // namespace err

// Raised by a failing console, printer, file-channel or string service.
class ServiceError : public std::runtime_error {
 public:
  explicit ServiceError(ErrorNumber n)
      : std::runtime_error("service error " + std::to_string(n)), number(n) {}
  ErrorNumber number;
};

// Thrown by EndProgram; caught where the program was started, so that ending the program never
// ends the process that runs it.
struct ProgramEnd {
  int status = 0;
};

// Runs a procedure's protected section under the procedure's own error handler.
//
// section(point) runs the section from one of its resume points. When a service raises an error
// inside it, handler(error) decides: it returns the resume point to continue from (the handler
// stays armed, so a later error enters it again) or nothing to leave the procedure. Memory that
// runs out inside it (std::bad_alloc) is error 7 like any table that cannot be allocated. An
// error raised while the handler itself runs is not taken by it again: it propagates to the
// caller's handler.
template <class Section, class Handler>
void RunWithHandler(int startPoint, Section&& section, Handler&& handler) {
  int point = startPoint;
  for (;;) {
    std::optional<ErrorNumber> error;
    try {
      section(point);
      return;
    } catch (const ServiceError& e) {
      error = e.number;
    } catch (const std::bad_alloc&) {
      error = err::kOutOfMemory;
    }
    std::optional<int> resume = handler(*error);
    if (!resume) return;
    point = *resume;
  }
}

}  // namespace manual::console
