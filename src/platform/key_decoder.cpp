#include "platform/key_decoder.h"

#include <optional>

#include "platform/cp437.h"

namespace manual::platform {

namespace {

// Scan codes of a named key: plain (and with Shift), with Ctrl, with Alt.
struct NamedScans {
  uint8_t plain, shift, ctrl, alt;
};

constexpr NamedScans kNamedScans[] = {
    {scan::kUp, scan::kUp, 141, 152},
    {scan::kDown, scan::kDown, 145, 160},
    {scan::kLeft, scan::kLeft, scan::kCtrlLeft, 155},
    {scan::kRight, scan::kRight, scan::kCtrlRight, 157},
    {scan::kHome, scan::kHome, 119, 151},
    {scan::kEnd, scan::kEnd, 117, 159},
    {scan::kPageUp, scan::kPageUp, 132, 153},
    {scan::kPageDown, scan::kPageDown, 118, 161},
    {scan::kInsert, scan::kInsert, 146, 162},
    {scan::kDelete, scan::kDelete, 147, 163},
    {76, 76, 143, 76},  // keypad centre (5 without NumLock)
    {scan::kF1, 84, 94, 104},
    {60, 85, 95, 105},  // F2
    {scan::kF3, 86, 96, 106},
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
};

using key::kBackspace;
using key::kEnter;
using key::kEscape;
using key::kShiftTab;
using key::kTab;

// The key press of a typed character: control characters, ASCII, code page 437 characters.
std::optional<KeyEvent> CharKey(char32_t c) {
  switch (c) {
    case 0:
      return KeyEvent{0, 3};  // Ctrl+2 / Ctrl+Space
    case 8:
    case 127:
      return kBackspace;
    case 9:
      return kTab;
    case 10:
      return KeyEvent{10, 36};  // Ctrl+J
    case 13:
      return kEnter;
    case 27:
      return kEscape;
    case 28:
      return KeyEvent{28, 43};  // Ctrl+Backslash
    case 29:
      return KeyEvent{29, 27};  // Ctrl+]
    case 30:
      return KeyEvent{30, 7};  // Ctrl+6
    case 31:
      return KeyEvent{31, 12};  // Ctrl+-
    default:
      break;
  }
  if (c < 27)
    return KeyEvent{static_cast<uint8_t>(c), ScanCodeOfChar(static_cast<char>('a' + c - 1))};
  if (c < 127) return KeyEvent{static_cast<uint8_t>(c), ScanCodeOfChar(static_cast<char>(c))};
  // Characters beyond ASCII arrive as if typed on the numeric keypad with Alt: no scan code.
  if (c < 0x80) return std::nullopt;
  if (auto code = UnicodeToCp437(c)) return KeyEvent{*code, 0};
  return std::nullopt;
}

// The key press of a character typed with Alt (Escape, then the character).
std::optional<KeyEvent> AltCharKey(char32_t c) {
  if (c >= '1' && c <= '9') return KeyEvent{0, static_cast<uint8_t>(120 + (c - '1'))};
  if (c == '0') return KeyEvent{0, 129};
  if (c == '-') return KeyEvent{0, 130};
  if (c == '=') return KeyEvent{0, 131};
  if (c == ' ') return KeyEvent{32, 57};
  if (c > ' ' && c < 127) {
    uint8_t scan = ScanCodeOfChar(static_cast<char>(c));
    if (scan != 0) return KeyEvent{0, scan};
    return std::nullopt;
  }
  if (c == 127 || c == 8) return KeyEvent{0, scan::kBackspace};
  if (c == 13) return KeyEvent{0, scan::kEnter};
  if (c == 9) return KeyEvent{0, 165};
  return std::nullopt;
}

bool IsChar(const TermInput& in, char32_t c) {
  return !in.isKeyCode && in.value == static_cast<int32_t>(c);
}
bool IsParamByte(const TermInput& in) {
  return !in.isKeyCode && in.value >= 0x30 && in.value <= 0x3F;
}
bool IsIntermediateByte(const TermInput& in) {
  return !in.isKeyCode && in.value >= 0x20 && in.value <= 0x2F;
}
bool IsFinalByte(const TermInput& in) {
  return !in.isKeyCode && in.value >= 0x40 && in.value <= 0x7E;
}

// Modifier bits from a sequence's modifier parameter (2 Shift, 3 Alt, 5 Ctrl, ...).
int ModifierBits(int parameter) {
  return parameter >= 2 ? (parameter - 1) & 7 : 0;
}

std::optional<NamedKey> CursorFinal(char32_t final) {
  switch (final) {
    case 'A':
      return NamedKey::kUp;
    case 'B':
      return NamedKey::kDown;
    case 'C':
      return NamedKey::kRight;
    case 'D':
      return NamedKey::kLeft;
    case 'H':
      return NamedKey::kHome;
    case 'F':
      return NamedKey::kEnd;
    case 'E':
      return NamedKey::kCenter;
    case 'P':
      return NamedKey::kF1;
    case 'Q':
      return NamedKey::kF2;
    case 'R':
      return NamedKey::kF3;
    case 'S':
      return NamedKey::kF4;
    default:
      return std::nullopt;
  }
}

// The key of "CSI n ~".
std::optional<NamedKey> TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return NamedKey::kHome;
    case 2:
      return NamedKey::kInsert;
    case 3:
      return NamedKey::kDelete;
    case 4:
    case 8:
      return NamedKey::kEnd;
    case 5:
      return NamedKey::kPageUp;
    case 6:
      return NamedKey::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKey(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKey(n - 11);
    case 23:
    case 24:
      return FunctionKey(n - 12);
    default:
      return std::nullopt;
  }
}

// The numeric parameters of a sequence ("1;5" -> {1, 5}); nullopt for a private form ("<0;1M").
std::optional<std::vector<int>> Parameters(std::u32string_view text) {
  std::vector<int> params{0};
  for (char32_t c : text) {
    if (c >= '0' && c <= '9') {
      if (params.back() < 10000) params.back() = params.back() * 10 + static_cast<int>(c - '0');
    } else if (c == ';') {
      params.push_back(0);
    } else {
      return std::nullopt;
    }
  }
  return params;
}

// Keys sent by the keypad in application mode: ESC O followed by these.
std::optional<KeyEvent> KeypadKey(char32_t final) {
  if (final == 'M') return kEnter;
  if (final >= 'p' && final <= 'y') return CharKey(U'0' + (final - 'p'));
  switch (final) {
    case 'j':
      return CharKey('*');
    case 'k':
      return CharKey('+');
    case 'l':
      return CharKey(',');
    case 'm':
      return CharKey('-');
    case 'n':
      return CharKey('.');
    case 'o':
      return CharKey('/');
    case 'X':
      return CharKey('=');
    default:
      return std::nullopt;
  }
}

std::optional<NamedKey> RxvtArrow(char32_t final) {
  switch (final) {
    case 'a':
      return NamedKey::kUp;
    case 'b':
      return NamedKey::kDown;
    case 'c':
      return NamedKey::kRight;
    case 'd':
      return NamedKey::kLeft;
    default:
      return std::nullopt;
  }
}

struct Sequence {
  size_t end;                 // index after the last item taken
  bool complete;              // a final byte was found
  std::u32string parameters;  // parameter and intermediate bytes
  char32_t final = 0;
};

// Reads the body of an escape sequence that starts at burst[start] (after ESC [ or ESC O).
Sequence ReadSequence(std::span<const TermInput> burst, size_t start) {
  Sequence s{start, false, {}, 0};
  size_t i = start;
  while (i < burst.size() && (IsParamByte(burst[i]) || IsIntermediateByte(burst[i]))) {
    s.parameters.push_back(static_cast<char32_t>(burst[i].value));
    ++i;
  }
  s.end = i;
  if (i < burst.size() && IsFinalByte(burst[i])) {
    s.final = static_cast<char32_t>(burst[i].value);
    s.complete = true;
    s.end = i + 1;
  }
  return s;
}

// The key of a whole escape sequence (ESC [ or ESC O, with ss3, then `s`), if it is one.
std::optional<KeyEvent> KeyOfSequence(const Sequence& s, bool ss3) {
  if (s.parameters.empty()) {
    // rxvt: ESC O a-d are the arrows with Ctrl, ESC [ a-d with Shift.
    if (auto arrow = RxvtArrow(s.final)) return PcKeyFor(*arrow, ss3 ? kCtrl : kShift);
    if (auto k = ss3 ? KeypadKey(s.final) : std::nullopt) return k;
  }
  auto params = Parameters(s.parameters);
  if (!params) return std::nullopt;
  int first = (*params)[0];
  int modifiers = params->size() >= 2 ? ModifierBits((*params)[1]) : 0;
  if (ss3 && params->size() == 1 && first >= 2) modifiers = ModifierBits(first);  // ESC O 5 D
  if (s.final == '~' || s.final == '^' || s.final == '$' || s.final == '@') {
    // rxvt marks Ctrl, Shift and both by the final character instead of a parameter.
    if (s.final == '^') modifiers |= kCtrl;
    if (s.final == '$') modifiers |= kShift;
    if (s.final == '@') modifiers |= kCtrl | kShift;
    if (auto key = TildeKey(first)) return PcKeyFor(*key, modifiers);
    return std::nullopt;
  }
  if (s.final == 'Z' && !ss3) return kShiftTab;
  if (auto key = CursorFinal(s.final)) return PcKeyFor(*key, modifiers);
  return std::nullopt;
}

// The device attributes (DA1) answer: ESC [ ? ... c.
bool IsDeviceAttributes(const Sequence& s, bool ss3) {
  return !ss3 && s.final == 'c' && !s.parameters.empty() && s.parameters[0] == '?';
}

void Emit(std::vector<KeyEvent>& out, std::optional<KeyEvent> key) {
  if (key) out.push_back(*key);
}

// The Linux console's F1-F5: ESC [ [ A to ESC [ [ E, at burst[i]. Gives the index after it.
size_t DecodeConsoleFunctionKey(std::span<const TermInput> burst, size_t i,
                                std::vector<KeyEvent>& out) {
  if (i + 3 == burst.size() || burst[i + 3].isKeyCode) return i + 3;
  char32_t f = static_cast<char32_t>(burst[i + 3].value);
  if (f >= 'A' && f <= 'E') out.push_back(PcKeyFor(FunctionKey(1 + (f - 'A')), 0));
  return i + 4;
}

}  // namespace

