#include "terminal/charset.h"

#include "terminal/cp437.h"
#include "terminal/text_case.h"

namespace aph {
namespace {

// Codes 128-255 in plain ASCII, one character each, sixteen to a row.
constexpr std::string_view kAsciiHigh =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--//!<>"
    "###|++++++|+++++"
    "++++-++++++++-++"
    "+++++++++++#####"
    "asGpSsutFOOd?fen"
    "=+><||/~o**vn2# ";
static_assert(kAsciiHigh.size() == 128);

}  // namespace

std::optional<Charset> CharsetNamed(std::string_view name) {
  const std::string lower = LowerCase(name);
  if (lower == "cp437") return Charset::Cp437;
  if (lower == "utf-8" || lower == "utf8") return Charset::Utf8;
  if (lower == "ascii") return Charset::Ascii;
  return std::nullopt;
}

std::string_view CharsetName(Charset charset) {
  switch (charset) {
    case Charset::Utf8:
      return "UTF-8";
    case Charset::Ascii:
      return "7-bit ASCII";
    case Charset::Cp437:
      break;
  }
  return "code page 437";
}

std::string ToCallerCharset(std::string_view cp437, Charset charset) {
  if (charset == Charset::Cp437) return std::string(cp437);
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    const auto c = static_cast<unsigned char>(ch);
    if (charset == Charset::Ascii) {
      out += c < 128 ? ch : kAsciiHigh[c - 128];
    } else if (c < 127) {
      out += ch;
    } else {
      out += Cp437Glyph(c);
    }
  }
  return out;
}

bool Utf8Keys::Take(unsigned char byte, unsigned char& key) {
  if (!held_.empty() && !IsContinuation(byte)) held_.clear();
  if (held_.empty()) {
    if (byte < 128) {
      key = byte;
      return true;
    }
    length_ = Utf8SequenceLength(byte);
    if (length_ != 0) held_ += static_cast<char>(byte);
    return false;
  }
  held_ += static_cast<char>(byte);
  if (held_.size() < length_) return false;
  const int code = Cp437CodeOf(held_);
  held_.clear();
  // The glyphs of codes below 128 stand for controls (♪ is CR, ◘ BS, ⌂ DEL):
  // typed as characters they must not act as keys.
  if (code < 128) return false;
  key = static_cast<unsigned char>(code);
  return true;
}

}  // namespace aph
