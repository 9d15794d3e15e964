#include "terminal/charset.h"

#include <algorithm>
#include <array>

#include "terminal/cp437.h"
#include "terminal/key_decoder.h"
#include "terminal/text_case.h"

namespace aph {
namespace {

constexpr unsigned char kEscape = 27;

// Codes 0-31 and 128-255 in plain ASCII, one character each, sixteen to a
// row: what each glyph looks most like.
constexpr std::string_view kAsciiLow =
    " oo*****#o#mfdd*"
    "><|!PS-|^v><L-^v";
static_assert(kAsciiLow.size() == 32);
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

// A code as ToCallerCharset sends it.
void AppendSent(std::string& out, unsigned char code, Charset charset) {
  if (code < 127 || (code == 127 && charset == Charset::Ascii)) {
    out += static_cast<char>(code);
  } else if (charset == Charset::Ascii) {
    out += kAsciiHigh[code - 128];
  } else {
    out += Cp437Glyph(code);
  }
}

// Appends the run of codes from `low` up to 126 at the front of `text`,
// which every set sends as they are, whole: how many bytes it took.
std::size_t AppendAsciiRun(std::string& out, std::string_view text, unsigned char low) {
  const auto sentAsIs = [low](char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= low && code < 127;
  };
  const auto run =
      static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), sentAsIs) - text.begin());
  out.append(text.substr(0, run));
  return run;
}

// The length of the ANSI sequence (ESC [ parameters final) at the front of
// `text`; 0 when none is there whole. Sent, ESC [ [ is one of three bytes:
// the byte that follows is a key's only in what a Linux console types.
std::size_t AnsiSequenceLength(std::string_view text) {
  if (text.size() < 3 || text[1] != '[') return 0;
  if (text[2] == '[') return 3;
  const EscapeMatch match = MatchEscape(text);
  return match.kind == EscapeMatch::Kind::kWhole ? match.length : 0;
}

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
  std::string out;
  AppendToCallerCharset(out, cp437, charset);
  return out;
}

void AppendToCallerCharset(std::string& out, std::string_view cp437, Charset charset) {
  if (charset == Charset::Cp437) {
    out.append(cp437);
    return;
  }
  out.reserve(out.size() + cp437.size());
  for (std::size_t at = 0; at < cp437.size(); ++at) {
    at += AppendAsciiRun(out, cp437.substr(at), 0);
    if (at < cp437.size()) AppendSent(out, static_cast<unsigned char>(cp437[at]), charset);
  }
}

std::string FileTextToCallerCharset(std::string_view cp437, Charset charset) {
  std::string out;
  AppendFileTextToCallerCharset(out, cp437, charset);
  return out;
}

void AppendFileTextToCallerCharset(std::string& out, std::string_view cp437, Charset charset) {
  if (charset == Charset::Cp437) {
    out.append(cp437);
    return;
  }
  out.reserve(out.size() + cp437.size());
  for (std::size_t at = 0; at < cp437.size(); ++at) {
    at += AppendAsciiRun(out, cp437.substr(at), 32);
    if (at == cp437.size()) break;
    const auto c = static_cast<unsigned char>(cp437[at]);
    if (c == kEscape) {
      if (const std::size_t length = AnsiSequenceLength(cp437.substr(at)); length != 0) {
        out += cp437.substr(at, length);
        at += length - 1;
        continue;
      }
    } else if (c >= 32 || c == 0 || IsConsoleControl(c)) {
      AppendSent(out, c, charset);
      continue;
    }
    // A glyph on the sysop's screen.
    if (charset == Charset::Ascii) {
      out += kAsciiLow[c];
    } else {
      out += Cp437Glyph(c);
    }
  }
}

std::string_view ScreenGlyph(unsigned char code, Charset charset) {
  static const std::array<char, 256> bytes = [] {
    std::array<char, 256> all{};
    for (std::size_t byte = 0; byte < all.size(); ++byte) all[byte] = static_cast<char>(byte);
    return all;
  }();
  if (charset == Charset::Utf8) return Cp437Glyph(code);
  if (code < 32) return kAsciiLow.substr(code, 1);
  if (code == 127) return "^";  // the house, its roof
  if (code > 127 && charset == Charset::Ascii) return kAsciiHigh.substr(code - 128, 1);
  return {&bytes[code], 1};
}

std::string_view Utf8Keys::Take(unsigned char byte) {
  if (!held_.empty() && !IsContinuation(byte)) held_.clear();
  if (held_.empty()) {
    if (byte < 128) {
      key_ = static_cast<char>(byte);
      return {&key_, 1};
    }
    length_ = Utf8SequenceLength(byte);
    if (length_ != 0) held_ += static_cast<char>(byte);
    return {};
  }
  held_ += static_cast<char>(byte);
  if (held_.size() < length_) return {};
  const int code = Cp437CodeOf(held_);
  const std::string_view standIn = code < 0 ? StandIn(held_) : std::string_view();
  held_.clear();
  // The glyphs of codes below 128 stand for controls (♪ is CR, ◘ BS, ⌂ DEL):
  // typed as characters they must not act as keys.
  if (code < 128) return standIn;
  key_ = static_cast<char>(code);
  return {&key_, 1};
}

}  // namespace aph
