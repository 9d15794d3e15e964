// What a host terminal sends for keys: the same keys whether the bytes come
// whole, one by one or in pieces, each a well-formed PC key, and nothing held
// once the holder stops waiting; in a UTF-8 locale, where meta forms are Alt,
// and outside one, whose reading has every key but Alt keys of the other.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_dir.h"
#include "terminal/key_decoder.h"

namespace {

using aph::LocalKey;
using aph::fuzz::Finding;

std::deque<LocalKey> Decoded(const aph::fuzz::Reads& reads, bool utf8Meta) {
  aph::KeyDecoder decoder(utf8Meta);
  std::deque<LocalKey> keys;
  for (std::string_view read : reads) decoder.Feed(read, keys);
  decoder.Flush(keys);
  if (decoder.Holding()) Finding("something held after a flush");
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<LocalKey> plain[2];
  for (const bool utf8Meta : {false, true}) {
    const std::deque<LocalKey> keys = aph::fuzz::SameHoweverDelivered(
        bytes, data[0], [&](const aph::fuzz::Reads& reads) { return Decoded(reads, utf8Meta); },
        "the keys depend on how the bytes come");
    for (const LocalKey& key : keys) {
      if (key.code == 0 && key.scan == 0) Finding("a key of NUL and no scan code");
      if (key.shift != 0 && key.shift != aph::kShiftAlt) Finding("a shift state no key has");
      if (key.shift == 0) plain[utf8Meta].push_back(key);
    }
  }
  // A UTF-8 locale takes some characters for Alt keys and gives no others.
  auto outside = plain[0].begin();
  for (const LocalKey& key : plain[1]) {
    outside = std::find(outside, plain[0].end(), key);
    if (outside == plain[0].end()) Finding("a UTF-8 locale gives a key no other reading has");
    ++outside;
  }
  return 0;
}
