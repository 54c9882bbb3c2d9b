// Drives the spooler printer port directly, for the end-to-end tests of printing.
//
//   spool_probe status        prints the condition the default destination reports
//   spool_probe print FILE [PASSES]
//                             sends FILE as one printing pass, a line at a time, and ends the
//                             pass; prints the condition that stopped it ("ready" when none did)
//                             and the number of bytes accepted; a pass that failed is cancelled.
//                             The job is named after FILE. With PASSES, a pass that paper or
//                             a fault stopped is started again, as the print job does after its
//                             paper screen, up to PASSES passes in all; one line per pass.
//   spool_probe again FILE SECONDS
//                             prints FILE as above, waits SECONDS, and prints it once more with
//                             the same port (as the reader prints a second time); one line each.
//
// Conditions print as: ready, out-of-paper, fault, not-ready, no-device, other.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

#include "host/spooler_printer.h"

using manual::host::PrinterCondition;
using manual::host::SpoolerPrinter;

namespace {

const char* Word(PrinterCondition c) {
  switch (c) {
    case PrinterCondition::kReady:
      return "ready";
    case PrinterCondition::kOutOfPaper:
      return "out-of-paper";
    case PrinterCondition::kFault:
      return "fault";
    case PrinterCondition::kNotReady:
      return "not-ready";
    case PrinterCondition::kNoDevice:
      return "no-device";
    case PrinterCondition::kOtherFailure:
      return "other";
  }
  return "?";
}

int Usage() {
  std::cerr << "usage: spool_probe status | spool_probe print FILE [PASSES] |"
               " spool_probe again FILE SECONDS\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  SpoolerPrinter printer;
  if (command == "status" && argc == 2) {
    std::cout << Word(printer.Status()) << "\n";
    return 0;
  }
  bool again = command == "again" && argc == 4;
  if ((command == "print" && (argc == 3 || argc == 4)) || again) {
    int passes = argc == 4 && !again ? std::atoi(argv[3]) : 1;
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
      std::cerr << "spool_probe: cannot read " << argv[2] << "\n";
      return 2;
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string title = argv[2];
    title = title.substr(title.find_last_of('/') + 1);
    for (int round = 0; round < (again ? 2 : 1); ++round) {
      if (round > 0) std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(argv[3])));
      for (int pass = 1; pass <= passes; ++pass) {
        PrinterCondition condition = PrinterCondition::kReady;
        size_t sent = 0;
        printer.StartPass(title);
        while (sent < data.size()) {
          size_t end = data.find('\n', sent);
          end = end == std::string::npos ? data.size() : end + 1;
          condition = printer.Send(std::string_view(data).substr(sent, end - sent));
          if (condition != PrinterCondition::kReady) break;
          sent = end;
        }
        // A pass that failed is dropped, as the print job drops it.
        if (condition == PrinterCondition::kReady)
          condition = printer.EndPass();
        else
          printer.CancelPass();
        std::cout << Word(condition) << " " << sent << std::endl;
        if (condition != PrinterCondition::kOutOfPaper && condition != PrinterCondition::kFault)
          break;
      }
    }
    return 0;
  }
  return Usage();
}
