// Fuzzes the key decoder: arbitrary terminal input (escape sequences whole, cut short or
// malformed, mouse reports, answers, paste markers, bytes of any value) in each character set,
// after the decoder learned arbitrary key strings for the terminal's key capabilities.
//
// Input layout: byte 0 the settings: bits 0-1 the character set (UTF-8, seven-bit, the C
// locale's), bit 2 the 8-bit form of Alt, bit 3 answers to queries awaited, bits 4-6 the number
// of key strings to learn; each key string a capability (one byte, an index into the decoder's
// names) and its length (one byte, % 8) and bytes, put after an Escape; then the input, of which
// 0xFD and two bytes is a whole ESC [ 1 ; m X sequence, any other byte itself.
//
// Checked: decoding never fails and gives at most one key per input byte; every key is a pair the
// PC keyboard can report: an extended key (character 0) has a scan code from 1 to A6h, a printable
// ASCII character has the scan code of its key on the US layout, and a character above 126 comes
// without one (typed as on the keypad with Alt); a typed character beyond code page 437 comes as
// its stand-in without a scan code. A decoder taught the same way decodes the same
// input the same way. The input fed at once and taken once nothing more comes gives exactly the
// keys of decoding it; fed byte by byte at times taken from the bytes themselves, it gives valid
// keys, at most one per byte, and nothing waits once the waits are over. A broken check traps.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/key_decoder.h"

namespace {

using manual::platform::KeyDecoder;
using manual::platform::KeyEvent;

using manual::fuzzing::Input;

bool ValidKey(const KeyEvent& k) {
  // A typed character beyond code page 437: its stand-in, no scan code (so that it never acts as
  // the key of its stand-in), and a character beyond ASCII.
  if (k.character != 0) return k.ch != 0 && k.scan == 0 && k.character >= 0x80;
  if (k.ch == 0) return k.scan >= 1 && k.scan <= 0xA6;
  // A control character comes from its Ctrl key, or without a scan code from a character such
  // as the section sign whose code page 437 code lies below 32.
  if (k.ch < 32) return true;
  if (k.ch < 127)
    return k.scan != 0 && k.scan == manual::platform::ScanCodeOfChar(static_cast<char>(k.ch));
  return k.scan == 0;
}

constexpr int kLongAfter = 1000000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string> names = KeyDecoder::KeyCapabilities();
  Input in(data, size);
  const uint8_t head = in.Byte();
  KeyDecoder::Options options;
  const manual::platform::InputCharset charsets[] = {manual::platform::InputCharset::kUtf8,
                                                     manual::platform::InputCharset::kSevenBit,
                                                     manual::platform::InputCharset::kLocale};
  options.charset = charsets[(head & 3) % 3];
  options.eightBitMeta = (head & 4) != 0;
  const bool awaiting = (head & 8) != 0;
  const int learn = (head >> 4) & 7;
  std::vector<std::pair<std::string, std::string>> strings;
  for (int i = 0; i < learn; ++i) {
    const std::string& name = names[in.Byte() % names.size()];
    const size_t length = in.Byte() % 8;
    strings.emplace_back(name, "\x1b" + std::string(in.Bytes(length)));
  }
  std::string bytes;
  while (!in.empty() && bytes.size() < 4096) {
    const uint8_t b = in.Byte();
    if (b == 0xFD) {
      const uint8_t modifier = in.Byte(), final = in.Byte();
      bytes += std::string("\x1b[1;") + std::to_string(modifier % 10) + static_cast<char>(final);
    } else {
      bytes.push_back(static_cast<char>(b));
    }
  }

  auto make = [&] {
    KeyDecoder decoder(options);
    for (const auto& [name, string] : strings)
      CHECK(decoder.LearnKeyString(name, string) == (string.size() >= 2));
    if (awaiting) decoder.AwaitReplies();
    return decoder;
  };

  KeyDecoder decoder = make();
  const std::vector<KeyEvent> keys = decoder.Decode(bytes);
  CHECK(keys.size() <= bytes.size());
  for (const KeyEvent& k : keys) CHECK(ValidKey(k));
  KeyDecoder again = make();
  CHECK(again.Decode(bytes) == keys);

  KeyDecoder atOnce = make();
  atOnce.Feed(bytes);
  CHECK(atOnce.Take(kLongAfter) == keys);
  CHECK(atOnce.WaitLeft(0) == 0);

  KeyDecoder spread = make();
  std::vector<KeyEvent> spreadKeys;
  for (char c : bytes) {
    spread.Feed(std::string_view(&c, 1), static_cast<unsigned char>(c) & 63);
    for (const KeyEvent& k : spread.Take(0)) spreadKeys.push_back(k);
  }
  for (const KeyEvent& k : spread.Take(spread.WaitLeft(0))) spreadKeys.push_back(k);
  CHECK(spreadKeys.size() <= bytes.size());
  for (const KeyEvent& k : spreadKeys) CHECK(ValidKey(k));
  CHECK(spread.WaitLeft(0) == 0 && spread.Take(0).empty());
  return 0;
}
