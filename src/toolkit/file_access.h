// Handle-based file access over the emulated PC's DOS file services.
//
// Every operation records its outcome in one error state (FileErrorState: 0 on success, else an
// error number) and returns a plain result; none of them ever raises. Failures of the operating
// system underneath, the ones DOS would have reported through its critical-error interrupt
// included, are turned into the numbers of DosErrorTable and CriticalErrorTable.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/errors.h"
#include "console/str.h"
#include "platform/dos_files.h"
#include "toolkit/toolkit.h"

namespace manual::toolkit {

// A DOS file handle; -1 when opening failed.
using FileHandle = int16_t;

// Truth values of the file operations.
constexpr int16_t kFileTrue = -1;
constexpr int16_t kFileFalse = 0;

// The longest name OpenFile accepts.
constexpr int kMaxFileNameLength = 64;

// Error numbers by DOS error code (and the internal codes 6, 19, 23, 27, 30 and 31).
const std::array<console::ErrorNumber, 34>& DosErrorTable();
// Error numbers by critical-error code.
const std::array<console::ErrorNumber, 14>& CriticalErrorTable();

// DosErrorTable entry for a code; a code above 33 counts as 33.
console::ErrorNumber DosErrorNumber(int code);
// What the critical-error guard records: with DOS 3 or later, an extended error 32 (sharing
// violation) gives 86 and 33 (lock violation) 85; everything else, and every critical error under
// DOS 2, gives the CriticalErrorTable entry for the low byte of the critical-error code (an index
// above 13 counts as 13).
console::ErrorNumber CriticalErrorNumber(int criticalCode, uint16_t extendedError, int dosMajor);
// The number a DOS call's outcome leaves in FileErrorState: 0 on success, the guard's number for a
// critical error, else the DosErrorTable entry. refineAccessDenied applies OpenFile's rule: under
// DOS 3 or later an access denied (5) caused by a sharing or lock violation reads as 86 or 85.
console::ErrorNumber DosOutcomeNumber(const platform::DosStatus& status, uint16_t extendedError,
                                      int dosMajor, bool refineAccessDenied);

// Opens the named file (1 to 64 characters, handed to DOS unchanged) for reading; handle receives
// the DOS handle or -1. An empty or longer name gives 64.
void OpenFile(Toolkit& tk, const console::Str& name, FileHandle& handle);
// Closes a handle. Handles 0 to 4 (taken as unsigned) are the standard devices and give 52.
void CloseFile(Toolkit& tk, FileHandle handle);
// -1 when no byte can be read at the current position (or on failure), 0 when one follows. The
// position is left where it was.
int16_t FileAtEnd(Toolkit& tk, FileHandle handle);
// The next line, ended by a CR, taking at most as many bytes as the buffer is long. The buffer's
// bytes are overwritten with what was read; its length stays. FileError 83 tells that the line
// goes on (no CR within a full buffer); 62 that nothing was left to read.
console::Str ReadFileLine(Toolkit& tk, FileHandle handle, console::Str& buffer);
// Reads the first bytes of the file into `into`, at most `capacity` of them, and gives how many
// came; `whole` tells that they are all the file holds. The position is at the start of the
// file afterwards. A failure ends the reading and is recorded as any other.
size_t ReadFileStart(Toolkit& tk, FileHandle handle, char* into, size_t capacity, bool& whole);
// Sets the file position to a byte offset from the start of the file. Handle 0 gives 52.
void SeekFile(Toolkit& tk, FileHandle handle, int32_t position);

// -1 when FileErrorState is not 0, else 0.
int16_t FileErrorFlag(const Toolkit& tk);
// The value of FileErrorState.
console::ErrorNumber FileError(const Toolkit& tk);
// Stores a number into FileErrorState.
void SetFileError(Toolkit& tk, console::ErrorNumber code);
// FileErrorState itself.
inline int16_t& FileErrorState(Toolkit& tk) {
  return tk.files.errorState;
}

}  // namespace manual::toolkit
