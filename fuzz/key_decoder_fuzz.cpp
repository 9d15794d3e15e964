// What a host terminal sends for keys: the same keys whether the bytes come
// whole, one by one or in pieces, each a well-formed PC key, and nothing held
// once the holder stops waiting.
#include <cstdint>
#include <deque>
#include <string_view>

#include "fuzz/fuzz_dir.h"
#include "terminal/key_decoder.h"

namespace {

using aph::LocalKey;
using aph::fuzz::Finding;

std::deque<LocalKey> Decoded(const aph::fuzz::Reads& reads) {
  aph::KeyDecoder decoder;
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
  const auto deliveries = aph::fuzz::Deliveries(bytes, data[0]);
  const std::deque<LocalKey> keys = Decoded(deliveries.front());
  for (const aph::fuzz::Reads& reads : deliveries) {
    if (Decoded(reads) != keys) Finding("the keys depend on how the bytes come");
  }
  for (const LocalKey& key : keys) {
    if (key.code == 0 && key.scan == 0) Finding("a key of NUL and no scan code");
    if (key.shift != 0 && key.shift != aph::kShiftAlt) Finding("a shift state no key has");
  }
  return 0;
}
