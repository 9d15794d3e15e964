// The caller's character sets: what the door sends, converted, reads back
// as it was; what a UTF-8 caller types gives the same keys however it comes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_dir.h"
#include "platform/charset.h"
#include "platform/cp437.h"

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

// Valid UTF-8: each lead has its continuation bytes, nothing else stands.
bool ValidUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead < 128 ? 1 : Utf8SequenceLength(lead);
    if (length == 0 || at + length > text.size()) return false;
    for (size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xc0) != 0x80) return false;
    }
    at += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<fuzz::Reads> deliveries = fuzz::Deliveries(bytes, size);
  const std::string whole = Keys(deliveries.front());
  for (const fuzz::Reads& reads : deliveries) {
    if (Keys(reads) != whole) fuzz::Finding("typed UTF-8 gives other keys in pieces");
  }

  const std::string utf8 = ToCallerCharset(bytes, Charset::Utf8);
  if (!ValidUtf8(utf8)) fuzz::Finding("the UTF-8 sent is not valid UTF-8");
  // Read back, every code but the controls and DEL is the one sent.
  std::string expected;
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) != 127) expected += c;
  }
  std::string back = Keys({utf8});
  std::erase(back, '\x7f');
  if (back != expected) fuzz::Finding("the UTF-8 sent does not read back as the bytes");

  const std::string ascii = ToCallerCharset(bytes, Charset::Ascii);
  if (ascii.size() != bytes.size()) fuzz::Finding("ASCII changes the length");
  for (char c : ascii) {
    if (static_cast<unsigned char>(c) >= 128) fuzz::Finding("ASCII sends a byte above 127");
  }
  return 0;
}
