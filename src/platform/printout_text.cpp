#include "platform/printout_text.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace manual::platform {

namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kLf = 10;
constexpr uint8_t kFf = 12;
constexpr uint8_t kCr = 13;
constexpr int kTabStop = 8;

}  // namespace

void PrintoutText::Add(std::string_view bytes, std::string& out) {
  for (char byte : bytes) {
    const auto b = static_cast<uint8_t>(byte);
    if (encoding_ == TextEncoding::kUtf8 && (b >= 0x80 || !sequence_.empty())) {
      sequence_.push_back(byte);
      Drain(false, out);
      continue;
    }
    AddByte(b, out);
  }
}

void PrintoutText::Drain(bool all, std::string& out) {
  size_t at = 0;
  while (at < sequence_.size()) {
    const auto b = static_cast<uint8_t>(sequence_[at]);
    if (b < 0x80) {
      AddByte(b, out);
      ++at;
      continue;
    }
    char32_t ch = 0;
    const std::string_view rest = std::string_view(sequence_).substr(at);
    const int n = DecodeUtf8(rest, ch);
    if (n < 0 && !all) break;  // the rest of the sequence is still to come
    if (n <= 0) {
      // Not UTF-8: the byte as the code page shows it.
      Put(glyphs_[b], 1, out);
      ++at;
      continue;
    }
    AddCharacter(ch, rest.substr(0, static_cast<size_t>(n)), out);
    at += static_cast<size_t>(n);
  }
  sequence_.erase(0, at);
}

void PrintoutText::AddCharacter(char32_t ch, std::string_view text, std::string& out) {
  // A byte-order mark that starts a line prints nothing, as the screen does not show the one that
  // starts the manual.
  if (ch == 0xFEFF && column_ == 0) return;
  if (IsHiddenCharacter(ch)) {
    Put(glyphs_[kHiddenStandIn], 1, out);
    return;
  }
  const int width = CharacterWidth(ch);
  if (!Holds(ch, text)) {
    // The printer's set lacks it: the stand-in the screen falls back to, for each of its columns.
    const std::string& standIn = glyphs_[StandInFor(ch)];
    if (width == 0) return;
    Put(width == 2 ? standIn + standIn : standIn, width, out);
    return;
  }
  if (width == 0 && column_ == 0) {
    // A mark with nothing before it on the line goes on a space of its own.
    Put(" " + std::string(text), 1, out);
    return;
  }
  Put(text, width, out);
}

bool PrintoutText::Holds(char32_t ch, std::string_view text) {
  if (!limited_) return true;
  auto found = held_.find(ch);
  if (found != held_.end()) return found->second;
  bool holds = false;
  std::string name;
  for (char c : charset_)
    name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  iconv_t convert = iconv_open(name.c_str(), "UTF-8");
  if (convert != reinterpret_cast<iconv_t>(-1)) {
    std::string in(text);
    char converted[16];
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = converted;
    size_t outLeft = sizeof(converted);
    holds = iconv(convert, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
            inLeft == 0;
    iconv_close(convert);
  }
  held_.emplace(ch, holds);
  return holds;
}

void PrintoutText::Put(std::string_view text, int width, std::string& out) {
  Flush(out);
  if (heldCr_) {
    out.push_back('\r');
    heldCr_ = false;
  }
  // A character is printed whole or not at all.
  const bool fits = column_ + width <= kColumns && (width > 0 || column_ <= kColumns);
  column_ += width;
  if (!fits) return;
  out.append(static_cast<size_t>(pad_), ' ');
  pad_ = 0;
  out += text;
}

void PrintoutText::AddByte(uint8_t b, std::string& out) {
  if (b == kCr) {
    if (heldBreak_) Flush(out);
    heldCr_ = true;
    pad_ = 0;
    column_ = 0;
    return;
  }
  if (b == kLf) {
    if (heldBreak_) Flush(out);
    heldCr_ = false;  // CR LF: one line end
    heldBreak_ = true;
    breakColumn_ = column_;
    return;
  }
  if (b == kFf) {
    // The paper goes on to the next sheet; the head stays in its column.
    Flush(out);
    heldCr_ = false;  // the line starts anew on the next sheet anyway
    out.push_back('\f');
    pad_ = std::min(column_, kColumns);
    return;
  }
  if (b == kTab) {
    const int width = kTabStop - column_ % kTabStop;
    for (int i = 0; i < width; ++i) Put(" ", 1, out);
    return;
  }
  Put(glyphs_[b], 1, out);
}

void PrintoutText::EndSheet(std::string& out) {
  if (heldBreak_) {
    heldBreak_ = false;
    pad_ = std::min(breakColumn_, kColumns);
  } else {
    heldCr_ = false;  // the form feed starts the line anew anyway
    pad_ = std::min(column_, kColumns);
  }
  out.push_back('\f');
}

void PrintoutText::Finish(std::string& out) {
  Drain(true, out);
  if (heldBreak_) out.push_back('\n');
  if (heldCr_) out.push_back('\r');
  Reset();
}

void PrintoutText::Reset() {
  sequence_.clear();
  column_ = 0;
  heldCr_ = false;
  heldBreak_ = false;
  breakColumn_ = 0;
  pad_ = 0;
}

void PrintoutText::Flush(std::string& out) {
  if (!heldBreak_) return;
  heldBreak_ = false;
  out.push_back('\n');
  // The line printer's paper moved up; the head stayed in its column.
  pad_ = std::min(breakColumn_, kColumns);
}

PrintoutText::Glyphs PrintoutText::Utf8Glyphs() {
  Glyphs glyphs;
  for (int code = 0; code < 256; ++code)
    AppendUtf8(Cp437ToUnicode(static_cast<uint8_t>(code)), glyphs[code]);
  return glyphs;
}

PrintoutText::Glyphs PrintoutText::GlyphsFor(const std::string& encoding) {
  Glyphs glyphs = Utf8Glyphs();
  std::string name;
  for (char c : encoding)
    name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  iconv_t convert = iconv_open(name.c_str(), "UTF-8");
  for (int code = 0; code < 256; ++code) {
    bool holds = false;
    if (convert != reinterpret_cast<iconv_t>(-1)) {
      std::string in = glyphs[code];
      char out[16];
      char* inPtr = in.data();
      size_t inLeft = in.size();
      char* outPtr = out;
      size_t outLeft = sizeof(out);
      iconv(convert, nullptr, nullptr, nullptr, nullptr);
      holds = iconv(convert, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
              inLeft == 0;
    }
    // Codes below 32 stand for their glyphs, which no printer's set holds as such.
    if (!holds || code < 32 || code == 127)
      glyphs[code] = std::string(1, Cp437ToPlainAscii(static_cast<uint8_t>(code)));
  }
  if (convert != reinterpret_cast<iconv_t>(-1)) iconv_close(convert);
  return glyphs;
}

}  // namespace manual::platform
