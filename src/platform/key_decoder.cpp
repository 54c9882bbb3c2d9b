#include "platform/key_decoder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwchar>

namespace manual::platform {

namespace {

constexpr char kEsc = '\x1b';

bool IsParamByte(unsigned char b) {
  return b >= 0x30 && b <= 0x3F;
}
bool IsIntermediateByte(unsigned char b) {
  return b >= 0x20 && b <= 0x2F;
}
bool IsFinalByte(unsigned char b) {
  return b >= 0x40 && b <= 0x7E;
}
bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// Modifier bits from a sequence's modifier parameter (2 Shift, 3 Alt, 5 Ctrl, ...).
int ModifierBits(int parameter) {
  return parameter >= 2 ? (parameter - 1) & 7 : 0;
}

// The keys of the terminal's description, by terminfo capability.
struct Capability {
  std::string name;
  NamedKey key;
  int modifiers;
  std::optional<KeyEvent> fixed;
};

std::vector<Capability> MakeCapabilities() {
  std::vector<Capability> caps;
  const struct {
    const char *plain, *shifted;
    NamedKey key;
  } pairs[] = {{"kcuu1", "kri", NamedKey::kUp},     {"kcud1", "kind", NamedKey::kDown},
               {"kcub1", "kLFT", NamedKey::kLeft},  {"kcuf1", "kRIT", NamedKey::kRight},
               {"khome", "kHOM", NamedKey::kHome},  {"kend", "kEND", NamedKey::kEnd},
               {"kich1", "kIC", NamedKey::kInsert}, {"kdch1", "kDC", NamedKey::kDelete},
               {"kpp", "kPRV", NamedKey::kPageUp},  {"knp", "kNXT", NamedKey::kPageDown}};
  for (const auto& p : pairs) {
    caps.push_back({p.plain, p.key, 0, std::nullopt});
    caps.push_back({p.shifted, p.key, kShift, std::nullopt});
  }
  // The keypad's corners and centre, where the description names them.
  const std::pair<const char*, NamedKey> keypad[] = {
      {"ka1", NamedKey::kHome},    {"ka3", NamedKey::kPageUp}, {"kb2", NamedKey::kCenter},
      {"kbeg", NamedKey::kCenter}, {"kc1", NamedKey::kEnd},    {"kc3", NamedKey::kPageDown}};
  for (const auto& [name, key] : keypad) caps.push_back({name, key, 0, std::nullopt});
  // Function keys: terminfo numbers F13-F24 as Shift+F1-F12, F25-F36 Ctrl, F37-F48 Ctrl+Shift,
  // F49-F60 Alt, F61-F63 Alt+Shift.
  const int groupModifiers[] = {0, kShift, kCtrl, kCtrl | kShift, kAlt, kAlt | kShift};
  for (int number = 1; number <= 63; ++number) {
    caps.push_back({"kf" + std::to_string(number), FunctionKey((number - 1) % 12 + 1),
                    groupModifiers[(number - 1) / 12], std::nullopt});
  }
  caps.push_back({"kcbt", NamedKey::kUp, 0, key::kShiftTab});
  caps.push_back({"kent", NamedKey::kUp, 0, key::kEnter});
  // The modified cursor keys, which the description names with their modifier parameter.
  const std::pair<const char*, NamedKey> extended[] = {
      {"UP", NamedKey::kUp},      {"DN", NamedKey::kDown},      {"LFT", NamedKey::kLeft},
      {"RIT", NamedKey::kRight},  {"HOM", NamedKey::kHome},     {"END", NamedKey::kEnd},
      {"PRV", NamedKey::kPageUp}, {"NXT", NamedKey::kPageDown}, {"IC", NamedKey::kInsert},
      {"DC", NamedKey::kDelete}};
  for (const auto& [base, key] : extended) {
    for (int parameter = 2; parameter <= 8; ++parameter) {
      caps.push_back({std::string("k") + base + static_cast<char>('0' + parameter), key,
                      ModifierBits(parameter), std::nullopt});
    }
  }
  return caps;
}

const std::vector<Capability>& Capabilities() {
  static const std::vector<Capability> caps = MakeCapabilities();
  return caps;
}

// The keypad in application mode: ESC O and a letter. Its keys are those of the PC's keypad with
// NumLock off, whatever the terminal's description calls them; the operator keys type their
// characters.
struct KeypadCode {
  char final;
  std::optional<NamedKey> key;
  char typed;
};
constexpr KeypadCode kKeypad[] = {
    {'p', NamedKey::kInsert, 0},   {'q', NamedKey::kEnd, 0},    {'r', NamedKey::kDown, 0},
    {'s', NamedKey::kPageDown, 0}, {'t', NamedKey::kLeft, 0},   {'u', NamedKey::kCenter, 0},
    {'v', NamedKey::kRight, 0},    {'w', NamedKey::kHome, 0},   {'x', NamedKey::kUp, 0},
    {'y', NamedKey::kPageUp, 0},   {'n', NamedKey::kDelete, 0}, {'M', std::nullopt, '\r'},
    {'j', std::nullopt, '*'},      {'k', std::nullopt, '+'},    {'l', std::nullopt, ','},
    {'m', std::nullopt, '-'},      {'o', std::nullopt, '/'},    {'X', std::nullopt, '='},
};

const KeypadCode* KeypadCodeOf(char final) {
  for (const KeypadCode& k : kKeypad)
    if (k.final == final) return &k;
  return nullptr;
}

// The key a sequence's final character names: ESC [ A, ESC [ 1 ; 5 D, ESC O P ...
std::optional<NamedKey> KeyOfFinal(char final) {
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
    case 'G':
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

// The key of ESC [ n ~ (and of rxvt's ESC [ n ^ / $ / @).
std::optional<NamedKey> KeyOfNumber(int n) {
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

// rxvt's arrows with a lower-case final: ESC O a-d with Ctrl, ESC [ a-d with Shift.
std::optional<NamedKey> RxvtArrow(char final) {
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

// The numbers of a sequence's parameters ("1;5" -> {1, 5}); nothing for a private form ("<0;1").
std::optional<std::vector<int>> Numbers(std::string_view text) {
  std::vector<int> numbers{0};
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (numbers.back() < 10000) numbers.back() = numbers.back() * 10 + (c - '0');
    } else if (c == ';') {
      numbers.push_back(0);
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

// The length of one coordinate of a mouse report in the X10 form (one byte) or its UTF-8
// extension (one character); 0 when its bytes are not all there yet.
size_t MouseCoordinateLength(std::string_view s, size_t at) {
  const auto b = static_cast<unsigned char>(s[at]);
  size_t n = b >= 0xC2 && b <= 0xDF   ? 2
             : b >= 0xE0 && b <= 0xEF ? 3
             : b >= 0xF0 && b <= 0xF4 ? 4
                                      : 1;
  for (size_t k = 1; k < n; ++k) {
    if (at + k >= s.size()) return 0;
    if (!IsContinuation(static_cast<unsigned char>(s[at + k]))) return 1;
  }
  return n;
}

// The cursor style a DECRQSS answer reports (its text between ESC P and ESC \): a validity
// digit, "$r", then the setting as it would be sent ("4 q" for DECSCUSR 4). A request the
// terminal refuses comes back without a setting.
std::optional<int> CursorStyleOf(std::string_view text) {
  size_t marker = text.find("$r");
  if (marker == std::string_view::npos) return std::nullopt;
  std::string_view setting = text.substr(marker + 2);
  if (setting.size() < 2 || setting.substr(setting.size() - 2) != " q") return std::nullopt;
  setting.remove_suffix(2);
  int style = 0;
  for (char c : setting) {
    if (c < '0' || c > '9' || style > 1000) return std::nullopt;
    style = style * 10 + (c - '0');
  }
  return style;
}

}  // namespace

std::vector<std::string> KeyDecoder::KeyCapabilities() {
  std::vector<std::string> names;
  for (const Capability& cap : Capabilities()) names.push_back(cap.name);
  return names;
}

bool KeyDecoder::LearnKeyString(std::string_view name, std::string_view bytes) {
  for (const Capability& cap : Capabilities())
    if (cap.name == name) return Learn(cap.name, cap.key, cap.modifiers, cap.fixed, bytes);
  return false;
}

void KeyDecoder::LearnKeyStrings(const std::function<const char*(const char* name)>& stringOf) {
  for (const Capability& cap : Capabilities()) {
    const char* bytes = stringOf(cap.name.c_str());
    if (bytes != nullptr) Learn(cap.name, cap.key, cap.modifiers, cap.fixed, bytes);
  }
}

bool KeyDecoder::Learn(std::string_view name, NamedKey key, int modifiers,
                       const std::optional<KeyEvent>& fixed, std::string_view bytes) {
  if (bytes.size() < 2 || bytes[0] != kEsc) return false;
  std::erase_if(learned_, [&](const KeyString& k) { return k.bytes == bytes; });
  learned_.push_back({std::string(bytes), key, modifiers, fixed});
  if (name == "kcub1" || name == "kcuf1") {
    applicationArrows_ = true;
    for (const KeyString& k : learned_) {
      if (k.fixed || k.modifiers != 0) continue;
      if (k.key == NamedKey::kLeft && k.bytes != "\x1bOD") applicationArrows_ = false;
      if (k.key == NamedKey::kRight && k.bytes != "\x1bOC") applicationArrows_ = false;
    }
  }
  return true;
}

const KeyDecoder::KeyString* KeyDecoder::FindKeyString(std::string_view s, bool& prefix) const {
  const KeyString* found = nullptr;
  prefix = false;
  for (const KeyString& k : learned_) {
    if (s.starts_with(k.bytes)) {
      if (found == nullptr || k.bytes.size() > found->bytes.size()) found = &k;
    } else if (k.bytes.starts_with(s)) {
      prefix = true;
    }
  }
  return found;
}

KeyDecoder::Matched KeyDecoder::MatchStart(std::string_view bytes, bool whole) const {
  Item item = Match1(bytes, whole);
  return {item.match, item.length, item.key};
}

KeyDecoder::Item KeyDecoder::Match1(std::string_view s, bool whole) const {
  if (s[0] == kEsc) return MatchEscape(s, whole);
  return MatchChar(s, 0, whole);
}

KeyDecoder::Item KeyDecoder::MatchChar(std::string_view s, size_t at, bool whole) const {
  Item item;
  item.length = 1;
  const auto b = static_cast<unsigned char>(s[at]);
  char32_t ch = b;
  if (options_.eightBitMeta && b >= 0xA0) {
    item.match = Match::kComplete;
    item.key = AltKey(b & 0x7F);
    return item;
  }
  if (b >= 0x80) {
    switch (options_.charset) {
      case InputCharset::kSevenBit:
        return item;  // no match
      case InputCharset::kUtf8: {
        size_t n = 0;
        char32_t min = 0;
        if (b >= 0xC2 && b <= 0xDF) {
          n = 2, ch = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
          n = 3, ch = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
          n = 4, ch = b & 0x07, min = 0x10000;
        } else {
          return item;  // not a lead byte
        }
        for (size_t k = 1; k < n; ++k) {
          if (at + k >= s.size()) {
            if (whole)
              item.length = k;  // cut short: dropped
            else
              item.match = Match::kPartial;
            return item;
          }
          const auto c = static_cast<unsigned char>(s[at + k]);
          if (!IsContinuation(c)) {
            item.length = k;  // the bytes before it are dropped; it starts what follows
            return item;
          }
          ch = (ch << 6) | (c & 0x3F);
          // Overlong forms, surrogates and code points past U+10FFFF are told by the second byte.
          if (k == 1 && ((n == 3 && (ch << 6) < min) || (n == 4 && (ch << 12) < min) ||
                         (n == 3 && ch >= 0x360 && ch <= 0x37F) || (n == 4 && ch > 0x10F))) {
            return item;
          }
        }
        item.length = n;
        break;
      }
      case InputCharset::kLocale: {
        std::mbstate_t state{};
        wchar_t wc = 0;
        const size_t avail = s.size() - at;
        const size_t r = std::mbrtowc(&wc, s.data() + at, avail, &state);
        if (r == static_cast<size_t>(-2)) {
          if (whole)
            item.length = avail;
          else
            item.match = Match::kPartial;
          return item;
        }
        if (r == static_cast<size_t>(-1) || r == 0) return item;
        ch = static_cast<char32_t>(wc);
        item.length = r;
        break;
      }
    }
  }
  item.match = Match::kComplete;
  item.typed = true;
  item.value = static_cast<int>(ch);
  item.key = TypedKey(ch);
  return item;
}

KeyDecoder::Item KeyDecoder::MatchEscape(std::string_view s, bool whole) const {
  Item item;
  if (s.size() == 1) {
    if (whole) {
      item.match = Match::kComplete;
      item.length = 1;
      item.key = key::kEscape;
    } else {
      item.match = Match::kPartial;
    }
    return item;
  }
  const bool keypad = s[1] == 'O' && s.size() >= 3 && KeypadCodeOf(s[2]) != nullptr;
  bool prefix = false;
  if (!keypad) {
    if (const KeyString* k = FindKeyString(s, prefix)) {
      item.match = Match::kComplete;
      item.length = k->bytes.size();
      if (k->fixed) {
        item.key = k->fixed;
      } else {
        item.named = k->key;
        item.modifiers = k->modifiers;
        item.key = PcKeyFor(k->key, k->modifiers);
      }
      return item;
    }
  }
  switch (s[1]) {
    case '[':
      item = MatchCsi(s, whole);
      break;
    case 'O':
      item = MatchSs3(s, whole);
      break;
    case kEsc: {
      // Escape before a key's sequence is that key with Alt; before anything else it is the
      // Escape key.
      Item inner;
      if (s.size() < 3 || s[2] != kEsc) inner = MatchEscape(s.substr(1), whole);
      if (inner.match == Match::kPartial) return inner;
      item.match = Match::kComplete;
      if (inner.match == Match::kComplete && inner.named) {
        item.length = 1 + inner.length;
        item.named = inner.named;
        item.modifiers = inner.modifiers | kAlt;
        item.key = PcKeyFor(*item.named, item.modifiers);
      } else {
        item.length = 1;
        item.key = key::kEscape;
      }
      return item;
    }
    default:
      if (s[1] == 'P' && awaiting_) {
        item = MatchControlString(s, whole);
        break;
      }
      // Alt with a character; Escape on its own before one that has no Alt form.
      Item c = MatchChar(s, 1, whole);
      if (c.match == Match::kPartial) return c;
      item.match = Match::kComplete;
      std::optional<KeyEvent> alt = c.match == Match::kComplete && c.typed
                                        ? AltKey(static_cast<char32_t>(c.value))
                                        : std::nullopt;
      if (alt) {
        item.length = 1 + c.length;
        item.key = alt;
      } else {
        item.length = 1;
        item.key = key::kEscape;
      }
      return item;
  }
  // The start of a key string of the description that is not all there yet waits for the rest,
  // unless the fixed forms know what is there.
  if (prefix && !whole && !item.key && item.effect == Effect::kNone) {
    item = Item{};
    item.match = Match::kPartial;
  }
  return item;
}

KeyDecoder::Item KeyDecoder::MatchCsi(std::string_view s, bool whole) const {
  Item item;
  if (s.size() == 2) {
    // ESC [ and nothing more: Alt+[.
    if (whole) {
      item.match = Match::kComplete;
      item.length = 2;
      item.key = AltKey('[');
    } else {
      item.match = Match::kPartial;
    }
    return item;
  }
  if (s[2] == 'M') {
    // A mouse report: ESC [ M and three coordinates, bytes or UTF-8 characters.
    size_t at = 3;
    for (int n = 0; n < 3; ++n) {
      size_t len = at < s.size() ? MouseCoordinateLength(s, at) : 0;
      if (len == 0) {
        if (whole)
          item.length = s.size();
        else
          item.match = Match::kPartial;
        return item;
      }
      at += len;
    }
    item.match = Match::kComplete;
    item.length = at;
    return item;
  }
  if (s[2] == '[') {
    // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
    if (s.size() == 3) {
      if (whole)
        item.length = 3;
      else
        item.match = Match::kPartial;
      return item;
    }
    item.length = 3;
    if (s[3] >= 'A' && s[3] <= 'E') {
      item.match = Match::kComplete;
      item.length = 4;
      item.named = FunctionKey(1 + (s[3] - 'A'));
      item.key = PcKeyFor(*item.named, 0);
    }
    return item;
  }
  size_t i = 2;
  while (i < s.size() && (IsParamByte(static_cast<unsigned char>(s[i])) ||
                          IsIntermediateByte(static_cast<unsigned char>(s[i]))))
    ++i;
  if (i == s.size()) {
    if (whole)
      item.length = s.size();
    else
      item.match = Match::kPartial;
    return item;
  }
  if (!IsFinalByte(static_cast<unsigned char>(s[i]))) {
    item.length = i;  // broken off: dropped, and what broke it is read on its own
    return item;
  }
  const std::string_view params = s.substr(2, i - 2);
  const char final = s[i];
  item.length = i + 1;
  if (!params.empty() && params[0] >= '<' && params[0] <= '?') {
    // A private form: the device attributes answer; SGR mouse reports (ESC [ < b;x;y M or m) and
    // other answers are swallowed.
    item.match = Match::kComplete;
    if (params[0] == '?' && final == 'c') item.effect = Effect::kDeviceAttributes;
    return item;
  }
  if (final == 'M' || ((final == 'I' || final == 'O') && params.empty())) {
    // urxvt's mouse report (ESC [ b;x;y M); focus in and out.
    item.match = Match::kComplete;
    return item;
  }
  if (final == '~' && (params == "200" || params == "201")) {
    item.match = Match::kComplete;
    item.effect = params == "200" ? Effect::kPasteStart : Effect::kPasteEnd;
    return item;
  }
  if (params.empty() && applicationArrows_ && (final == 'C' || final == 'D')) {
    // With the arrows in application mode, the normal form is Ctrl with the arrow.
    item.match = Match::kComplete;
    item.named = final == 'C' ? NamedKey::kRight : NamedKey::kLeft;
    item.modifiers = kCtrl;
    item.key = PcKeyFor(*item.named, kCtrl);
    return item;
  }
  if (params.empty()) {
    if (auto arrow = RxvtArrow(final)) {
      item.match = Match::kComplete;
      item.named = arrow;
      item.modifiers = kShift;
      item.key = PcKeyFor(*arrow, kShift);
      return item;
    }
    if (final == 'Z') {
      item.match = Match::kComplete;
      item.key = key::kShiftTab;
      return item;
    }
  }
  auto numbers = Numbers(params);
  if (!numbers) return item;
  const int first = (*numbers)[0];
  int modifiers = numbers->size() >= 2 ? ModifierBits((*numbers)[1]) : 0;
  std::optional<NamedKey> named;
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    // rxvt marks Ctrl, Shift and both by the final character instead of a parameter.
    if (final == '^') modifiers |= kCtrl;
    if (final == '$') modifiers |= kShift;
    if (final == '@') modifiers |= kCtrl | kShift;
    named = KeyOfNumber(first);
  } else {
    named = KeyOfFinal(final);
  }
  if (named) {
    item.match = Match::kComplete;
    item.named = named;
    item.modifiers = modifiers;
    item.key = PcKeyFor(*named, modifiers);
  }
  return item;
}

KeyDecoder::Item KeyDecoder::MatchSs3(std::string_view s, bool whole) const {
  Item item;
  size_t i = 2;
  while (i < s.size() && IsParamByte(static_cast<unsigned char>(s[i]))) ++i;
  if (i == s.size()) {
    if (whole) {
      item.length = s.size();
      if (s.size() == 2) {
        // ESC O and nothing more: Alt+O.
        item.match = Match::kComplete;
        item.key = AltKey('O');
      }
    } else {
      item.match = Match::kPartial;
    }
    return item;
  }
  if (!IsFinalByte(static_cast<unsigned char>(s[i]))) {
    item.length = i;
    return item;
  }
  const std::string_view params = s.substr(2, i - 2);
  const char final = s[i];
  item.length = i + 1;
  if (params.empty()) {
    if (const KeypadCode* k = KeypadCodeOf(final)) {
      item.match = Match::kComplete;
      if (k->key) {
        item.named = k->key;
        item.key = PcKeyFor(*k->key, 0);
      } else {
        item.key = TypedKey(static_cast<unsigned char>(k->typed));
      }
      return item;
    }
    if (auto arrow = RxvtArrow(final)) {
      item.match = Match::kComplete;
      item.named = arrow;
      item.modifiers = kCtrl;
      item.key = PcKeyFor(*arrow, kCtrl);
      return item;
    }
  }
  auto numbers = Numbers(params);
  if (!numbers) return item;
  // Old xterms put the modifier first (ESC O 5 D), newer ones second (ESC O 1 ; 5 P).
  int modifiers = numbers->size() >= 2 ? ModifierBits((*numbers)[1]) : ModifierBits((*numbers)[0]);
  if (auto named = KeyOfFinal(final)) {
    item.match = Match::kComplete;
    item.named = named;
    item.modifiers = modifiers;
    item.key = PcKeyFor(*named, modifiers);
  }
  return item;
}

KeyDecoder::Item KeyDecoder::MatchControlString(std::string_view s, bool whole) const {
  Item item;
  for (size_t j = 2; j < s.size(); ++j) {
    if (s[j] != kEsc) continue;
    if (j + 1 == s.size()) break;  // the ESC of its end came alone
    item.length = j;
    if (s[j + 1] == '\\') {
      item.match = Match::kComplete;
      item.length = j + 2;
      if (auto style = CursorStyleOf(s.substr(2, j - 2))) {
        item.effect = Effect::kCursorStyle;
        item.value = *style;
      }
    }
    return item;  // or broken off by another sequence: dropped up to it
  }
  if (whole)
    item.length = s.size();
  else
    item.match = Match::kPartial;
  return item;
}

void KeyDecoder::Apply(const Item& item) {
  switch (item.effect) {
    case Effect::kNone:
      break;
    case Effect::kCursorStyle:
      replies_.cursorStyle = item.value;
      break;
    case Effect::kDeviceAttributes:
      // An answer, and the last one awaited.
      if (awaiting_) replies_.deviceAttributes = true;
      awaiting_ = false;
      break;
    case Effect::kPasteStart:
      pasting_ = true;
      break;
    case Effect::kPasteEnd:
      pasting_ = false;
      break;
  }
  if (!item.key) return;
  if (pasting_ && (!item.typed || item.value < 0x20 || item.value == 0x7F)) return;
  keys_.push_back(*item.key);
}

void KeyDecoder::Drain(bool whole) {
  const std::string_view input = pending_;
  size_t at = 0;
  while (at < input.size()) {
    const std::string_view rest = input.substr(at);
    Item item = Match1(rest, whole || rest.size() >= kMaxPending);
    if (item.match == Match::kPartial) break;
    Apply(item);
    at += std::max<size_t>(item.length, 1);
  }
  pending_.erase(0, at);
}

int KeyDecoder::Wait() const {
  if (pending_.empty() || pending_.size() >= kMaxPending) return 0;
  if (awaiting_ && (pending_.starts_with("\x1bP") || pending_.starts_with("\x1b[?")))
    return options_.waits.reply;
  if (pending_.find_first_not_of(kEsc) == std::string::npos) return options_.waits.escape;
  return options_.waits.sequence;
}

int KeyDecoder::WaitLeft(int quietMs) const {
  return std::max(0, Wait() - std::max(0, quietMs));
}

void KeyDecoder::Feed(std::string_view bytes, int elapsedMs) {
  if (!pending_.empty() && elapsedMs > 0 && WaitLeft(elapsedMs) == 0) Drain(true);
  // A paste whose end marker went missing ends at a pause.
  if (pasting_ && elapsedMs >= options_.waits.reply) pasting_ = false;
  pending_.append(bytes);
  Drain(false);
}

std::vector<KeyEvent> KeyDecoder::Take(int quietMs) {
  if (!pending_.empty() && WaitLeft(quietMs) == 0) Drain(true);
  std::vector<KeyEvent> keys;
  keys.swap(keys_);
  return keys;
}

std::vector<KeyEvent> KeyDecoder::Decode(std::string_view bytes) {
  pending_.append(bytes);
  Drain(true);
  std::vector<KeyEvent> keys;
  keys.swap(keys_);
  return keys;
}

std::optional<int> EscapeDelayFrom(const char* value) {
  // As the terminal library reads it: a number in C notation (decimal, 0x hexadecimal, 0
  // octal), nothing after it.
  if (value == nullptr) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  long ms = std::strtol(value, &end, 0);
  if (end == value || *end != '\0' || errno == ERANGE || ms < 0 || ms > INT_MAX)
    return std::nullopt;
  return static_cast<int>(ms);
}

}  // namespace manual::platform
