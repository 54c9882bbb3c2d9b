/*
 * Opens the library and fills a table of function pointers from it, all or nothing: the caller's
 * table is written only once every name has been found.
 */
#include "host/cups_library.h"

#ifdef MANUAL_HAVE_CUPS

#include <dlfcn.h>

namespace manual::host {

namespace {

// A null password makes libcups give up authenticating instead of prompting on the terminal.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
  return nullptr;
}

}  // namespace

bool LoadCups(const std::string& library, Cups* cups) {
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return false;
  Cups found;
#define MANUAL_SPOOLER_LOOKUP(name)                                       \
  found.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  if (found.name == nullptr) {                                            \
    dlclose(handle);                                                      \
    return false;                                                         \
  }
  // A missing name closes the handle and returns from LoadCups itself.
  MANUAL_SPOOLER_FUNCTIONS(MANUAL_SPOOLER_LOOKUP)
#undef MANUAL_SPOOLER_LOOKUP
  found.cupsSetPasswordCB2(NoPassword, nullptr);
  *cups = found;
  return true;
}

}  // namespace manual::host

#endif
