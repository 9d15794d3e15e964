// The caller's bytes as the door's line input takes them: the same keys
// whether the bytes come whole, one by one or in pieces with pauses shorter
// than the give-up between them; against a reading of the whole input where
// every terminal key sequence is dropped whole; nothing held after quiet.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/caller_keys.h"
#include "fuzz/fuzz_dir.h"
#include "tests/support/fake_clock.h"

namespace {

using aph::fuzz::Finding;

constexpr char kEsc = 27;

bool IsParameter(char c) { return c >= 0x20 && c <= 0x3f; }
bool IsFinal(char c) { return c >= 0x40 && c <= 0x7e; }

// The keys in `bytes`: ESC [ [ and one byte, ESC [ parameters final and
// ESC O final are dropped; a byte that cuts a sequence off drops what came
// before it and is read again; an unfinished sequence at the end is held.
// NUL is no key, as nothing arriving is none.
std::string Reference(std::string_view bytes) {
  std::string keys;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes[at] != kEsc) {
      if (bytes[at] != '\0') keys += bytes[at] == 127 ? '\b' : bytes[at];
      ++at;
      continue;
    }
    const std::string_view rest = bytes.substr(at);
    if (rest.size() < 2) break;
    if (rest[1] == '[') {
      if (rest.size() < 3) break;
      if (rest[2] == '[') {
        if (rest.size() < 4) break;
        at += 4;
        continue;
      }
      std::size_t end = 2;
      while (end < rest.size() && IsParameter(rest[end])) ++end;
      if (end == rest.size()) break;
      at += IsFinal(rest[end]) ? end + 1 : end;
    } else if (rest[1] == 'O') {
      if (rest.size() < 3) break;
      at += IsFinal(rest[2]) ? 3 : 2;
    } else {
      ++at;
    }
  }
  return keys;
}

std::string Taken(const aph::fuzz::Reads& reads, aph::test::FakeClock& clock, unsigned pause) {
  aph::CallerKeys caller;
  std::string keys;
  for (std::string_view read : reads) {
    for (char c : read) {
      if (const unsigned char key = caller.Take(static_cast<unsigned char>(c)); key != 0) {
        keys += static_cast<char>(key);
      }
    }
    pause = pause * 1103515245u + 12345u;
    clock.Advance(((pause >> 16) % 5) * 0.1);
    caller.Quiet();
  }
  clock.Advance(0.5);
  caller.Quiet();
  if (!std::isinf(caller.SecondsToGiveUp())) Finding("something held after half a second of quiet");
  if (caller.Take('x') != 'x') Finding("a key after quiet is not taken");
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  aph::test::FakeClock clock;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string expected = Reference(bytes);
  for (const aph::fuzz::Reads& reads : aph::fuzz::Deliveries(bytes, data[0])) {
    const std::string keys = Taken(reads, clock, data[0]);
    if (keys.find(kEsc) != std::string::npos) Finding("an ESC reaches the line");
    if (keys != expected) Finding("the keys are not the bytes outside the sequences");
  }
  return 0;
}