NamedKey FunctionKey(int n) {
  return static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + n - 1);
}

KeyEvent PcKeyFor(NamedKey key, int modifiers) {
  const NamedScans& s = kNamedScans[static_cast<int>(key)];
  uint8_t scan = s.plain;
  if (modifiers & kCtrl)
    scan = s.ctrl;
  else if (modifiers & kAlt)
    scan = s.alt;
  else if (modifiers & kShift)
    scan = s.shift;
  return KeyEvent{0, scan};
}

uint8_t ScanCodeOfChar(char c) {
  static constexpr const char* kRows[] = {
      "1234567890-=",  // scan 2-13
      "qwertyuiop[]",  // 16-27
      "asdfghjkl;'`",  // 30-41
      "\\zxcvbnm,./",  // 43-53
  };
  static constexpr const char* kShiftedRows[] = {
      "!@#$%^&*()_+",
      "QWERTYUIOP{}",
      "ASDFGHJKL:\"~",
      "|ZXCVBNM<>?",
  };
  static constexpr uint8_t kFirstScan[] = {2, 16, 30, 43};
  if (c == ' ') return 57;
  for (int row = 0; row < 4; ++row) {
    for (int i = 0; kRows[row][i] != '\0'; ++i) {
      if (kRows[row][i] == c || kShiftedRows[row][i] == c)
        return static_cast<uint8_t>(kFirstScan[row] + i);
    }
  }
  return 0;
}

