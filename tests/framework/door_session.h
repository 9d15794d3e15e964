#pragma once

#include <map>
#include <string>
#include <string_view>

#include "dropfile/session_info.h"
#include "framework/check_point.h"
#include "framework/framework_state.h"
#include "framework/start_up.h"
#include "terminal/local_keyboard.h"
#include "terminal/local_screen.h"
#include "tests/support/door_caller.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_serial.h"
#include "tests/support/temp_dir.h"

namespace aph::test {

// Header only: it stands on the framework, which the support library does
// not link.
//
// A door run's world, fresh for each test: its own directory, empty session
// and framework state, a clean local screen and key buffer, the fake clock
// (21:07:09) and an open fake line. The session started at 21:07; the
// caller starts remote, with ANSI and colour, the local display on, at node 1,
// with 45 minutes left and 500 seconds of keyboard time.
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
  // Writes PITHOS.CNF (drop file DOOR.SYS, "Test BBS", sysop Jo Smith) and
  // DoorSysText(`lines`), then runs StartSession from the state at program
  // start as the door does, with 500 seconds of keyboard time; no ANSI probe
  // is made. What start-up sent is forgotten.
  void StartDoorSession(const std::map<int, std::string>& lines = {});

  // A DOOR.SYS session past start-up, as the sysop's long handlers meet it:
  // the key traps and the carrier event armed.
  void ArmForSysopKeys() {
    Session().DropFileKind = DropFileKind::DoorSys;
    EnableKeyTraps();
    ArmCarrierEvent(true);
  }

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

inline void DoorSessionTest::SetUp() {
  TempDirTest::SetUp();
  ResetSession();
  ResetFramework();
  TheLocalScreen() = LocalScreen();
  TheKeyboard().Buffer().clear();
  SessionInfo& session = Session();
  session.LocalMode = 0;
  session.AnsiDetected = -1;
  session.CallerAnsi = -1;
  session.LocalDisplayOn = -1;
  session.NodeNumber = 1;
  session.TimeLeftAtEntry = 45;
  session.MinutesLeft = 45;
  FrameworkState& state = Framework();
  state.SessionStartMinute = 21 * 60 + 7;
  state.KeyboardTimeout = 500;
}

inline void DoorSessionTest::TearDown() {
  TheKeyboard().Buffer().clear();
  TempDirTest::TearDown();
}

inline void DoorSessionTest::TypeLocal(std::string_view text) {
  for (char c : text) TheKeyboard().Buffer().push_back({static_cast<unsigned char>(c), 0, 0});
}

inline void DoorSessionTest::PressLocal(unsigned char scan, int shift) {
  TheKeyboard().Buffer().push_back({0, scan, shift});
}

inline std::string DoorSessionTest::DoorSysText(const std::map<int, std::string>& lines) {
  // The caller these tests know, over the sample the end-to-end tests use.
  std::map<int, std::string> changed = {{2, "14400"}, {10, "Jo Caller"}, {11, "Springfield"},
                                        {26, "7"},    {36, "Jo"},        {44, "21:00"}};
  for (const auto& [n, text] : lines) changed[n] = text;
  return CallerDoorSys(changed);
}

inline void DoorSessionTest::StartDoorSession(const std::map<int, std::string>& lines) {
  WriteFile("PITHOS.CNF", "DOOR.SYS\r\nTest BBS\r\nJo\r\nSmith\r\n");
  WriteFile("DOOR.SYS", DoorSysText(lines));
  ResetSession();
  ResetFramework();
  FrameworkState& state = Framework();
  state.DoorTitle = "Aphorium";
  state.DoorVersion = " Version 6.02 Release ";
  state.KeyboardTimeout = 500;
  StartSession("PITHOS.CNF");
  serial_.ClearWrites();
}

}  // namespace aph::test
