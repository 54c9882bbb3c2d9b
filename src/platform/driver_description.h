// What a queue's driver description (PPD) says about the way the spooler prints text on it.
#pragma once

#include <string>
#include <string_view>

namespace manual::platform {

// What the spooler does with text on a queue.
enum class Formatter {
  kNone,   // nothing: the bytes go to the printer as they are (a raw queue)
  kPages,  // lays it out on pages placed in points (the formatters that make PDF and the like)
  kLines,  // counts it out in lines and columns for a text-only printer (texttotext)
};

// What a queue does with text, and for a text-only printer the character set it prints in.
struct Formatting {
  Formatter formatter = Formatter::kNone;
  std::string encoding;
  friend bool operator==(const Formatting&, const Formatting&) = default;
};

// The formatting a driver description gives text: through texttotext, in its default character
// set (ASCII unless the description names another), or else through a formatter that lays out
// pages.
Formatting FormattingOf(std::string_view description);

}  // namespace manual::platform
