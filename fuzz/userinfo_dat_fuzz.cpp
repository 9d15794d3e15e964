// USERINFO.DAT as a BBS may write it, beside a DOOR.SYS that is always the
// same: the DOOR.SYS is what goes back, so it is the round trip's file, read
// and written again over the same USERINFO.DAT, which must stay as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dropfile/session_info.h"
#include "dropfile/userinfo_dat.h"
#include "fuzz/fuzz_dir.h"
#include "fuzz/round_trip.h"
#include "tests/support/fake_clock.h"

namespace {

// The Wildcat! 3 DOOR.SYS of the test fixtures.
constexpr std::string_view kDoorSys =
    "COM1:\r\n14400\r\n8\r\n2\r\n38400\r\nY\r\nN\r\nY\r\nY\r\nJane Doe\r\nSpringfield, IL\r\n"
    "217-555-0142\r\n217-555-0199\r\nSWORDFISH\r\n50\r\n117\r\n03/09/24\r\n2700\r\n45\r\nGR\r\n"
    "24\r\nN\r\n0\r\n0\r\n03/15/25\r\n7\r\nZ\r\n12\r\n85\r\n0\r\n1024\r\n07/14/86\r\nC:\\WC30\\\r\n"
    "C:\\WC30\\WCWORK\\NODE2\\\r\nMark Hansen\r\nJaneD\r\n04:00\r\nY\r\nN\r\nY\r\n7\r\n0\r\n"
    "03/09/24\r\n14:22\r\n21:07\r\n100\r\n0\r\n1536\r\n40960\r\n\r\n3\r\n23\r\n";

// The round trip points the session at the DOOR.SYS; this file's reader
// starts from the USERINFO.DAT beside it, as the door does.
void ReadBesideDoorSys() {
  aph::Session().DropFilePath = "USERINFO.DAT";
  aph::ReadUserInfoDat();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static aph::test::FakeClock clock;
  static const aph::fuzz::TextDropFile format{
      "DOOR.SYS", ReadBesideDoorSys, aph::WriteUserInfoDat, 52, 52, {}};
  const std::string_view userInfo(reinterpret_cast<const char*>(data), size);
  aph::fuzz::FuzzDir();
  aph::fuzz::WriteWhole("USERINFO.DAT", userInfo);
  aph::fuzz::RoundTrip(format, kDoorSys);
  if (aph::fuzz::ReadWhole("USERINFO.DAT") != userInfo) {
    aph::fuzz::Finding("USERINFO.DAT was changed");
  }
  return 0;
}
