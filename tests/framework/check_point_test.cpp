/*
 * Exercises CheckPoint, the poll that runs the status timer, the sysop's trapped keys and the
 * carrier event. Tests change the session or framework state, advance the fake clock or queue key
 * presses, then call CheckPoint directly or wait in LineInput; a press only sits in the buffer
 * until then. Results are read from the global session, the framework state, the local screen and
 * the fake serial line. Handlers that end the session throw ProgramEnd out of the poll. Row text
 * is indexed from 0 while screen columns count from 1, so substr(73, 1) and Cell(24, 74) are the
 * same place.
 */
#include "framework/check_point.h"

#include <gtest/gtest.h>

#include <string>

#include "dropfile/session_info.h"
#include "framework/framework_state.h"
#include "framework/line_input.h"
#include "framework/output.h"
#include "framework/status_line.h"
#include "platform/failure.h"
#include "terminal/local_keyboard.h"
#include "terminal/local_screen.h"
#include "tests/framework/door_session.h"

namespace aph {
namespace {

// F(1) is kF1 itself and F(3) is kF1 + 2; this needs scan codes without gaps, which holds for F1
// to F10.
constexpr unsigned char F(int n) { return static_cast<unsigned char>(scan::kF1 + n - 1); }

class CheckPointTest : public test::DoorSessionTest {
 protected:
  void SetUp() override {
    // The base must run first: it resets the session and the framework state, which would wipe the
    // drop file kind and the key traps set below.
    DoorSessionTest::SetUp();
    Session().DropFileKind = DropFileKind::DoorSys;
    EnableKeyTraps();
  }
};

TEST_F(CheckPointTest, StatusTimerFiresEveryThirtySeconds) {
  StartStatusTimer();
  // The base left MinutesLeft at 45, so 50 here tells a fresh calculation from the old value.
  // Started at 21:07:09, the timer is due at 21:07:39.
  Session().TimeLeftAtEntry = 50;
  clock_.Advance(29.9);
  CheckPoint();
  EXPECT_EQ(Session().MinutesLeft, 45);
  clock_.Advance(0.1);
  CheckPoint();
  EXPECT_EQ(Session().MinutesLeft, 50);
  EXPECT_EQ(TheLocalScreen().RowText(25).substr(74, 5), "21:07");
  clock_.Advance(29);
  // Takes effect only at the next firing, at 21:08:09: 50 at entry, less 5 of adjustment, less 1
  // minute since 21:07, gives 44.
  Session().TimeAdjust = 5;
  CheckPoint();
  EXPECT_EQ(Session().MinutesLeft, 50);
  clock_.Advance(1);
  CheckPoint();
  EXPECT_EQ(Session().MinutesLeft, 44);
}

TEST_F(CheckPointTest, WaitingInputWakesForTheTimer) {
  StartStatusTimer();
  Session().TimeLeftAtEntry = 50;
  // The wait of 40 seconds outlasts the timer's 30, so the minutes go from 45 to 50 before the
  // timeout leaves "-1" as the input.
  LineInput({.timeoutSeconds = 40, .echoFore = 10});
  EXPECT_EQ(Framework().LastInput, "-1");
  EXPECT_EQ(Session().MinutesLeft, 50);
}

TEST_F(CheckPointTest, TrappedKeysAreTakenOutOfTheBuffer) {
  TypeLocal("a");
  // The press sits between two ordinary keys, so taking it out must keep both of them in order.
  PressLocal(F(3));
  TypeLocal("b");
  CheckPoint();
  ASSERT_EQ(TheKeyboard().Buffer().size(), 2u);
  EXPECT_EQ(TheKeyboard().Buffer()[0].code, 'a');
  EXPECT_EQ(TheKeyboard().Buffer()[1].code, 'b');
  EXPECT_EQ(Session().PrinterOn, -1);
  EXPECT_EQ(Framework().StatusHelpShown, 1);
  EXPECT_EQ(TheLocalScreen().RowText(25).substr(10, 3), "[Y]");
}

TEST_F(CheckPointTest, NothingIsTrappedBeforeTheTrapsAreEnabled) {
  // Undoes the EnableKeyTraps call of SetUp, so the press stays in the buffer like typed text.
  ResetFramework();
  PressLocal(F(3));
  CheckPoint();
  EXPECT_EQ(TheKeyboard().Buffer().size(), 1u);
  EXPECT_EQ(Session().PrinterOn, 0);
}

TEST_F(CheckPointTest, F3TwiceRestoresThePrinterAndKeepsTheLegend) {
  Session().PrinterOn = -1;
  PressLocal(F(3));
  PressLocal(F(3));
  // One call handles both queued presses: the flag goes from -1 to 0 and back, while the legend
  // stays up.
  CheckPoint();
  EXPECT_EQ(Session().PrinterOn, -1);
  EXPECT_EQ(Framework().StatusHelpShown, 1);
  EXPECT_EQ(TheLocalScreen().RowText(25).substr(10, 3), "[Y]");
}

TEST_F(CheckPointTest, PageBellAndCallerAlarm) {
  // 5 is neither on (-1) nor off (0), and F7 must still leave exactly -1; a bitwise complement
  // would give -6.
  Session().CallerAlarm = 5;
  PressLocal(F(4));
  PressLocal(F(7));
  CheckPoint();
  EXPECT_EQ(Session().PageBell, -1);
  EXPECT_EQ(Session().CallerAlarm, -1);
  EXPECT_EQ(TheLocalScreen().RowText(25).substr(22, 3), "[Y]");
  EXPECT_EQ(TheLocalScreen().RowText(25).substr(45, 3), "[Y]");
}

struct AltCase {
  const char* name;
  DropFileKind kind;
  unsigned char key;
  int shift;
  std::string before;
  // A flag switched off becomes one space, not the empty string it may have started as.
  std::string after;
  // Whether the press leaves the buffer, which is separate from the flag changing: with DOOR.SYS
  // the key is taken but the flag stays empty.
  bool trapped = true;
};

class AltKeys : public CheckPointTest, public ::testing::WithParamInterface<AltCase> {};

TEST_P(AltKeys, ToggleThePcBoardFlag) {
  const AltCase& c = GetParam();
  Session().DropFileKind = c.kind;
  Session().SysopNextFlag = c.before;
  PressLocal(c.key, c.shift);
  CheckPoint();
  EXPECT_EQ(Session().SysopNextFlag, c.after);
  EXPECT_EQ(TheKeyboard().Buffer().empty(), c.trapped);
  // Shown at once, without waiting for the status timer.
  const std::string flagShown = TheLocalScreen().RowText(24).substr(73, 1);
  EXPECT_EQ(flagShown, c.trapped && IsPcBoardFamily(c.kind) ? c.after : " ");
}

TEST_F(CheckPointTest, AltXTakesTheLegendAwayToShowTheRequest) {
  Session().DropFileKind = DropFileKind::PcBoardSys;
  ToggleKeyHelp();
  ASSERT_EQ(Framework().StatusHelpShown, 1);
  PressLocal(scan::kAltX, kShiftAlt);
  CheckPoint();
  EXPECT_EQ(Framework().StatusHelpShown, 0);
  EXPECT_EQ(TheLocalScreen().RowText(25).substr(59, 9), "HOME=Help");
  EXPECT_EQ(TheLocalScreen().Cell(24, 74).code, 'X');
  EXPECT_EQ(TheLocalScreen().Cell(24, 74).attribute, 0xF0) << "blinking black on grey";
}

// The Num Lock and Caps Lock bits are ignored when Alt is matched, but a further shift bit, here
// 2, stops the match. Pressing the key of the flag already set clears it, while X pressed over N
// replaces it in one step.
INSTANTIATE_TEST_SUITE_P(
    Cases, AltKeys,
    ::testing::Values(
        AltCase{"EmptyBecomesX", DropFileKind::PcBoardSys, scan::kAltX, kShiftAlt, "", "X"},
        AltCase{"XBecomesBlank", DropFileKind::PcBoardSys, scan::kAltX, kShiftAlt, "X", " "},
        AltCase{"NReplacedByX", DropFileKind::UsersSys, scan::kAltX, kShiftAlt, "N", "X"},
        AltCase{"WithNumLock", DropFileKind::PcBoardSys, scan::kAltX, kShiftAlt | kShiftNumLock, "",
                "X"},
        AltCase{"WithCapsLock", DropFileKind::PcBoardSys, scan::kAltN, kShiftAlt | kShiftCapsLock,
                "", "N"},
        AltCase{"WithBothLocks", DropFileKind::PcBoardSys, scan::kAltN,
                kShiftAlt | kShiftNumLock | kShiftCapsLock, "N", " "},
        AltCase{"PlainKeyIsNotTrapped", DropFileKind::PcBoardSys, scan::kAltX, 0, "", "", false},
        AltCase{"AltWithShiftIsNotTrapped", DropFileKind::PcBoardSys, scan::kAltX, kShiftAlt | 2,
                "", "", false},
        AltCase{"DoorSysHasNoFlag", DropFileKind::DoorSys, scan::kAltX, kShiftAlt, "", ""}),
    test::CaseName());

TEST_F(CheckPointTest, F8SendsTheCallerBackToTheBbs) {
  Session().AnsiDetected = 0;
  PressLocal(F(8));
  // The goodbye is sent and the line closed before the exception leaves CheckPoint, so both can be
  // checked after it.
  EXPECT_THROW(CheckPoint(), ProgramEnd);
  EXPECT_NE(serial_.Sent().find("Thank you for using"), std::string::npos);
  EXPECT_EQ(serial_.Closes(), 1);
}

TEST_F(CheckPointTest, F9TurnsTheLocalDisplayOffAndOn) {
  ClearScreen();
  ShowText("seen", {.fore = 15, .row = 3, .column = 1});
  PressLocal(F(9));
  CheckPoint();
  // A reference, not a copy, so the later checks see the screen as the second F9 leaves it.
  const LocalScreen& screen = TheLocalScreen();
  EXPECT_EQ(Session().LocalDisplayOn, 0);
  EXPECT_EQ(screen.RowText(3), std::string(80, ' '));
  EXPECT_EQ(screen.RowText(25), std::string(80, ' '));
  EXPECT_FALSE(screen.CursorVisible());

  ShowText("unseen", {.fore = 15, .row = 4, .column = 1});
  EXPECT_EQ(screen.RowText(4), std::string(80, ' '));
  EXPECT_NE(serial_.Sent().find("unseen"), std::string::npos);

  PressLocal(F(9));
  CheckPoint();
  EXPECT_EQ(Session().LocalDisplayOn, -1);
  // Switching the display back on rebuilds the layout: row 24 in 0x70, black on grey, and a text
  // window that ends at row 23, above the two status rows.
  EXPECT_EQ(screen.Cell(24, 1).attribute, 0x70);
  EXPECT_EQ(screen.RowText(24), std::string(80, ' '));
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.WindowBottom(), 23);
}

TEST_F(CheckPointTest, PressOfADisarmedKeyIsLostNotKept) {
  ArmKeyTrap(F(3), false);
  PressLocal(F(3));
  CheckPoint();
  EXPECT_TRUE(TheKeyboard().Buffer().empty()) << "still the sysop's key";
  ArmKeyTrap(F(3), true);
  // Arming the key again does not replay the earlier press, which was dropped while the trap was
  // disarmed.
  CheckPoint();
  EXPECT_EQ(Session().PrinterOn, 0);
  PressLocal(F(3));
  CheckPoint();
  EXPECT_EQ(Session().PrinterOn, -1);
}

TEST_F(CheckPointTest, UntrappedFunctionKeysStayForTheLineEditor) {
  for (int n : {1, 2, 6}) PressLocal(F(n));
  CheckPoint();
  EXPECT_EQ(TheKeyboard().Buffer().size(), 3u);
}

TEST_F(CheckPointTest, CarrierEventEndsTheSessionOnlyWhenArmed) {
  Session().DropFileKind = DropFileKind::None;
  serial_.SetCarrierLost();
  // Polling unarmed lets the loss pass without using it up; the line is still down once the event
  // is armed, and the next poll ends the session.
  CheckPoint();
  ArmCarrierEvent(true);
  EXPECT_THROW(CheckPoint(), ProgramEnd);
  EXPECT_EQ(TheLocalScreen().RowText(10).substr(19, 16), "Carrier lost ...");
}

}  // namespace
}  // namespace aph
