// Code page 437 text shown as UTF-8 and read back through the glyph lookup:
// valid UTF-8, and every byte back but NUL, which the PC shows as a blank.
// Any bytes looked up as a glyph name a code that shows exactly them, or none.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_dir.h"
#include "terminal/cp437.h"

namespace {

using aph::fuzz::Finding;

bool IsContinuation(unsigned char c) { return (c & 0xc0) == 0x80; }

// The length of the well-formed UTF-8 character at the front of `text`
// (no overlong form, no surrogate, nothing past U+10FFFF); 0 when there is none.
std::size_t ValidCharacter(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t code = 0;
  if ((lead & 0xe0) == 0xc0) {
    length = 2;
    code = lead & 0x1f;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3;
    code = lead & 0x0f;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!IsContinuation(c)) return 0;
    code = code << 6 | (c & 0x3f);
  }
  constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string utf8 = aph::Cp437ToUtf8(text);
  std::string back;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t length = ValidCharacter(std::string_view(utf8).substr(at));
    if (length == 0) Finding("the UTF-8 is not valid");
    if (length == 1) {
      back += utf8[at];
    } else {
      if (aph::Utf8SequenceLength(static_cast<unsigned char>(utf8[at])) != length) {
        Finding("a glyph's lead byte tells another length");
      }
      const int code = aph::Cp437CodeOf(std::string_view(utf8).substr(at, length));
      if (code < 0) Finding("a glyph no code has");
      back += static_cast<char>(code);
    }
    at += length;
  }
  std::string expected(text);
  for (char& c : expected) {
    if (c == '\0') c = ' ';
  }
  if (back != expected) Finding("the text does not come back");

  if (const int code = aph::Cp437CodeOf(text);
      code >= 0 && aph::Cp437Glyph(static_cast<unsigned char>(code)) != text) {
    Finding("a code whose glyph is not what was looked up");
  }
  return 0;
}
