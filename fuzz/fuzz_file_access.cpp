// Fuzzes the handle-based file access over arbitrary file contents: ReadFileLine with buffers of
// any length, SeekFile to any position, FileAtEnd, operations on handles that are not open, and
// OpenFile with names of any length. Every result is compared with a model of the operations
// that keeps the file position itself.
//
// Input layout: byte 0 chooses the string space (0-63: 4 * value bytes, so that the text of a
// line may not fit; else the full size); bytes 1-2 the file's length, little-endian, cut to the
// bytes there are; the file's bytes; then operations, an opcode byte each followed by its
// arguments (see the switch below).
//
// Checked after every operation: the result, FileError and, for ReadFileLine, the buffer (same
// length, the bytes read in front, the rest as it was) against the model; at the end no handle is
// left open. A broken check traps.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.h"
#include "fuzz_support.h"
#include "support/machine.h"
#include "toolkit/file_access.h"
#include "toolkit/toolkit.h"

namespace {

namespace err = manual::console::err;
using manual::console::Str;
using manual::console::StringSpace;
using manual::toolkit::FileError;
using manual::toolkit::FileHandle;

constexpr const char* kDocName = "DOC.BIN";

// A private directory holding the file, made once per process; each run enters it and leaves it
// again.
using manual::fuzzing::FileDir;

FileDir& Dir() {
  static FileDir dir("files", kDocName);
  return dir;
}

using manual::fuzzing::Input;

// What ReadFileLine must do, given the file and the position (DOS keeps it as 32 bits unsigned).
struct Expected {
  std::string line;
  int error = 0;
  size_t bytesRead = 0;
};

Expected ModelReadLine(std::string_view file, uint32_t& position, int length) {
  Expected e;
  if (length == 0) {
    e.error = err::kLineGoesOn;
    return e;
  }
  const size_t available = position < file.size() ? file.size() - position : 0;
  const size_t n = std::min(available, static_cast<size_t>(length));
  e.bytesRead = n;
  if (n == 0) {
    e.error = err::kInputPastEnd;
    return e;
  }
  std::string_view piece = file.substr(position, n);
  const size_t cr = piece.find('\r');
  const bool found = cr != std::string_view::npos;
  if (found) {
    piece = piece.substr(0, cr);
    position += static_cast<uint32_t>(cr + 2);  // past the CR and the byte after it
  } else {
    position += static_cast<uint32_t>(n);
  }
  if (!piece.empty() && piece.back() == 26) piece.remove_suffix(1);
  if (piece.empty()) return e;
  if (!found && n == static_cast<size_t>(length)) e.error = err::kLineGoesOn;
  e.line = std::string(piece);
  return e;
}

// Handles that are never open here: the standard devices, -1, numbers past the handle table, and
// table slots the run leaves free.
constexpr FileHandle kNotOpen[] = {-1, 0,  1,  2,   3,    4,  7,      12,
                                   19, 20, 21, 255, 1000, -2, -32768, 32767};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t spaceChoice = in.Byte();
  const size_t fileLength = in.Byte() | (in.Byte() << 8);
  const std::string file(in.Bytes(fileLength));
  Dir().Write(file);
  FileDir::Inside inside(Dir());

  // Buffers and names are the harness's own strings, kept out of the space under test.
  StringSpace harness(StringSpace::kDefaultSize);
  const int64_t spaceSize = spaceChoice < 64 ? 4 * spaceChoice : StringSpace::kDefaultSize;
  manual::testing::HeadlessMachine machine;
  machine.con.space.SetSize(spaceSize);
  manual::toolkit::Toolkit tk(machine.con);

  Str docName;
  {
    StringSpace::Use own(harness);
    docName = Str(kDocName);
  }
  FileHandle doc = -1;
  manual::toolkit::OpenFile(tk, docName, doc);
  CHECK(FileError(tk) == 0 && doc >= 5);
  bool open = true;
  uint32_t position = 0;

