// The destination a print goes to when the user names none, and the options saved for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace manual::platform {

// A destination as lp names it: a queue and possibly one of its lpoptions instances.
struct DestName {
  std::string name;
  std::string instance;
  friend bool operator==(const DestName&, const DestName&) = default;
};
// "name" or "name/instance".
DestName ParseDestName(std::string_view text);

// The destination the Default line of an lpoptions file names.
std::optional<DestName> LpoptionsDefault(std::string_view file);
// The options the Dest or Default line for exactly that destination gives (the part after its
// name, as lp reads options); nothing when the file has no such line.
std::optional<std::string> LpoptionsFor(std::string_view file, const DestName& dest);

// What the choice of a destination is made from: the environment and the text of the two
// lpoptions files (empty when there is none).
//
// The files are read here, by hand, rather than through the spooler library's destination
// functions: those ask the spooler for every destination it knows, and the newer libraries also
// look for printers on the network, before they answer; that costs round trips to the spooler,
// and seconds where the network is slow, before a single line is printed. The reader needs only
// the name of one destination and its saved options, and the rules for both are few. Reading
// them here also keeps the choice testable without a spooler.
struct DestinationSources {
  std::string lpdest;      // LPDEST
  std::string printer;     // PRINTER
  std::string userFile;    // ~/.cups/lpoptions
  std::string systemFile;  // lpoptions in the spooler's configuration folder
};

// The destination lp takes when it is not told one: LPDEST, PRINTER (unless it is "lp"), the
// Default of the user's lpoptions, that of the system's; nothing when none of them names one
// (then the spooler's default is the one).
std::optional<DestName> ChooseDestination(const DestinationSources& sources);

// The saved options of a destination as lp applies them: the system's line, then the user's
// (a later option wins). Empty when neither file has a line for it.
std::string SavedOptions(const DestinationSources& sources, const DestName& dest);

}  // namespace manual::platform
