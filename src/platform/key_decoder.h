// Terminal input into PC key presses and the terminal's answers: one parser over bytes and the
// time they arrive.
//
// Every form the reader knows is matched here and nowhere else: the key strings of the
// terminal's description (learned from terminfo), the fixed forms of the common terminals
// (xterm's modified keys, rxvt's, the Linux console's, VT100 keypad application codes), typed
// characters in the locale's encoding, the Alt forms (Escape before a key, and in a seven-bit
// locale the 8-bit meta byte), the answers to the backend's queries, and what must never become a
// key: mouse reports in every form, focus reports and bracketed-paste markers.
//
// Matching what starts the unread input gives one of three answers: complete (a key, an answer,
// or something swallowed whole), partial (more input may complete it: wait) or no match (bytes
// that stand for nothing: dropped, such as a byte that is not valid in the locale). What is
// partial waits a while for the rest, told by time alone: a lone Escape for the key it may be the
// Alt prefix of (Escape then "x" within the wait is Alt+X, after it Escape and then "x"), an
// escape sequence for its end, an answer to a query for its end (an answer is never typed, so it
// is worth a longer wait). Once the wait is over what is still partial is taken as it stands: a
// lone Escape is the Escape key, ESC [ alone is Alt+[, a sequence or an answer cut short is
// dropped.
//
// Pasted text (between the bracketed-paste markers, which a program before the reader may have
// left switched on) is typed as its printable characters; its control characters (line ends,
// Tab, Escape and the sequences it starts) are dropped, so that a paste never presses Enter or
// Escape. A paste whose end marker never comes ends when input pauses for the answers' wait.
//
// The decoder never reads the terminal or a clock: the caller says how much time passed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/pc_keyboard.h"

namespace manual::platform {

// How bytes become characters.
enum class InputCharset {
  kUtf8,      // UTF-8; a byte sequence that is not UTF-8 is dropped
  kSevenBit,  // ASCII; a byte above 127 is dropped (or Alt, with eightBitMeta)
  kLocale,    // the C library's multibyte conversion of the current locale
};

class KeyDecoder {
 public:
  // How long, in milliseconds after the input that came last, partial input waits for more.
  struct Waits {
    int escape = 50;    // after a lone Escape
    int sequence = 50;  // inside an escape sequence or a character's bytes
    int reply = 500;    // inside an answer to a query
  };
  struct Options {
    InputCharset charset = InputCharset::kUtf8;
    // Bytes A0h-FFh are Alt with the character of their low seven bits: the 8-bit form a
    // terminal with a meta key sends for Alt. Only where no typed character lies above 127 (a
    // seven-bit locale).
    bool eightBitMeta = false;
    Waits waits;
  };
  // Partial input longer than this is taken as it stands: it is nothing the decoder knows.
  static constexpr size_t kMaxPending = 4096;

  KeyDecoder() : KeyDecoder(Options{}) {}
  explicit KeyDecoder(Options options) : options_(options) {}

  // --- the terminal's key strings
  //
  // The terminfo capabilities of the keys the reader knows (kcuu1, kf3, kLFT5, ...).
  static std::vector<std::string> KeyCapabilities();
  // Learns the key string the terminal's description gives capability `name`. False when the
  // name is not one of KeyCapabilities() or the string is not one the decoder can take (empty,
  // not starting with Escape). A string learned later for the same bytes wins. The keypad's
  // application codes (ESC O p to ESC O y, ESC O n) are the PC's keys whatever the description
  // says. Where the description's Left and Right are the application forms (ESC O D, ESC O C),
  // ESC [ D and ESC [ C are Ctrl+Left and Ctrl+Right, as some terminals send them.
  bool LearnKeyString(std::string_view name, std::string_view bytes);
  // Learns every key string at once: `stringOf` gives the description's string for a capability
  // of KeyCapabilities() (nullptr where it has none). The same as LearnKeyString for each name in
  // order, without looking each name up.
  void LearnKeyStrings(const std::function<const char*(const char* name)>& stringOf);

