// The caller's character sets. What a UTF-8 caller types gives the same keys
// however it comes, and the keys of a reading of the whole text that drops
// every broken or unknown character. What the door sends as UTF-8 is valid
// UTF-8 (as the C library's converter has it) and reads back as it was sent;
// as ASCII it is 7-bit, one byte for each.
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
    for (char c : read) {
      unsigned char key = 0;
      if (keys.Take(static_cast<unsigned char>(c), key)) out += static_cast<char>(key);
    }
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
// code showing it or nothing, a cut sequence dropped up to the byte that cut it.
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
      if (const char code = HighCodeShowing(typed.substr(at, length)); code != 0) keys += code;
    }
    at += run;
  }
  return keys;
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
  return 0;
}
