#include "framework/dos_shell.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "dropfile/session_info.h"
#include "framework/check_point.h"
#include "framework/framework_state.h"
#include "framework/line_input.h"
#include "framework/output.h"
#include "platform/end_signals.h"
#include "platform/failure.h"
#include "terminal/local_keyboard.h"
#include "terminal/local_screen.h"
#include "tests/framework/door_session.h"
#include "tests/support/fake_shell.h"

namespace aph {
namespace {

constexpr unsigned char kF5 = scan::kF1 + 4;

const std::string kBlankRow(80, ' ');

// The caller waits at the menu's prompt when the sysop presses F5.
class DosShellTest : public test::DoorSessionTest {
 protected:
  void SetUp() override {
    DoorSessionTest::SetUp();
    ArmForSysopKeys();
    ClearScreen();
    ShowText("Enter choice: ", {.fore = 15, .row = 20, .column = 30});
    serial_.ClearWrites();
  }

  // What the caller was sent before the shell ran, and the local screen then.
  void RecordWhileShellRuns() {
    shell_.While([this] {
      sentBefore_ = serial_.Sent();
      const LocalScreen& screen = TheLocalScreen();
      for (int row = 1; row <= LocalScreen::kRows; ++row) {
        if (screen.RowText(row) != kBlankRow) ++nonBlankRows_;
      }
      window_ = {screen.WindowTop(), screen.WindowBottom()};
    });
  }

  test::FakeShell shell_;
  std::string sentBefore_;
  int nonBlankRows_ = 0;
  std::pair<int, int> window_;
};

TEST_F(DosShellTest, CallerIsToldBeforeAndWelcomedBackAfter) {
  RecordWhileShellRuns();
  PressLocal(kF5);
  CheckPoint();
  ASSERT_EQ(shell_.Runs(), 1);
  EXPECT_EQ(sentBefore_, "\r\n\x1b[21;1f\x1b[1;31;40mSysop has exited to DOS ...\r\n\r\n");
  EXPECT_EQ(nonBlankRows_, 0) << "the shell gets the whole local screen, cleared";
  EXPECT_EQ(window_, std::make_pair(1, 25));

  EXPECT_EQ(serial_.Sent().substr(sentBefore_.size()),
            "\x1b[1;37;40m\x1b[2J\r\n\r\n"
            "\x1b[3;25f\x1b[1;36;40mI'm back. Thanks for waiting!\r\n\r\n"
            "\x1b[5;28f\x1b[1;36;40mPress ENTER to continue\r\n");
  const LocalScreen& screen = TheLocalScreen();
  EXPECT_EQ(screen.RowText(3),
            std::string(24, ' ') + "I'm back. Thanks for waiting!" + std::string(27, ' '));
  EXPECT_EQ(screen.Cell(3, 25).attribute, 11);
  EXPECT_EQ(screen.RowText(5),
            std::string(27, ' ') + "Press ENTER to continue" + std::string(30, ' '));
  EXPECT_EQ(screen.Cell(5, 28).attribute, 11);
  EXPECT_EQ(screen.RowText(20), kBlankRow);
  EXPECT_NE(screen.RowText(24), kBlankRow) << "the status rows are drawn again";
  EXPECT_EQ(screen.WindowBottom(), 23);
  EXPECT_EQ(Framework().CursorRow, 6);
}

// Ten minutes in the shell, and what the caller typed meanwhile: the input
// that waited takes it, and the shell's time is not the caller's idleness.
TEST_F(DosShellTest, WaitingInputGoesOnWithWhatTheCallerTypedMeanwhile) {
  shell_.While([this] {
    clock_.Advance(600);
    serial_.QueueInput("ok\r");
  });
  PressLocal(kF5);
  LineInput({.echoFore = 10});
  EXPECT_EQ(Framework().LastInput, "ok");
  const std::string sent = serial_.Sent();
  EXPECT_LT(sent.find("Press ENTER to continue"), sent.find("ok")) << sent;
}

TEST_F(DosShellTest, CarrierLostMeanwhileEndsTheSessionWhenTheShellReturns) {
  shell_.While([this] { serial_.SetCarrierLost(); });
  PressLocal(kF5);
  EXPECT_THROW(CheckPoint(), ProgramEnd);
  EXPECT_EQ(TheLocalScreen().RowText(10).substr(19, 16), "Carrier lost ...");
  EXPECT_EQ(serial_.Sent().find("I'm back"), std::string::npos);
}

// The host shell hangs up on the sysop's shell at an end signal and returns;
// the session then ends as for a lost carrier. The signal stays noted for
// the rest of the process, so this runs in a child.
TEST_F(DosShellTest, AnEndSignalMeanwhileEndsTheSessionAsALostCarrier) {
  EXPECT_EXIT(
      {
        InstallEndSignals();
        shell_.While([] { std::raise(SIGTERM); });
        PressLocal(kF5);
        try {
          CheckPoint();
        } catch (const ProgramEnd&) {
          const bool carrierLost =
              TheLocalScreen().RowText(10).substr(19, 16) == "Carrier lost ...";
          std::exit(carrierLost && serial_.Sent().find("I'm back") == std::string::npos ? 0 : 1);
        }
        std::exit(2);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(DosShellTest, ShellThatCannotStartGoesToTheErrorTrap) {
  shell_.FailWith(Failure{5, 0, "/no/such/shell"});
  PressLocal(kF5);
  EXPECT_THROW(CheckPoint(), ProgramEnd);
  const std::string logged = ReadFile("LINTEL.ERR");
  EXPECT_TRUE(logged.starts_with("Lintel: ERROR #  5  in Line 5  ON 03-05-1996 AT ")) << logged;
  EXPECT_TRUE(logged.ends_with(" - /no/such/shell\r\n")) << logged;
  EXPECT_EQ(serial_.Sent().find("I'm back"), std::string::npos);
}

TEST_F(DosShellTest, WithoutASysopsTerminalNothingHappens) {
  shell_.SetAvailable(false);
  const std::string before = TheLocalScreen().RowText(20);
  PressLocal(kF5);
  CheckPoint();
  EXPECT_EQ(shell_.Runs(), 0);
  EXPECT_TRUE(TheKeyboard().Buffer().empty()) << "F5 is still the sysop's key";
  EXPECT_EQ(serial_.Sent(), "");
  EXPECT_EQ(TheLocalScreen().RowText(20), before);
  EXPECT_EQ(Framework().SysopTakeovers, 0u);
}

// The door says the sysop's screen is elsewhere while a watcher is attached.
TEST_F(DosShellTest, WhileTheSysopsScreenIsElsewhereF5OnlyBeeps) {
  bool elsewhere = true;
  SysopScreenElsewhere([&elsewhere] { return elsewhere; });
  const int beeps = TheLocalScreen().BeepCount();
  PressLocal(kF5);
  CheckPoint();
  EXPECT_EQ(shell_.Runs(), 0);
  EXPECT_EQ(TheLocalScreen().BeepCount(), beeps + 1);
  EXPECT_EQ(serial_.Sent(), "");
  elsewhere = false;
  PressLocal(kF5);
  CheckPoint();
  SysopScreenElsewhere(nullptr);
  EXPECT_EQ(shell_.Runs(), 1) << "the screen back on the console, F5 runs the shell";
}

}  // namespace
}  // namespace aph
