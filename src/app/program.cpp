#include "app/program.h"

#include <new>

#include "app/message_screen.h"
#include "app/print_menu.h"

namespace manual::app {

using console::ErrorNumber;
using console::ServiceError;
using console::Str;

namespace {

constexpr const char* kGenericLines[3] = {
    "Sorry, an error has occurred while attempting to     ",
    "to run the program MANUAL.EXE.  Please attempt to  ",
    "to run this program after quitting MORVENTHALCASCADIO",
};
constexpr const char* kMemoryLines[3] = {
    "Sorry, I can't find enough memory to display the   ",
    "manual.  Please exit this program and run MANUAL.EXE",
    "to see the manual for this application.",
};
constexpr const char* kFileLines[3] = {
    "Sorry, I can't find the file MANUAL.TXT.  This file ",
    "must be available in this directory.  Please copy    ",
    "the file MANUAL.TXT to this directory or reinstall. ",
};

}  // namespace

Program::Program(platform::Pc& machine, int64_t stringSpaceSize)
    : pc(machine),
      con(machine, stringSpaceSize),
      tk(con),
      viewer(tk),
      memoryReserve(std::make_unique_for_overwrite<char[]>(kMemoryReserve)) {
  viewer.printMenu = [this] { PrintMenu(*this); };
}

ErrorScreenText ErrorScreenFor(ErrorNumber error) {
  const char* const* lines = kGenericLines;
  if (error == console::err::kOutOfMemory || error == console::err::kOutOfStringSpace)
    lines = kMemoryLines;
  if (error == console::err::kBadFileNameOrNumber || error == console::err::kFileNotFound)
    lines = kFileLines;
  return {{lines[0], lines[1], lines[2]}, kKeyToEnd};
}

void ProgramErrorHandler(Program& p, ErrorNumber error) {
  console::Console& c = p.con;
  // Whatever was running is abandoned for good; its strings make room for the message.
  viewer::AbandonView(p.viewer);
  console::ClearScreen(c);
  ErrorScreenText text = ErrorScreenFor(error);
  for (int i = 0; i < 3; ++i) PrintMessageLine(c, i + 1, Str(text.lines[i]));
  PrintKeyLine(c, Str(text.keyLine));
  // Any key ends the wait, one typed ahead included.
  console::WaitForKey(c);
  console::ClearScreen(c);
  console::EndProgram(c);
}

void StartViewer(Program& p) {
  console::Console& c = p.con;
  console::SetTextMode(c);
  console::SetColor(c, 15, 0);
  int windowRows = 22;
  int windowWidth = 78;
  int textAttr = 31;
  Str fileName("manual.txt");
  int cleanOption = 0;
  int viewMode = 0;
  viewer::ViewDocument(p.viewer, fileName, windowWidth, windowRows, textAttr, cleanOption,
                       viewMode);
  console::CloseAll(c);
  console::ClearScreen(c);
  console::EndProgram(c);
}

void ProgramEntry(Program& p) {
  Str manualFileName("manual.txt");
  console::OpenInput(p.con, manualFileName, 1);
  console::CloseChannel(p.con, 1);
  StartViewer(p);
}

RunResult RunProgram(Program& p) {
  console::StringSpace::Use use(p.con.space);
  try {
    std::optional<ErrorNumber> error;
    try {
      ProgramEntry(p);
    } catch (const ServiceError& e) {
      error = e.number;
    } catch (const std::bad_alloc&) {
      // Memory ran out wherever it was (a string, a table, a buffer): the same as a table that
      // cannot be allocated.
      error = console::err::kOutOfMemory;
    }
    // What was running is unwound by now; the reserve makes room for the screen.
    if (error == console::err::kOutOfMemory) p.memoryReserve.reset();
    if (error) ProgramErrorHandler(p, *error);
  } catch (const console::ProgramEnd& end) {
    return {end.status, std::nullopt};
  } catch (const ServiceError& e) {
    // An error while the error screen itself ran: nothing is left to handle it.
    console::CloseAll(p.con);
    return {1, e.number};
  } catch (const std::bad_alloc&) {
    console::CloseAll(p.con);
    return {1, console::err::kOutOfMemory};
  }
  return {0, std::nullopt};
}

}  // namespace manual::app
