// The caller's character sets. What a UTF-8 caller types gives the same keys
// however it comes, and the keys of a reading of the whole text that drops
// every broken or unknown character and puts in every stand-in. What the door
// sends as UTF-8 is valid UTF-8 (as the C library's converter has it) and
// reads back as it was sent; as ASCII it is 7-bit, one byte for each. A
// file's text goes the same ways, its controls the sysop's screen shows as
// glyphs shown so: no control byte reaches the caller but the console's own,
// NUL and the ESC of an ANSI sequence.
#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_dir.h"
#include "terminal/charset.h"
#include "terminal/cp437.h"

namespace {

using namespace aph;

std::string Keys(const fuzz::Reads& reads) {
  Utf8Keys keys;
  std::string out;
  for (std::string_view read : reads) {
    for (char c : read) out += keys.Take(static_cast<unsigned char>(c));
  }
  return out;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The code above 127 whose glyph is `character`, by a search of the glyphs;
// 0 when none is.
char HighCodeShowing(std::string_view character) {
  for (int code = 128; code < 256; ++code) {
    if (Cp437Glyph(static_cast<unsigned char>(code)) == character) return static_cast<char>(code);
  }
  return 0;
}

// The keys of `typed` read whole: ASCII as it is, a complete sequence as the
// code showing it, its stand-in or nothing, a cut sequence dropped up to the
// byte that cut it.
std::string WholeReading(std::string_view typed) {
  std::string keys;
  for (std::size_t at = 0; at < typed.size();) {
    const auto lead = static_cast<unsigned char>(typed[at]);
    if (lead < 128) {
      keys += typed[at++];
      continue;
    }
    const std::size_t length = Utf8SequenceLength(lead);
    std::size_t run = 1;
    while (run < length && at + run < typed.size() && IsContinuation(typed[at + run])) ++run;
    if (length != 0 && run == length) {
      const std::string_view character = typed.substr(at, length);
      if (const char code = HighCodeShowing(character); code != 0) {
        keys += code;
      } else if (Cp437CodeOf(character) < 0) {
        keys += StandIn(character);
      }
    }
    at += run;
  }
  return keys;
}

bool IsParameter(char c) { return c >= 0x20 && c <= 0x3f; }
bool IsFinal(char c) { return c >= 0x40 && c <= 0x7e; }

// How long the ANSI sequence is that starts at `at`: ESC [ parameters and a
// final byte; 0 for none.
std::size_t AnsiSequenceAt(std::string_view text, std::size_t at) {
  if (text.substr(at, 2) != "\x1b[") return 0;
  std::size_t end = at + 2;
  while (end < text.size() && IsParameter(text[end])) ++end;
  return end < text.size() && IsFinal(text[end]) ? end + 1 - at : 0;
}

bool IsLineControl(unsigned char c) { return c == 7 || c == 8 || c == 9 || c == 10 || c == 13; }

// What a file's text sent as UTF-8 reads back as: every byte but DEL and the
// controls shown as glyphs, whose glyphs are no keys.
std::string FileTextReadBack(std::string_view text) {
  std::string kept;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (const std::size_t length = AnsiSequenceAt(text, at); length != 0) {
      kept += text.substr(at, length);
      at += length - 1;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == 127 || (c != 0 && c < 32 && !IsLineControl(c))) continue;
    kept += text[at];
  }
  return kept;
}

bool ValidUtf8(const std::string& text) {
  static const iconv_t converter = iconv_open("UTF-32LE", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) fuzz::Finding("no UTF-8 converter");
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  std::string in = text;
  std::vector<char> out(4 * text.size() + 4);
  char* from = in.data();
  std::size_t fromLeft = in.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  return iconv(converter, &from, &fromLeft, &to, &toLeft) != static_cast<std::size_t>(-1) &&
         fromLeft == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string expectedKeys = WholeReading(bytes);
  for (const fuzz::Reads& reads : fuzz::Deliveries(bytes, static_cast<unsigned>(size))) {
    if (Keys(reads) != expectedKeys) fuzz::Finding("typed UTF-8 gives other keys");
  }

  const std::string utf8 = ToCallerCharset(bytes, Charset::Utf8);
  if (!ValidUtf8(utf8)) fuzz::Finding("the UTF-8 sent is not valid UTF-8");
  // Controls go out as themselves and read back so; DEL goes out as its glyph,
  // which is no key.
  std::string expected(bytes);
  std::erase(expected, '\x7f');
  if (Keys({utf8}) != expected) fuzz::Finding("the UTF-8 sent does not read back as the bytes");

  const std::string ascii = ToCallerCharset(bytes, Charset::Ascii);
  if (ascii.size() != bytes.size()) fuzz::Finding("ASCII changes the length");
  for (std::size_t at = 0; at < ascii.size(); ++at) {
    const auto sent = static_cast<unsigned char>(ascii[at]);
    if (sent >= 128) fuzz::Finding("ASCII sends a byte above 127");
    if (static_cast<unsigned char>(bytes[at]) < 128 && ascii[at] != bytes[at]) {
      fuzz::Finding("ASCII changes a 7-bit byte");
    }
  }

  if (FileTextToCallerCharset(bytes, Charset::Cp437) != bytes) fuzz::Finding("cp437 file text");
  const std::string fileUtf8 = FileTextToCallerCharset(bytes, Charset::Utf8);
  if (!ValidUtf8(fileUtf8)) fuzz::Finding("the UTF-8 file text is not valid UTF-8");
  const std::string readBack = FileTextReadBack(bytes);
  if (Keys({fileUtf8}) != readBack) fuzz::Finding("the UTF-8 file text reads back otherwise");
  const std::string fileAscii = FileTextToCallerCharset(bytes, Charset::Ascii);
  if (fileAscii.size() != bytes.size()) fuzz::Finding("ASCII file text changes the length");
  std::string controls;
  for (char c : fileAscii) {
    if (static_cast<unsigned char>(c) >= 128) fuzz::Finding("ASCII file text above 127");
    if (static_cast<unsigned char>(c) < 32) controls += c;
  }
  std::string expectedControls;
  for (char c : readBack) {
    if (static_cast<unsigned char>(c) < 32) expectedControls += c;
  }
  if (controls != expectedControls) fuzz::Finding("a control the sysop's screen shows was sent");
  return 0;
}
