/*
 * Works out which print queue to use and its saved options from environment values and lpoptions
 * text already in memory. ChooseDestination tries the sources in order and stops at the first that
 * names a destination; SavedOptions then gathers the options for a given one. Both read the
 * lpoptions text through ForEachLpoptionsLine, whose callback returns true to end the search. The
 * string views point into the caller's text, and only the results are copied out.
 */
#include "platform/spool_destination.h"

#include <algorithm>
#include <cctype>

namespace manual::platform {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast is needed because tolower is undefined for negative char values other than
           // EOF.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Takes the next word (up to a blank) off the front of text.
std::string_view NextWord(std::string_view& text) {
  text = Trim(text);
  size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  std::string_view word = text.substr(0, end);
  // `text` is left starting at the blank after the word, so callers that want the remainder trim
  // it.
  text.remove_prefix(end);
  return word;
}

// Calls f(keyword, rest) for every Dest or Default line of an lpoptions file, the line's first
// word and what follows it, until f returns true.
template <class F>
void ForEachLpoptionsLine(std::string_view file, F f) {
  while (!file.empty()) {
    size_t end = file.find('\n');
    std::string_view line = Trim(file.substr(0, end));
    // A last line without a newline is still handled: the file becomes empty and the loop ends
    // after it.
    file = end == std::string_view::npos ? std::string_view() : file.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    std::string_view keyword = NextWord(line);
    if ((SameNoCase(keyword, "Dest") || SameNoCase(keyword, "Default")) && f(keyword, line)) return;
  }
}

}  // namespace

// Only the first slash separates: "laser/draft/a" gives name "laser" and instance "draft/a".
// Without a slash the instance is empty.
DestName ParseDestName(std::string_view text) {
  text = Trim(text);
  size_t slash = text.find('/');
  if (slash == std::string_view::npos) return DestName{std::string(text), ""};
  return DestName{std::string(text.substr(0, slash)), std::string(text.substr(slash + 1))};
}

std::optional<DestName> LpoptionsDefault(std::string_view file) {
  std::optional<DestName> found;
  ForEachLpoptionsLine(file, [&](std::string_view keyword, std::string_view rest) {
    if (!SameNoCase(keyword, "Default")) return false;
    std::string_view name = NextWord(rest);
    // A Default line with no name after it is passed over, and a later one can still count.
    if (name.empty()) return false;
    found = ParseDestName(name);
    return true;
  });
  return found;
}

// The first matching line wins. A line that names the destination but gives no options yields an
// empty string, which differs from finding no line. The instance must match too, so "laser" does
// not pick up the options of "laser/draft".
std::optional<std::string> LpoptionsFor(std::string_view file, const DestName& dest) {
  std::optional<std::string> found;
  ForEachLpoptionsLine(file, [&](std::string_view, std::string_view rest) {
    DestName named = ParseDestName(NextWord(rest));
    if (!SameNoCase(named.name, dest.name) || !SameNoCase(named.instance, dest.instance))
      return false;
    found = std::string(Trim(rest));
    return true;
  });
  return found;
}

std::optional<DestName> ChooseDestination(const DestinationSources& sources) {
  // A variable holding only blanks counts as unset.
  if (!Trim(sources.lpdest).empty()) return ParseDestName(sources.lpdest);
  if (!Trim(sources.printer).empty() && Trim(sources.printer) != "lp")
    return ParseDestName(sources.printer);
  if (std::optional<DestName> named = LpoptionsDefault(sources.userFile)) return named;
  return LpoptionsDefault(sources.systemFile);
}

std::string SavedOptions(const DestinationSources& sources, const DestName& dest) {
  std::string options;
  for (const std::string* file : {&sources.systemFile, &sources.userFile}) {
    std::optional<std::string> found = LpoptionsFor(*file, dest);
    // Nothing is merged: system "a=1" and user "a=2" become "a=1 a=2", and the order alone lets
    // the user's value win.
    if (found && !found->empty()) options += (options.empty() ? "" : " ") + *found;
  }
  return options;
}

}  // namespace manual::platform
