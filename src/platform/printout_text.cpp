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
    uint8_t b = static_cast<uint8_t>(byte);
    if (b == kCr) {
      if (heldBreak_) Flush(out);
      heldCr_ = true;
      pad_ = 0;
      column_ = 0;
      continue;
    }
    if (b == kLf) {
      if (heldBreak_) Flush(out);
      heldCr_ = false;  // CR LF: one line end
      heldBreak_ = true;
      breakColumn_ = column_;
      continue;
    }
    if (b == kFf) {
      // The paper goes on to the next sheet; the head stays in its column.
      Flush(out);
      heldCr_ = false;  // the line starts anew on the next sheet anyway
      out.push_back('\f');
      pad_ = std::min(column_, kColumns);
      continue;
    }
    Flush(out);
    if (heldCr_) {
      out.push_back('\r');
      heldCr_ = false;
    }
    int width = b == kTab ? kTabStop - column_ % kTabStop : 1;
    for (int i = 0; i < width; ++i, ++column_) {
      if (column_ >= kColumns) continue;
      out.append(static_cast<size_t>(pad_), ' ');
      pad_ = 0;
      if (b == kTab)
        out.push_back(' ');
      else
        out += glyphs_[b];
    }
  }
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
  if (heldBreak_) out.push_back('\n');
  if (heldCr_) out.push_back('\r');
  Reset();
}

void PrintoutText::Reset() {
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
