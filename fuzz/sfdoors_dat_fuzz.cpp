// SFDOORS.DAT as a BBS may write it: read, written back, read again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dropfile/sfdoors_dat.h"
#include "fuzz/round_trip.h"
#include "tests/support/fake_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static aph::test::FakeClock clock;
  static const aph::fuzz::TextDropFile format{
      "SFDOORS.DAT", aph::ReadSfDoorsDat, aph::WriteSfDoorsDat, 32, 32, {}};
  aph::fuzz::RoundTrip(format, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
