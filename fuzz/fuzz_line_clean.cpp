// Fuzzes the line cleaning: CleanLine with a zero and a non-zero strip flag, ExpandTabs with any
// tab width, and CountMatches, over arbitrary text.
//
// Input layout: byte 0 the strip flag (by value % 7: 0, 1, -1, 2, 255, 32767, -32768); byte 1 a
// tab width for ExpandTabs (signed, -3 to 20 by value % 24 - 3); byte 2 the length of a pattern
// (0 to 8) taken from the end of the text for CountMatches; the rest is the text.
//
// Checked: the cleaned line is at most the text's length plus 7 for each TAB long, holds no TAB,
// and with a non-zero flag only characters 32 to 127; it equals the expansion done here by the
// rule (TAB stops every 8 columns, the result cut before the first character 0 when the text has
// a TAB); a text whose expansion cannot fit a string (the working string of length + 7 per TAB +
// 1 passes 32767 characters) raises 14 and stays as it was. ExpandTabs and CountMatches are
// checked against the same rules. A broken check traps.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/errors.h"
#include "console/str.h"
#include "fuzz_support.h"
#include "viewer/line_clean.h"

namespace {

using manual::console::Str;

// TABs to the next multiple of width (a width below 1 counts as 1); with a TAB in the text the
// result ends before its first character 0.
std::string Expand(std::string_view text, int width) {
  if (text.find('\t') == std::string_view::npos) return std::string(text);
  width = std::max(width, 1);
  std::string out;
  for (char c : text) {
    if (c == '\t') {
      out.append(static_cast<size_t>(width - static_cast<int>(out.size() % width)), ' ');
    } else {
      out.push_back(c);
    }
  }
  return out.substr(0, out.find('\0'));
}

int Matches(std::string_view text, std::string_view pattern) {
  if (text.empty() || pattern.empty()) return 0;
  int count = 0;
  size_t start = 0;
  while (text.size() - start >= pattern.size()) {
    size_t k = 0;
    while (k < pattern.size() && (pattern[k] == '?' || pattern[k] == text[start + k])) ++k;
    if (k == pattern.size()) {
      ++count;
      start += pattern.size();
    } else {
      ++start;
    }
  }
  return count;
}

// Whether expanding a text with this many TABs needs a working string longer than a string may be.
bool TooLong(std::string_view text, int width) {
  const int64_t tabs = std::count(text.begin(), text.end(), '\t');
  return tabs > 0 && static_cast<int64_t>(text.size()) + (std::max(width, 1) - 1) * tabs + 1 >
                         manual::console::kMaxStringLength;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static constexpr int kFlags[] = {0, 1, -1, 2, 255, 32767, -32768};
  const int flag = kFlags[data[0] % 7];
  const int width = data[1] % 24 - 3;
  const std::string_view text(reinterpret_cast<const char*>(data) + 3, size - 3);
  if (text.size() > static_cast<size_t>(manual::console::kMaxStringLength)) return 0;
  const std::string_view pattern =
      text.substr(text.size() - std::min<size_t>(text.size(), data[2] % 9));
  const int64_t tabs = std::count(text.begin(), text.end(), '\t');

  Str line(text);
  bool raised = false;
  try {
    manual::viewer::CleanLine(line, flag);
  } catch (const manual::console::ServiceError& e) {
    CHECK(e.number == manual::console::err::kOutOfStringSpace);
    raised = true;
  }
  CHECK(raised == TooLong(text, 8));
  if (raised) {
    CHECK(line.view() == text);
  } else {
    const std::string_view cleaned = line.view();
    CHECK(static_cast<int64_t>(cleaned.size()) <= static_cast<int64_t>(text.size()) + 7 * tabs);
    CHECK(cleaned.find('\t') == std::string_view::npos);
    std::string want = Expand(text, 8);
    if (flag != 0) {
      for (char& c : want) {
        uint8_t u = static_cast<uint8_t>(c) & 0x7F;
        c = static_cast<char>(u < 32 ? ' ' : u);
      }
      for (char c : cleaned) CHECK(static_cast<uint8_t>(c) >= 32 && static_cast<uint8_t>(c) < 128);
    }
    CHECK(cleaned == want);
  }

  // ExpandTabs with other widths, and the count of a pattern.
  try {
    Str expanded = manual::viewer::ExpandTabs(Str(text), width);
    CHECK(!TooLong(text, width));
    CHECK(expanded.view() == Expand(text, width));
  } catch (const manual::console::ServiceError& e) {
    CHECK(e.number == manual::console::err::kOutOfStringSpace && TooLong(text, width));
  }
  CHECK(manual::viewer::CountMatches(Str(text), Str(pattern)) == Matches(text, pattern));
  return 0;
}
