// Showing the PC screen on the terminal: each frame is what changed since the last one (the
// frame writer, from what the terminal shows), written at once, with the cursor's place, shape and
// visibility; while the terminal is smaller than the PC screen, the size notice instead.
#pragma once

#include <memory>
#include <string>

#include "host/curses_terminal.h"
#include "platform/frame_writer.h"
#include "platform/key_decoder.h"
#include "platform/pc.h"
#include "platform/shown_screen.h"

namespace manual::host {

class TerminalScreen {
 public:
  // The answers to the query for the user's cursor style go to `answers`.
  TerminalScreen(const CursesTerminal& terminal, platform::KeyDecoder& answers);
  ~TerminalScreen();

  // Shows the PC's screen and cursor where they changed, or the size notice.
  void Present(const platform::Pc& pc);
  // The terminal's size changed: everything is drawn afresh at the new size.
  void Resize();
  // On a terminal without an alternate screen, leaves what was shown for the shell: the last
  // screen first where there is one, then the cursor at the start of the line below it. Gives
  // what goes out after curses has given the terminal back.
  std::string Leave(const platform::Pc* lastScreen);
  // What gives the user's cursor style back at the end (nothing when it was never changed).
  std::string CursorStyleAtEnd() const;

 private:
  void PrepareWriter();
  void ShowNotice();
  void Send(const std::string& bytes);
  void SetVisibility(int v);
  void SendCursorStyle(int style);

  const CursesTerminal& terminal_;
  platform::KeyDecoder& answers_;
  platform::ShownScreen shown_;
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