void KeyDecoder::LearnKeyCode(int code, NamedKey key, int modifiers) {
  keyCodes_[code] = {key, modifiers};
  directCodes_.erase(code);
}

void KeyDecoder::LearnKeyCode(int code, FixedKey key) {
  constexpr KeyEvent kFixed[] = {kShiftTab, kEnter, kBackspace};
  directCodes_[code] = kFixed[static_cast<int>(key)];
  keyCodes_.erase(code);
}

namespace {
struct ExtendedBase {
  const char* name;
  NamedKey key;
};
constexpr ExtendedBase kExtendedBases[] = {
    {"UP", NamedKey::kUp},      {"DN", NamedKey::kDown},      {"LFT", NamedKey::kLeft},
    {"RIT", NamedKey::kRight},  {"HOM", NamedKey::kHome},     {"END", NamedKey::kEnd},
    {"PRV", NamedKey::kPageUp}, {"NXT", NamedKey::kPageDown}, {"IC", NamedKey::kInsert},
    {"DC", NamedKey::kDelete},
};
}  // namespace

std::vector<std::string> KeyDecoder::ExtendedKeyNames() {
  std::vector<std::string> names;
  for (const ExtendedBase& base : kExtendedBases) {
    for (int parameter = 2; parameter <= 8; ++parameter)
      names.push_back(
          std::string("k").append(base.name).append(1, static_cast<char>('0' + parameter)));
  }
  return names;
}