  for (int op = 0; op < 64 && !in.empty(); ++op) {
    const uint8_t code = in.Byte();
    switch (code % 8) {
      case 0:
      case 1:
      case 2:
      case 3: {  // ReadFileLine with a buffer of 0 to 249 bytes, or one of a few longer ones
        static constexpr int kLong[] = {82, 83, 255, 1000, 4096, 32767};
        const uint8_t l = in.Byte();
        const int length = l < 250 ? l : kLong[l - 250];
        Str buffer;
        {
          StringSpace::Use own(harness);
          buffer = Str(std::string(static_cast<size_t>(length), static_cast<char>(0xA5 ^ code)));
        }
        const std::string before(buffer.view());
        Str line = manual::toolkit::ReadFileLine(tk, doc, buffer);
        CHECK(buffer.size() == length);
        if (!open) {
          // A closed handle: nothing is read.
          CHECK(line.empty());
          CHECK(FileError(tk) == (length == 0 ? err::kLineGoesOn : err::kBadFileNameOrNumber));
          CHECK(buffer.view() == before);
          break;
        }
        const uint32_t start = position;
        const Expected e = ModelReadLine(file, position, length);
        if (e.bytesRead > 0)
          CHECK(buffer.view().substr(0, e.bytesRead) ==
                std::string_view(file).substr(start, e.bytesRead));
        CHECK(buffer.view().substr(e.bytesRead) == std::string_view(before).substr(e.bytesRead));
        if (FileError(tk) == err::kOutOfStringSpace && !e.line.empty() &&
            spaceSize < StringSpace::kDefaultSize) {
          // The line's text did not fit into the string space: recorded, nothing returned.
          CHECK(line.empty());
        } else {
          CHECK(FileError(tk) == e.error);
          CHECK(line.view() == e.line);
        }
        break;
      }
      case 4: {  // SeekFile: a small position, one near the end, or any 32-bit one
        const uint8_t p = in.Byte();
        int32_t target;
        if (p < 200) {
          target = p;
        } else if (p < 250) {
          target = static_cast<int32_t>(file.size()) + (p - 225);
        } else {
          uint32_t raw = 0;
          for (int i = 0; i < 4; ++i) raw = (raw << 8) | in.Byte();
          target = static_cast<int32_t>(raw);
        }
        manual::toolkit::SeekFile(tk, doc, target);
        if (open) {
          CHECK(FileError(tk) == 0);
          position = static_cast<uint32_t>(target);
        } else {
          CHECK(FileError(tk) == err::kBadFileNameOrNumber);
        }
        break;
      }
      case 5: {  // FileAtEnd leaves the position where it was
        const int16_t atEnd = manual::toolkit::FileAtEnd(tk, doc);
        if (open) {
          CHECK(FileError(tk) == 0);
          CHECK(atEnd == (position < file.size() ? 0 : -1));
        } else {
          CHECK(atEnd == -1 && FileError(tk) == err::kBadFileNameOrNumber);
        }
        break;
      }
      case 6: {  // every operation on a handle that is not open fails with 52
        const FileHandle h = kNotOpen[in.Byte() % (sizeof kNotOpen / sizeof kNotOpen[0])];
        Str buffer;
        {
          StringSpace::Use own(harness);
          buffer = Str("0123456789");
        }
        switch (in.Byte() % 4) {
          case 0:
            CHECK(manual::toolkit::FileAtEnd(tk, h) == -1);
            break;
          case 1:
            manual::toolkit::SeekFile(tk, h, 0);
            break;
          case 2:
            CHECK(manual::toolkit::ReadFileLine(tk, h, buffer).empty());
            CHECK(buffer == "0123456789");
            break;
          default:
            manual::toolkit::CloseFile(tk, h);
            break;
        }
        CHECK(FileError(tk) == err::kBadFileNameOrNumber);
        break;
      }
      case 7: {  // OpenFile with a name of 0 to 70 characters; an opened file is closed again
        static constexpr char kAlphabet[] = {'D', 'O', 'C', '.', 'B', 'I',  'N', 'd',
                                             'o', 'c', 'b', 'i', 'n', '\0', 'x', '.'};
        const int n = in.Byte() % 71;
        std::string name;
        for (int i = 0; i < n; ++i) name.push_back(kAlphabet[in.Byte() % sizeof kAlphabet]);
        Str nameText;
        {
          StringSpace::Use own(harness);
          nameText = Str(name);
        }
        FileHandle h = 12345;
        manual::toolkit::OpenFile(tk, nameText, h);
        // The name as DOS sees it ends at its first NUL.
        std::string seen = name.substr(0, name.find('\0'));
        std::transform(seen.begin(), seen.end(), seen.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
        if (n == 0 || n > 64) {
          CHECK(h == -1 && FileError(tk) == err::kBadFileName);
        } else if (seen == kDocName) {
          CHECK(FileError(tk) == 0 && h >= 5 && (h != doc || !open));
          manual::toolkit::CloseFile(tk, h);
          CHECK(FileError(tk) == 0);
        } else if (seen == "." || seen == "..") {
          CHECK(h == -1 && FileError(tk) == err::kPathFileAccessError);  // a directory
        } else {
          CHECK(h == -1 && FileError(tk) == err::kFileNotFound);
        }
        break;
      }
    }
    // Closing the document part-way lets the later operations meet a closed handle.
    if (open && code == 0xFF) {
      manual::toolkit::CloseFile(tk, doc);
      CHECK(FileError(tk) == 0);
      open = false;
    }
  }
  if (open) {
    manual::toolkit::CloseFile(tk, doc);
    CHECK(FileError(tk) == 0);
  }
  CHECK(machine.pc.files.OpenCount() == 0);
  return 0;
}
