// Fuzzes the key decoder: arbitrary bursts of terminal input (characters of any value, key codes,
// escape sequences whole, cut short or malformed), after the decoder learned key codes as the
// terminal's input layer teaches them (256 on: every named key with every mix of modifiers, then
// the fixed keys) and arbitrary key codes for the modified cursor keys.
//
// Input layout: byte 0 the number of key codes to learn (value % 8), with bit 3 the 8-bit form of
// Alt switched on and bit 4 answers to queries awaited; each key code 3 bytes: a name (one of
// the decoder's names, or a made-up one) and a 16-bit code; then the burst, one item per byte:
// 0xFF and two bytes is a key code (256 to 1279), 0xFE and four bytes a character of any 32-bit
// value, 0xFD a whole ESC [ 1 ; m X sequence from the next two bytes, any other byte the character
// of that value.
//
// Checked: decoding never fails and gives at most one key per input item; every key is a pair the
// PC keyboard can report: an extended key (character 0) has a scan code from 1 to A6h, a printable
// ASCII character has the scan code of its key on the US layout, and a character above 126 comes
// without one (typed as on the keypad with Alt); decoding the same burst again gives the same keys.
// Answers to queries never turn into keys, so awaiting them gives no more keys than not. Through
// the key parser, the burst arriving all at once gives exactly the keys of decoding it; arriving
// item by item at times taken from the items themselves, it gives valid keys, at most one per
// item. A broken check traps.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/key_decoder.h"
#include "platform/key_parser.h"

namespace {

using manual::platform::KeyDecoder;
using manual::platform::KeyEvent;
using manual::platform::TermInput;

using manual::fuzzing::Input;

// Teaches the decoder key codes from 256 on, as an input layer would: every named key with each
// mix of modifier bits, then the keys that stay as they are.
void LearnKeyCodes(KeyDecoder& decoder) {
  namespace platform = manual::platform;
  int code = 256;
  for (int key = 0; key <= static_cast<int>(platform::NamedKey::kF12); ++key)
    for (int modifiers = 0; modifiers < 8; ++modifiers)
      decoder.LearnKeyCode(code++, static_cast<platform::NamedKey>(key), modifiers);
  using platform::FixedKey;
  for (FixedKey key : {FixedKey::kShiftTab, FixedKey::kEnter, FixedKey::kBackspace})
    decoder.LearnKeyCode(code++, key);
}

bool ValidKey(const KeyEvent& k) {
  if (k.ch == 0) return k.scan >= 1 && k.scan <= 0xA6;
  // A control character comes from its Ctrl key, or without a scan code from a character such
  // as the section sign whose code page 437 code lies below 32.
  if (k.ch < 32) return true;
  if (k.ch < 127)
    return k.scan != 0 && k.scan == manual::platform::ScanCodeOfChar(static_cast<char>(k.ch));
  return k.scan == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string> names = KeyDecoder::ExtendedKeyNames();
  static const std::string kMadeUp[] = {"", "k", "kUP", "kUP1", "kUP9", "kXYZ5", "UP5", "kup5"};
  Input in(data, size);
  KeyDecoder decoder;
  // Two parsers, taught as the decoder is: one gets the burst at once, one item by item.
  manual::platform::KeyParser atOnce;
  manual::platform::KeyParser spread;
  const uint8_t head = in.Byte();
  const int learn = head % 8;
  const bool awaiting = (head & 16) != 0;
  for (KeyDecoder* d : {&decoder, &atOnce.decoder(), &spread.decoder()}) {
    LearnKeyCodes(*d);
    d->SetEightBitMeta((head & 8) != 0);
  }
  for (int i = 0; i < learn; ++i) {
    const uint8_t which = in.Byte();
    const int code = 256 + ((in.Byte() << 8) | in.Byte()) % 1024;
    const bool real = which < 200;
    const std::string& name =
        real ? names[which % names.size()] : kMadeUp[which % (sizeof kMadeUp / sizeof kMadeUp[0])];
    const bool known = std::find(names.begin(), names.end(), name) != names.end();
    CHECK(decoder.LearnExtendedKey(name, code) == known);
    atOnce.decoder().LearnExtendedKey(name, code);
    spread.decoder().LearnExtendedKey(name, code);
  }

  std::vector<TermInput> burst;
  while (!in.empty() && burst.size() < 4096) {
    const uint8_t b = in.Byte();
    if (b == 0xFF) {
      burst.push_back(TermInput::Key(256 + ((in.Byte() << 8) | in.Byte()) % 1024));
    } else if (b == 0xFE) {
      uint32_t value = 0;
      for (int i = 0; i < 4; ++i) value = (value << 8) | in.Byte();
      burst.push_back(TermInput{false, static_cast<int32_t>(value)});
    } else if (b == 0xFD) {
      const uint8_t modifier = in.Byte(), final = in.Byte();
      for (char c :
           std::string("\x1b[1;") + std::to_string(modifier % 10) + static_cast<char>(final))
        burst.push_back(TermInput::Char(static_cast<unsigned char>(c)));
    } else {
      burst.push_back(TermInput::Char(b));
    }
  }

  const std::vector<KeyEvent> keys = decoder.Decode(burst);
  CHECK(keys.size() <= burst.size());
  for (const KeyEvent& k : keys) CHECK(ValidKey(k));
  CHECK(decoder.Decode(burst) == keys);
  for (const TermInput& item : burst) {
    atOnce.Add(item, 0);
    spread.Add(item, item.value & 63);
  }
  CHECK(atOnce.Take(atOnce.WaitLeft(0)) == keys);
  const std::vector<KeyEvent> spreadKeys = spread.Take(spread.WaitLeft(0));
  CHECK(spreadKeys.size() <= burst.size());
  for (const KeyEvent& k : spreadKeys) CHECK(ValidKey(k));
  CHECK(spread.WaitLeft(0) == 0 && spread.Take(0).empty());
  if (awaiting) {
    // The same input while answers are awaited: whatever is taken for an answer gives no key.
    decoder.AwaitReplies();
    (void)decoder.EndsInsideReply(burst);
    const std::vector<KeyEvent> withAnswers = decoder.Decode(burst);
    CHECK(withAnswers.size() <= keys.size());
    for (const KeyEvent& k : withAnswers) CHECK(ValidKey(k));
  }
  (void)KeyDecoder::EndsInsideSequence(burst);
  return 0;
}