bool KeyDecoder::LearnExtendedKey(std::string_view name, int code) {
  if (name.size() < 3 || name.front() != 'k') return false;
  char digit = name.back();
  if (digit < '2' || digit > '8') return false;
  std::string_view base = name.substr(1, name.size() - 2);
  for (const ExtendedBase& b : kExtendedBases) {
    if (base == b.name) {
      LearnKeyCode(code, b.key, ModifierBits(digit - '0'));
      return true;
    }
  }
  return false;
}

void KeyDecoder::TakeSetting(std::u32string_view text) {
  // DECRPSS: a validity digit, "$r", then the setting as it would be sent: "4 q" for DECSCUSR 4.
  // A request the terminal refuses comes back without a setting.
  size_t marker = text.find(U"$r");
  if (marker == std::u32string_view::npos) return;
  std::u32string_view setting = text.substr(marker + 2);
  if (setting.size() < 2 || setting.substr(setting.size() - 2) != U" q") return;
  setting.remove_suffix(2);
  int style = 0;
  for (char32_t c : setting) {
    if (c < '0' || c > '9' || style > 1000) return;
    style = style * 10 + static_cast<int>(c - '0');
  }
  replies_.cursorStyle = style;
}

std::optional<KeyEvent> KeyDecoder::KeyOfCode(int code, int extraModifiers) const {
  if (auto it = keyCodes_.find(code); it != keyCodes_.end())
    return PcKeyFor(it->second.key, it->second.modifiers | extraModifiers);
  if (auto it = directCodes_.find(code); it != directCodes_.end()) return it->second;
  return std::nullopt;
}

std::vector<KeyEvent> KeyDecoder::Decode(std::span<const TermInput> burst) {
  std::vector<KeyEvent> out;
  size_t i = 0;
  while (i < burst.size()) i = DecodeOne(burst, i, out);
  return out;
}

size_t KeyDecoder::DecodeOne(std::span<const TermInput> burst, size_t i,
                             std::vector<KeyEvent>& out) {
  const TermInput& in = burst[i];
  if (in.isKeyCode) {
    Emit(out, KeyOfCode(in.value, 0));
  } else if (in.value == 27) {
    return DecodeEscape(burst, i, out);
  } else if (eightBitMeta_ && in.value >= 0xA0 && in.value <= 0xFF) {
    Emit(out, AltCharKey(static_cast<char32_t>(in.value & 0x7F)));
  } else {
    Emit(out, CharKey(static_cast<char32_t>(in.value)));
  }
  return i + 1;
}

