#pragma once

#include <map>
#include <string>
#include <string_view>

#include "tests/support/fake_clock.h"
#include "tests/support/fake_serial.h"
#include "tests/support/temp_dir.h"

namespace aph::test {

// A door run's world, fresh for each test: its own directory, empty session
// and framework state, a clean local screen and key buffer, the fake clock
// (21:07:09) and an open fake line. The caller starts remote, with ANSI and
// colour, the local display on, at node 1.
class DoorSessionTest : public TempDirTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Keys typed on the sysop's keyboard, one LocalKey a character.
  void TypeLocal(std::string_view text);
  void PressLocal(unsigned char scan, int shift = 0);

  // A DOOR.SYS of 52 lines for a remote caller on COM1 with 45 minutes,
  // logged on at 21:00; `lines` (numbered from 1) replace the defaults.
  static std::string DoorSysText(const std::map<int, std::string>& lines = {});
  // One line of a CR LF text, numbered from 1.
  static std::string LineOf(const std::string& text, int number);

  FakeClock clock_;
  FakeSerial serial_{true};
};

// Names a parameterised case by its `name` field.
struct CaseName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& tested) const {
    return tested.param.name;
  }
};

}  // namespace aph::test
