#include "platform/too_small_notice.h"

#include <algorithm>

namespace manual::platform {

namespace {

// The words of a text, split at spaces; a size ("80 x 25") is one word.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = std::min(text.find(' ', start), text.size());
    std::string word = text.substr(start, end - start);
    if (!words.empty() && (word == "x" || words.back().ends_with(" x")))
      words.back() += ' ' + word;
    else if (!word.empty())
      words.push_back(word);
    start = end + 1;
  }
  return words;
}

// Greedy wrapping of words (each kept whole where it fits) into lines of at most width.
void Wrap(const std::vector<std::string>& words, int width, std::vector<std::string>& lines) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) <= width) {
      line += ' ' + word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    line = word.substr(0, static_cast<size_t>(width));
  }
  if (!line.empty()) lines.push_back(line);
}

}  // namespace

std::vector<std::string> TooSmallNoticeLines(int columns, int rows) {
  if (columns < 1 || rows < 1) return {};
  std::vector<std::string> lines;
  Wrap(Words(kTooSmallNotice), columns, lines);
  std::vector<std::string> withSize = lines;
  Wrap(Words("(this one is " + std::to_string(columns) + " x " + std::to_string(rows) + ")"),
       columns, withSize);
  if (static_cast<int>(withSize.size()) <= rows) return withSize;
  lines.resize(std::min(lines.size(), static_cast<size_t>(rows)));
  return lines;
}

}  // namespace manual::platform
