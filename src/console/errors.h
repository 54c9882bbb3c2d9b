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

namespace err {
constexpr ErrorNumber kBadArgument = 5;
constexpr ErrorNumber kOutOfMemory = 7;
constexpr ErrorNumber kOutOfStringSpace = 14;
constexpr ErrorNumber kDeviceTimeout = 24;
constexpr ErrorNumber kDeviceFault = 25;
constexpr ErrorNumber kOutOfPaper = 27;
constexpr ErrorNumber kBadFileNameOrNumber = 52;
constexpr ErrorNumber kFileNotFound = 53;
constexpr ErrorNumber kFileAlreadyOpen = 55;
constexpr ErrorNumber kDeviceIoError = 57;
constexpr ErrorNumber kInputPastEnd = 62;
constexpr ErrorNumber kTooManyFiles = 67;
constexpr ErrorNumber kDeviceUnavailable = 68;
constexpr ErrorNumber kPermissionDenied = 70;
constexpr ErrorNumber kDiskNotReady = 71;
constexpr ErrorNumber kDiskMediaError = 72;
constexpr ErrorNumber kPathFileAccessError = 75;
constexpr ErrorNumber kPathNotFound = 76;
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