  // --- input and time
  //
  // Bytes that arrived `elapsedMs` after the input before them: 0 when they came with it. Partial
  // input whose wait was over by then is taken as it stands first.
  void Feed(std::string_view bytes, int elapsedMs = 0);
  // How much longer partial input waits for more once `quietMs` passed since the last input: 0
  // when nothing waits.
  int WaitLeft(int quietMs) const;
  // The keys of the input taken so far, once `quietMs` passed since the last input; partial
  // input whose wait is over is taken as it stands.
  std::vector<KeyEvent> Take(int quietMs);
  // The keys of input that arrived together and is whole: nothing more is coming with it.
  std::vector<KeyEvent> Decode(std::string_view bytes);

  // The answer to matching what starts `bytes` (not empty), exposed for tests. `whole` says no
  // more input will join them, so that nothing is partial.
  enum class Match { kComplete, kPartial, kNone };
  struct Matched {
    Match match = Match::kNone;
    size_t length = 0;            // bytes taken (complete, no match)
    std::optional<KeyEvent> key;  // the key it gives, if any
  };
  Matched MatchStart(std::string_view bytes, bool whole) const;

  // --- answers to the backend's queries
  //
  // The backend asks the terminal for its cursor style (DECRQSS, answered by a DCS string
  // ESC P ... ESC \), then for its device attributes (DA1, answered by ESC [ ? ... c), which every
  // terminal answers, so that this answer shows that nothing more is coming. While answers are
  // awaited, a DCS string is taken as an answer rather than as Alt+P and typed text.
  struct Replies {
    std::optional<int> cursorStyle;  // the DECSCUSR parameter the terminal reported
    bool deviceAttributes = false;   // the DA1 answer arrived
  };
  // The queries went out: answers are awaited from now until the DA1 answer arrives.
  void AwaitReplies() {
    awaiting_ = true;
    replies_ = {};
  }
  bool AwaitingReplies() const { return awaiting_; }
  const Replies& replies() const { return replies_; }

 private:
  // What a match does besides giving a key.
  enum class Effect { kNone, kCursorStyle, kDeviceAttributes, kPasteStart, kPasteEnd };
  struct Item {
    Match match = Match::kNone;
    size_t length = 0;
    std::optional<KeyEvent> key;
    std::optional<NamedKey> named;  // a named key (Escape before it adds Alt)
    int modifiers = 0;
    bool typed = false;  // a typed character (kept in a paste)
    Effect effect = Effect::kNone;
    int value = 0;  // the cursor style
  };
  struct KeyString {
    std::string bytes;
    NamedKey key;
    int modifiers;
    std::optional<KeyEvent> fixed;  // a key that stays as it is (Enter, Shift+Tab, Backspace)
  };

  Item Match1(std::string_view s, bool whole) const;
  Item MatchEscape(std::string_view s, bool whole) const;
  Item MatchCsi(std::string_view s, bool whole) const;
  Item MatchSs3(std::string_view s, bool whole) const;
  Item MatchControlString(std::string_view s, bool whole) const;
  Item MatchChar(std::string_view s, size_t at, bool whole) const;
  // The longest learned or fixed key string that `s` starts with; whether `s` is a proper
  // prefix of one.
  const KeyString* FindKeyString(std::string_view s, bool& prefix) const;
  bool Learn(std::string_view name, NamedKey key, int modifiers,
             const std::optional<KeyEvent>& fixed, std::string_view bytes);
  // Takes what can be taken of the pending input; `whole` takes it all.
  void Drain(bool whole);
  void Apply(const Item& item);
  // How long the pending input waits after the last input.
  int Wait() const;

  Options options_;
  std::vector<KeyString> learned_;
  bool applicationArrows_ = false;  // the description's Left and Right are ESC O D, ESC O C
  std::string pending_;             // input not taken yet: partial
  std::vector<KeyEvent> keys_;      // of the input taken so far
  bool pasting_ = false;
  bool awaiting_ = false;
  Replies replies_;
};

// The Escape wait that the ESCDELAY environment variable asks for: a whole number of
// milliseconds, 0 or more. Nothing when it is unset or not such a number.
std::optional<int> EscapeDelayFrom(const char* value);

}  // namespace manual::platform
