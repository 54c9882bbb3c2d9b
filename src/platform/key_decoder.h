// Turns terminal input into the key presses of a PC keyboard: (character code, scan code) pairs.
//
// The input is what the terminal's input layer hands over: characters (Unicode) and the key codes
// it recognised from the terminal's key descriptions, whose meaning the decoder is taught
// (LearnKeyCode). Escape sequences it did not recognise arrive as their characters and are decoded
// here; Escape followed by a character in the same burst of input is that character with Alt. The
// terminal's answers to the backend's queries arrive the same way; they are taken apart here and
// never become keys. Nothing here reads the terminal: KeyParser says which input is a burst.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace manual::platform {

// One item of terminal input.
struct TermInput {
  bool isKeyCode = false;  // a key code of the input layer (LearnKeyCode), else a Unicode character
  int32_t value = 0;
  static TermInput Char(char32_t c) { return {false, static_cast<int32_t>(c)}; }
  static TermInput Key(int code) { return {true, code}; }
  friend bool operator==(const TermInput&, const TermInput&) = default;
};

// Modifier bits, as the terminal's modified-key sequences number them (their parameter minus 1).
enum KeyModifier : int { kShift = 1, kAlt = 2, kCtrl = 4 };

// The keys of the PC keyboard that terminals report by name or sequence.
enum class NamedKey {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kCenter,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

// Function key F`n` (1-12).
NamedKey FunctionKey(int n);

// The PC key press of a named key with modifier bits (Ctrl before Alt before Shift).
KeyEvent PcKeyFor(NamedKey key, int modifiers);

// Keys that stay the same key press whatever modifier comes with them.
enum class FixedKey { kShiftTab, kEnter, kBackspace };

// The scan code of the US-layout key that types printable ASCII character c (0 if none).
uint8_t ScanCodeOfChar(char c);

class KeyDecoder {
 public:
  // Tells the decoder what a key code of the input layer stands for: a named key with modifier
  // bits (Escape before it adds Alt), or a key that stays as it is.
  void LearnKeyCode(int code, NamedKey key, int modifiers);
  void LearnKeyCode(int code, FixedKey key);

  // The terminfo names of the modified cursor keys (kLFT5, kHOM3, ...), whose key codes the
  // input layer assigns at run time.
  static std::vector<std::string> ExtendedKeyNames();
  // Tells the decoder the key code that the input layer gave extended key `name`. Returns
  // false when the name is not one of ExtendedKeyNames().
  bool LearnExtendedKey(std::string_view name, int code);

  // Decodes one burst of input: everything that arrived together. An Escape that ends the burst
  // is the Escape key. Unknown escape sequences and characters that code page 437 lacks are
  // dropped, and so are answers to queries (see AwaitReplies).
  std::vector<KeyEvent> Decode(std::span<const TermInput> burst);

  // True when the burst ends inside an escape sequence that more input may complete (ESC [ 1 ;),
  // so it is worth waiting a moment for the rest before decoding.
  static bool EndsInsideSequence(std::span<const TermInput> burst);

  // Characters 0xA0-0xFF are Alt with the character of their low seven bits: the 8-bit form a
  // terminal with a meta key sends for Alt. Only where no typed character can lie above 127 (a
  // seven-bit locale); elsewhere such a character is a typed letter.
  void SetEightBitMeta(bool on) { eightBitMeta_ = on; }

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
  // True while answers are awaited and the burst ends inside one, so that it is worth waiting
  // for its end: an answer is never cut into keys.
  bool EndsInsideReply(std::span<const TermInput> burst) const;

 private:
  struct Named {
    NamedKey key;
    int modifiers;
  };
  // The steps of Decode. Each decodes what starts at burst[i], appends its key (if any) to out
  // and returns the index after what it took.
  size_t DecodeOne(std::span<const TermInput> burst, size_t i, std::vector<KeyEvent>& out);
  size_t DecodeEscape(std::span<const TermInput> burst, size_t i, std::vector<KeyEvent>& out);
  size_t DecodeSequence(std::span<const TermInput> burst, size_t i, std::vector<KeyEvent>& out);
  // An answer in a DCS string, ESC P ... ESC \; one that the burst cuts short is dropped.
  size_t TakeControlString(std::span<const TermInput> burst, size_t i);
  // Takes the setting a DCS answer reports (its text between ESC P and ESC \).
  void TakeSetting(std::u32string_view text);
  // The key a key code stands for, with extra modifier bits for a named key.
  std::optional<KeyEvent> KeyOfCode(int code, int extraModifiers) const;
  std::map<int, Named> keyCodes_;
  std::map<int, KeyEvent> directCodes_;
  bool eightBitMeta_ = false;
  bool awaiting_ = false;
  Replies replies_;
};

}  // namespace manual::platform
