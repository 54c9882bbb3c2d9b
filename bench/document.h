// The document the benchmarks read: prose-like lines ended by CR LF, with a heading every 40
// lines, blank lines between paragraphs, a wide line (100 to 219 characters) now and then and a
// few TAB-separated table rows. Plain ASCII, so that every reader shows it the same way. It is the
// same bytes on every run.
#pragma once

#include <cstdint>
#include <string>

namespace manual::bench {

// Lines of the standard benchmark document: the most the reader's line index holds (779 lines
// can be shown; entry 780 marks the end).
constexpr int kDocumentLines = 779;

inline std::string MakeDocument(int lines = kDocumentLines) {
  static const char* const kWords[] = {
      "the",      "station", "reads",       "sensor",    "wind",     "speed",    "and",
      "records",  "each",    "value",       "in",        "its",      "memory",   "while",
      "display",  "shows",   "current",     "outdoor",   "humidity", "pressure", "when",
      "you",      "press",   "button",      "unit",      "will",     "return",   "to",
      "normal",   "mode",    "after",       "a",         "short",    "delay",    "for",
      "readings", "over",    "twenty-four", "hours",     "of",       "rain",     "gauge",
      "empties",  "itself",  "software",    "transfers", "stored",   "data",     "your",
      "computer", "through", "serial",      "port",      "set",      "clock",    "before",
      "first",    "use",     "calibration", "dial",      "adjusts",  "offset",   "by",
      "one",      "step",    "if",          "battery",   "runs",     "low",      "symbol",
  };
  constexpr int kWordCount = sizeof kWords / sizeof kWords[0];
  uint32_t state = 20240601u;
  auto next = [&state](uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  // Words until the line reaches `length` characters; a full stop now and then.
  auto prose = [&](size_t length) {
    std::string line;
    bool capital = true;
    while (line.size() < length) {
      std::string word = kWords[next(kWordCount)];
      if (capital) word[0] = static_cast<char>(word[0] - 'a' + 'A');
      if (!line.empty()) line += ' ';
      line += word;
      capital = next(9) == 0;
      if (capital) line += '.';
    }
    return line;
  };

  std::string text;
  for (int n = 1; n <= lines; ++n) {
    std::string line;
    if (n % 40 == 1) {
      line.assign(2, ' ');
      line += std::to_string(n / 40 + 1);
      line += ". ";
      line += prose(20 + next(15));
    } else if (n % 40 == 2 || n % 11 == 0) {
      // blank: between paragraphs and under headings
    } else if (n % 29 == 0) {
      line = prose(100 + next(120));
    } else if (n % 53 == 0) {
      for (const std::string& field :
           {std::string(kWords[next(kWordCount)]), std::to_string(next(1000)),
            std::string(kWords[next(kWordCount)]), std::to_string(next(100)) + " %"}) {
        line += '\t';
        line += field;
      }
    } else {
      line = prose(50 + next(25));
    }
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace manual::bench
