// CHAIN.TXT as a BBS may write it: read, written back, read again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dropfile/chain_txt.h"
#include "fuzz/round_trip.h"
#include "tests/support/fake_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A 21-line file gets its logon time from the clock: one that stands still
  // gives the second read the same.
  static aph::test::FakeClock clock;
  static const aph::fuzz::TextDropFile format{
      "CHAIN.TXT", aph::ReadChainTxt, aph::WriteChainTxt, 30, 30, {}};
  aph::fuzz::RoundTrip(format, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
