// The printer port of the emulated PC.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/document_text.h"

namespace manual::platform {

// What the printer reports, in the terms a PC printer port uses.
enum class PrinterCondition {
  kReady,
  kOutOfPaper,   // paper out
  kFault,        // printer fault (jam, door open, offline and the like)
  kNotReady,     // busy / not selected: it does not become ready in time
  kNoDevice,     // no printer there at all
  kOtherFailure  // anything else
};

// A printer takes one printing pass at a time: StartPass, then Send as often as needed (with
// EndSheet where the layout's page ends), then EndPass to have it printed or CancelPass to have
// it dropped.
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // A printing pass of the document called `title` (the printed file's name) begins.
  virtual void StartPass(std::string_view title) = 0;
  // Sends bytes to the printer. Returns kReady when they were accepted; otherwise the condition
  // that stopped them (bytes accepted before the failure stay sent).
  virtual PrinterCondition Send(std::string_view bytes) = 0;
  // The page of the layout ends after the line end just sent: on a printer that forms its own
  // sheets, what follows starts a new sheet. A printer that only prints the bytes ignores it.
  virtual void EndSheet() = 0;
  // Asks the printer for its condition without sending anything.
  virtual PrinterCondition Status() = 0;
  // The current printing pass is over: whatever was sent is handed on as one job. Returns the
  // condition that kept it from being handed on, kReady when it was.
  virtual PrinterCondition EndPass() = 0;
  // The current printing pass is broken off: what the printer holds of it and has not printed
  // yet is thrown away, so that nothing more of the pass comes out.
  virtual void CancelPass() = 0;
  // In plain words, why the last operation did not succeed (for example that the print spooler
  // does not answer); empty when there is nothing to add to the condition itself.
  virtual std::string Problem() const = 0;

  // While the port waits for the printer, it calls the hook about ten times a second; when the
  // hook returns false the port stops waiting, and the operation reports kNotReady. An exception
  // the hook throws ends the wait and leaves the operation. An empty hook waits quietly.
  void SetWaitHook(std::function<bool()> hook) { waitHook_ = std::move(hook); }

  // What the bytes of the passes that follow are written in: the printed file's own encoding, so
  // that a printer that lays text out itself prints a UTF-8 manual as written. A printer that only
  // prints the bytes ignores it.
  void SetTextEncoding(TextEncoding encoding) { textEncoding_ = encoding; }
  TextEncoding PassTextEncoding() const { return textEncoding_; }

 protected:
  // Calls the hook: false when the port should stop waiting.
  bool KeepWaiting() { return !waitHook_ || waitHook_(); }

 private:
  std::function<bool()> waitHook_;
  TextEncoding textEncoding_ = TextEncoding::kCp437;
};

}  // namespace manual::platform
