// DORINFOx.DEF as a BBS may write it: read, written back, read again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dropfile/dorinfo_def.h"
#include "fuzz/round_trip.h"
#include "tests/support/fake_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static aph::test::FakeClock clock;
  // 12 lines and the 13th when it holds anything; the trimmed BBS name, the
  // COM0 of a local session and the sign positions are written the same the
  // second time, so no line is rebuilt.
  static const aph::fuzz::TextDropFile format{
      "DORINFO1.DEF", aph::ReadDorInfoDef, aph::WriteDorInfoDef, 12, 13, {}};
  aph::fuzz::RoundTrip(format, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
