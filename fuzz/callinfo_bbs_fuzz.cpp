// CALLINFO.BBS as a BBS may write it: read, written back, read again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dropfile/callinfo_bbs.h"
#include "fuzz/round_trip.h"
#include "tests/support/fake_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static aph::test::FakeClock clock;
  // Always 36 lines; the speed code, the carried number on line 16 and the
  // node come back as they were first written, so no line is rebuilt.
  static const aph::fuzz::TextDropFile format{
      "CALLINFO.BBS", aph::ReadCallInfoBbs, aph::WriteCallInfoBbs, 36, 36, {}};
  aph::fuzz::RoundTrip(format, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
