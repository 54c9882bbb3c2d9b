// Writes the benchmark document (bench/document.h) to the file named on the command line, for the
// terminal benchmark.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "document.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s FILE [LINES]\n", argv[0]);
    return 2;
  }
  int lines = argc == 3 ? std::atoi(argv[2]) : manual::bench::kDocumentLines;
  std::string text = manual::bench::MakeDocument(lines);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
