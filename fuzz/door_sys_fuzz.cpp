// DOOR.SYS as a BBS may write it: read, written back, read again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dropfile/door_sys.h"
#include "fuzz/round_trip.h"
#include "tests/support/fake_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static aph::test::FakeClock clock;
  // The date of the last call is rebuilt by position on every read, so it
  // need not come back the same from an odd shape.
  static const aph::fuzz::TextDropFile format{
      "DOOR.SYS", aph::ReadDoorSys, aph::WriteDoorSys, 52, 52, {17}};
  aph::fuzz::RoundTrip(format, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
