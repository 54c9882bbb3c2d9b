/*
 * Reads a driver description line by line in one pass, keeping the formatter and encoding found so
 * far.
 */
#include "platform/driver_description.h"

namespace manual::platform {

namespace {

std::string_view Trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

Formatting FormattingOf(std::string_view description) {
  Formatting found{Formatter::kPages, "ASCII"};
  while (!description.empty()) {
    size_t end = description.find('\n');
    std::string_view line = Trim(description.substr(0, end));
    // The last line may lack a newline; npos + 1 wraps to 0, so without this case the same text
    // would come round forever.
    description = end == std::string_view::npos ? std::string_view() : description.substr(end + 1);
    if (line.starts_with("*cupsFilter") && line.find("texttotext") != std::string_view::npos)
      found.formatter = Formatter::kLines;
    constexpr std::string_view kEncoding = "*DefaultPrinterEncoding:";
    // A later encoding line replaces an earlier one, and it is kept for kPages too.
    if (line.starts_with(kEncoding))
      found.encoding = std::string(Trim(line.substr(kEncoding.size())));
  }
  return found;
}

}  // namespace manual::platform