// Escape: alone, the start of a sequence or an answer, or the Alt prefix of what follows.
size_t KeyDecoder::DecodeEscape(std::span<const TermInput> burst, size_t i,
                                std::vector<KeyEvent>& out) {
  if (i + 1 == burst.size()) {
    out.push_back(kEscape);
    return i + 1;
  }
  const TermInput& next = burst[i + 1];
  if (next.isKeyCode) {
    Emit(out, KeyOfCode(next.value, kAlt));
    return i + 2;
  }
  if (next.value == 27) {
    out.push_back(kEscape);
    return i + 1;
  }
  if (awaiting_ && IsChar(next, 'P')) return TakeControlString(burst, i);
  if (IsChar(next, '[') && i + 2 < burst.size() && IsChar(burst[i + 2], '['))
    return DecodeConsoleFunctionKey(burst, i, out);
  if (IsChar(next, '[') || IsChar(next, 'O')) return DecodeSequence(burst, i, out);
  // Alt with a character; Escape on its own before one that has no Alt form.
  if (auto k = AltCharKey(static_cast<char32_t>(next.value))) {
    out.push_back(*k);
    return i + 2;
  }
  out.push_back(kEscape);
  return i + 1;
}

size_t KeyDecoder::DecodeSequence(std::span<const TermInput> burst, size_t i,
                                  std::vector<KeyEvent>& out) {
  const TermInput& intro = burst[i + 1];
  const bool ss3 = IsChar(intro, 'O');
  Sequence s = ReadSequence(burst, i + 2);
  if (!s.complete) {
    // ESC [ or ESC O and nothing more: Alt with that character. A sequence cut short further on
    // is dropped.
    if (s.end == i + 2 && s.end == burst.size())
      Emit(out, AltCharKey(static_cast<char32_t>(intro.value)));
    return s.end;
  }
  if (IsDeviceAttributes(s, ss3)) {
    // An answer, and the last one awaited.
    if (awaiting_) replies_.deviceAttributes = true;
    awaiting_ = false;
    return s.end;
  }
  Emit(out, KeyOfSequence(s, ss3));
  return s.end;
}

size_t KeyDecoder::TakeControlString(std::span<const TermInput> burst, size_t i) {
  std::u32string text;
  size_t j = i + 2;
  while (j < burst.size() && !burst[j].isKeyCode && !IsChar(burst[j], 27)) {
    text.push_back(static_cast<char32_t>(burst[j].value));
    ++j;
  }
  if (j + 1 < burst.size() && IsChar(burst[j], 27) && IsChar(burst[j + 1], '\\')) {
    TakeSetting(text);
    return j + 2;
  }
  return j;
}

bool KeyDecoder::EndsInsideReply(std::span<const TermInput> burst) const {
  if (!awaiting_) return false;
  bool inString = false;             // inside a DCS string
  size_t attributes = burst.size();  // where an unfinished ESC [ ? starts
  for (size_t i = 0; i < burst.size(); ++i) {
    if (!IsChar(burst[i], 27)) continue;
    bool followed = i + 1 < burst.size();
    if (inString) {
      if (!followed) return true;  // the ESC of its ESC \ came alone
      if (IsChar(burst[i + 1], '\\')) inString = false;
      ++i;
      continue;
    }
    attributes = burst.size();
    if (followed && IsChar(burst[i + 1], 'P')) {
      inString = true;
      ++i;
    } else if (i + 2 < burst.size() && IsChar(burst[i + 1], '[') && IsChar(burst[i + 2], '?')) {
      attributes = i;
    }
  }
  if (inString) return true;
  if (attributes == burst.size()) return false;
  for (size_t i = attributes + 3; i < burst.size(); ++i)
    if (!IsParamByte(burst[i]) && !IsIntermediateByte(burst[i])) return false;
  return true;
}

bool KeyDecoder::EndsInsideSequence(std::span<const TermInput> burst) {
  size_t esc = burst.size();
  for (size_t i = burst.size(); i-- > 0;) {
    if (IsChar(burst[i], 27)) {
      esc = i;
      break;
    }
  }
  if (esc + 1 >= burst.size()) return false;  // no Escape, or a lone one at the end
  const TermInput& intro = burst[esc + 1];
  if (!IsChar(intro, '[') && !IsChar(intro, 'O')) return false;
  size_t i = esc + 2;
  if (IsChar(intro, '[') && i < burst.size() && IsChar(burst[i], '['))
    return i + 1 == burst.size();  // ESC [ [ waits for its letter
  while (i < burst.size() && (IsParamByte(burst[i]) || IsIntermediateByte(burst[i]))) ++i;
  return i == burst.size();
}

}  // namespace manual::platform
