// The spooler's client library (libcups), loaded when printing first needs it.
#pragma once

#ifdef MANUAL_HAVE_CUPS

#include <cups/cups.h>

#include <string>

namespace manual::host {

// The functions of the spooler library that the port calls. The library brings a few dozen more
// shared libraries with it (encryption, Kerberos, service discovery and so on), so it is loaded
// only when the port is first used rather than at every start of the program.
#define MANUAL_SPOOLER_FUNCTIONS(X) \
  X(cupsAddOption)                  \
  X(cupsCancelJob2)                 \
  X(cupsCreateJob)                  \
  X(cupsDoRequest)                  \
  X(cupsEncryption)                 \
  X(cupsFinishDocument)             \
  X(cupsFreeOptions)                \
  X(cupsGetOption)                  \
  X(cupsLastError)                  \
  X(cupsParseOptions)               \
  X(cupsRemoveOption)               \
  X(cupsServer)                     \
  X(cupsSetPasswordCB2)             \
  X(cupsStartDocument)              \
  X(cupsUser)                       \
  X(cupsWriteRequestData)           \
  X(httpAssembleURIf)               \
  X(httpClearFields)                \
  X(httpClose)                      \
  X(httpConnect2)                   \
  X(httpGet)                        \
  X(httpRead2)                      \
  X(httpSetTimeout)                 \
  X(httpUpdate)                     \
  X(ippAddInteger)                  \
  X(ippAddString)                   \
  X(ippAddStrings)                  \
  X(ippDelete)                      \
  X(ippFindAttribute)               \
  X(ippGetBoolean)                  \
  X(ippGetCollection)               \
  X(ippGetCount)                    \
  X(ippGetInteger)                  \
  X(ippGetString)                   \
  X(ippNewRequest)                  \
  X(ippPort)                        \
  X(pwgMediaForLegacy)              \
  X(pwgMediaForPPD)                 \
  X(pwgMediaForPWG)

struct Cups {
#define MANUAL_SPOOLER_POINTER(name) decltype(&::name) name = nullptr;
  MANUAL_SPOOLER_FUNCTIONS(MANUAL_SPOOLER_POINTER)
#undef MANUAL_SPOOLER_POINTER
};

// Loads the spooler library and looks up every function the port calls; false when the library
// or any one of them is missing. The library stays loaded for the rest of the process: it keeps
// per-thread state whose clean-up runs from its own code. A spooler that asks for a password
// is answered with none: the program has no way to ask the user for one.
bool LoadCups(const std::string& library, Cups* cups);

}  // namespace manual::host

#endif
