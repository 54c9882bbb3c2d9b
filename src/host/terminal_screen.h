// Showing the PC screen on the terminal: each frame is what changed since the last one (the
// frame writer, from what the terminal shows), written at once, with the cursor's place, shape and
// visibility; while the terminal is smaller than the PC screen, the size notice instead.
#pragma once

#include <memory>
#include <string>

#include "host/terminfo_terminal.h"
#include "platform/frame_writer.h"
#include "platform/key_decoder.h"
#include "platform/pc.h"
#include "platform/row_plan.h"
#include "platform/shown_screen.h"

namespace manual::host {

class TerminalScreen {
 public:
  // The answers to the query for the user's cursor style go to `answers`; what gives the cursor
  // style back is noted in the terminal's undo list.
  TerminalScreen(TerminfoTerminal& terminal, platform::KeyDecoder& answers);
  ~TerminalScreen();

  // Shows the PC's screen and cursor where they changed, or the size notice.
  void Present(const platform::Pc& pc);
  // The terminal's size changed: everything is drawn afresh at the new size.
  void Resize();
  // The terminal was taken again (after a stop): everything is drawn afresh, the cursor's
  // visibility and style included.
  void Redraw();
  // Leaves what was shown for the shell: the last screen first where there is one (so that a
  // terminal that ignores the alternate screen keeps the program's last screen, not the
  // manual's text), then the cursor at the start of the line below it. Without a last screen the
  // alternate screen is cleared, and so is the size notice. Gives what goes out before the
  // terminal is given back.
  std::string Leave(const platform::Pc* lastScreen);
  // What gives the user's cursor style back at the end (nothing when it was never changed).
  std::string CursorStyleAtEnd() const;

 private:
  void PrepareWriter();
  void ShowNotice();
  void Send(const std::string& bytes);
  void SetVisibility(int v);
  void SendCursorStyle(int style);

  TerminfoTerminal& terminal_;
  platform::KeyDecoder& answers_;
  TerminalSize size_;
  platform::ShownScreen shown_;
  platform::PlannedScreen planned_;  // what a terminal of fewer than 25 lines shows
  bool tooSmall_ = false;
  bool noticeShown_ = false;
  bool repaint_ = true;                            // the terminal must be cleared and drawn afresh
  int visibility_ = 0;                             // the cursor is shown (1) or hidden (0)
  int cursorStyle_ = 0;                            // last DECSCUSR parameter sent, 0 for none
  bool cursorStyleAsked_ = false;                  // the user's style was asked for
  std::unique_ptr<platform::FrameWriter> writer_;  // made for the terminal at the first frame
  std::string hideCursor_, showCursor_;            // civis, cnorm
  // What goes to the terminal: a frame is gathered here and written at once.
  std::string output_;
  bool inFrame_ = false;
};

}  // namespace manual::host
