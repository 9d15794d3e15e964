/*
 * Checks how the door ends on a failure. ErrorReport shows the message on the local screen, pauses
 * two seconds, appends a line to LINTEL.ERR and throws ProgramEnd; BannerTrap adds an earlier
 * pause that a local key can cut short. StartSession and LineInput are also driven into failures
 * to see which location and error number they log. The fake clock starts at 21:07:09, so the
 * logged time shows how long each path waited.
 */
#include "framework/error_trap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dropfile/session_info.h"
#include "framework/framework_state.h"
#include "framework/line_input.h"
#include "framework/start_up.h"
#include "terminal/local_keyboard.h"
#include "terminal/local_screen.h"
#include "tests/framework/door_session.h"

namespace aph {
namespace {

class ErrorTrapTest : public test::DoorSessionTest {
 protected:
  // Cells of the big banner: full blocks in light red.
  static int BannerCells() {
    int cells = 0;
    for (int row = 1; row <= LocalScreen::kRows; ++row) {
      for (int column = 1; column <= LocalScreen::kColumns; ++column) {
        const ScreenCell& cell = TheLocalScreen().Cell(row, column);
        if (cell.code == 219 && cell.attribute == 12) ++cells;
      }
    }
    return cells;
  }

  static bool ShownLine(const std::string& text) {
    for (int row = 1; row <= LocalScreen::kRows; ++row) {
      // Ignores the blanks that pad the row to its full width, but finds only text that begins in
      // column 1.
      if (TheLocalScreen().RowText(row).starts_with(text)) return true;
    }
    return false;
  }
};

TEST_F(ErrorTrapTest, ReportLineInLintelErr) {
  EXPECT_THROW(ErrorReport(53, 10), ProgramEnd);
  // Written after the two-second pause.
  EXPECT_EQ(ReadFile("LINTEL.ERR"),
            "Lintel: ERROR #  53  in Line 10  ON 03-05-1996 AT 21:07:11\r\n");
}

// With no console the sysop sees nothing; the host keeps standard error.
TEST_F(ErrorTrapTest, WithoutAConsoleTheReportLineGoesToStandardErrorToo) {
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(ErrorReport(70, 4, "PITHOS.LOG"), ProgramEnd);
  // The two outputs differ only in the line end: a plain newline on standard error, CR LF in the
  // file.
  const std::string line = "Lintel: ERROR #  70  in Line 4  ON 03-05-1996 AT 21:07:11 - PITHOS.LOG";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), line + "\n");
  EXPECT_EQ(ReadFile("LINTEL.ERR"), line + "\r\n");
  EXPECT_TRUE(ShownLine("PITHOS.LOG")) << "what failed";
}

TEST_F(ErrorTrapTest, ReportsAreAppendedOldestFirst) {
  // Each report pauses two seconds on the same clock, hence 21:07:11 and then 21:07:13. A number
  // of zero or more has a space where the minus sign would stand, so 61 follows two spaces and -2
  // only one.
  EXPECT_THROW(ErrorReport(61, 4444), ProgramEnd);
  EXPECT_THROW(ErrorReport(-2, 0), ProgramEnd);
  EXPECT_EQ(ReadFile("LINTEL.ERR"),
            "Lintel: ERROR #  61  in Line 4444  ON 03-05-1996 AT 21:07:11\r\n"
            "Lintel: ERROR # -2  in Line 0  ON 03-05-1996 AT 21:07:13\r\n");
}

TEST_F(ErrorTrapTest, SysopSeesTheMessageAndNothingReachesTheCaller) {
  EXPECT_THROW(ErrorReport(62, 9903), ProgramEnd);
  EXPECT_TRUE(ShownLine("Input Past End  Aborting......."));
  const LocalScreen& screen = TheLocalScreen();
  // The 14 characters of "Input Past End" fill columns 1 to 14 in 0x8C, blinking light red; column
  // 15 is already in bright white.
  EXPECT_EQ(screen.Cell(2, 1).attribute, 0x8C);
  EXPECT_EQ(screen.Cell(2, 15).attribute, 15);
  EXPECT_EQ(screen.BeepCount(), 2);
  EXPECT_TRUE(serial_.Writes().empty());
  EXPECT_EQ(serial_.Closes(), 1);
  EXPECT_EQ(Session().LocalMode, 0);
}

struct MessageCase {
  int number;
  const char* message;
};

// Needs no door session, as ErrorMessage works from the number alone. 1 and 999 stand for numbers
// without a message of their own.
class Messages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(Messages, ByNumber) { EXPECT_EQ(ErrorMessage(GetParam().number), GetParam().message); }

INSTANTIATE_TEST_SUITE_P(
    Table, Messages,
    ::testing::Values(MessageCase{5, "Illegal Function Call"}, MessageCase{53, "File not found"},
                      MessageCase{55, "File already OPEN"}, MessageCase{62, "Input Past End"},
                      MessageCase{76, "Path not found"}, MessageCase{1, "Undefined error"},
                      MessageCase{999, "Undefined error"}));

class EarlyLocations : public ErrorTrapTest, public ::testing::WithParamInterface<int> {};

TEST_P(EarlyLocations, TurnTheSessionLocal) {
  // Starts with the display off so that an early location turning it on can be seen.
  Session().LocalDisplayOn = 0;
  EXPECT_THROW(ErrorReport(53, GetParam()), ProgramEnd);
  // Early means a multiple of ten from 10 to 70: 70 turns the session local, while 75, 80, 11 and
  // 0 leave both flags alone.
  const bool early = GetParam() >= 10 && GetParam() <= 70 && GetParam() % 10 == 0;
  EXPECT_EQ(Session().LocalMode, early ? 1 : 0);
  EXPECT_EQ(Session().LocalDisplayOn, early ? -1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Locations, EarlyLocations,
                         ::testing::Values(10, 20, 30, 40, 50, 60, 70, 75, 80, 11, 0));

TEST_F(ErrorTrapTest, MissingConfigurationShowsTheBannerAndLogsLocation10) {
  EXPECT_THROW(StartSession("PITHOS.CNF"), ProgramEnd);
  EXPECT_GT(BannerCells(), 100);
  EXPECT_EQ(TheLocalScreen().Cell(8, 14).code, ' ');
  EXPECT_TRUE(ShownLine("File not found  Aborting......."));
  EXPECT_TRUE(ShownLine("PITHOS.CNF")) << "what was not found";
  // Seven seconds after the start: five for the banner, then two for the report.
  EXPECT_EQ(ReadFile("LINTEL.ERR"),
            "Lintel: ERROR #  53  in Line 10  ON 03-05-1996 AT 21:07:16 - PITHOS.CNF\r\n");
  EXPECT_TRUE(serial_.Opens().empty());
}

TEST_F(ErrorTrapTest, ShortConfigurationIsInputPastEnd) {
  // Three lines where four are needed: the sysop's last name is missing, so the file is found but
  // runs out, giving 62 instead of 53.
  WriteFile("PITHOS.CNF", "DOOR.SYS\r\nTest BBS\r\nJo\r\n");
  EXPECT_THROW(StartSession("PITHOS.CNF"), ProgramEnd);
  EXPECT_EQ(ReadFile("LINTEL.ERR").substr(0, 33), "Lintel: ERROR #  62  in Line 10  ");
  EXPECT_TRUE(ReadFile("LINTEL.ERR").ends_with(" - PITHOS.CNF\r\n")) << ReadFile("LINTEL.ERR");
}

TEST_F(ErrorTrapTest, DropFileReaderFailureShowsNoBanner) {
  // The configuration is complete but names a DOOR.SYS that does not exist, so the failure comes
  // at location 30, past the stage that shows the banner.
  WriteFile("PITHOS.CNF", "DOOR.SYS\r\nTest BBS\r\nJo\r\nSmith\r\n");
  EXPECT_THROW(StartSession("PITHOS.CNF"), ProgramEnd);
  EXPECT_EQ(BannerCells(), 0);
  EXPECT_EQ(ReadFile("LINTEL.ERR").substr(0, 33), "Lintel: ERROR #  53  in Line 30  ");
}

TEST_F(ErrorTrapTest, LocalKeyEndsTheBannerPauseEarly) {
  // Queued before the pause begins, the key ends it at once; only the report's two seconds remain,
  // 21:07:11.
  TypeLocal("x");
  EXPECT_THROW(BannerTrap(Failure{57}, 9906), ProgramEnd);
  EXPECT_EQ(ReadFile("LINTEL.ERR"),
            "Lintel: ERROR #  57  in Line 9906  ON 03-05-1996 AT 21:07:11\r\n");
}

TEST_F(ErrorTrapTest, SysopEndingTheSessionDuringThePauseLogsTheEndOfSession) {
  StartDoorSession();
  Session().SecurityLevel = 250;
  // This is F8, which the pause must still serve. The session ends there, so the log gets the "AT
  // LINE" form, still at 21:07:09.
  PressLocal(scan::kF1 + 7);
  EXPECT_THROW(BannerTrap(Failure{61, 0}, 9903), ProgramEnd);
  EXPECT_EQ(ReadFile("LINTEL.ERR"),
            "Lintel: ERROR #  61  AT LINE  9903  ON 03-05-1996 AT 21:07:09\r\n");
  EXPECT_EQ(LineOf(ReadFile("DOOR.SYS"), 15), "250");
}

TEST_F(ErrorTrapTest, LostCallerWhoseDropFileCannotBeWrittenIsReportedOnce) {
  StartDoorSession();
  std::filesystem::remove("DOOR.SYS");
  // A directory under the drop file's name makes writing it fail, which is logged as error 75.
  std::filesystem::create_directory("DOOR.SYS");
  serial_.SetCarrierLost();
  EXPECT_THROW(LineInput({.echoFore = 10}), ProgramEnd);
  const std::string log = ReadFile("LINTEL.ERR");
  EXPECT_EQ(log.substr(0, 35), "Lintel: ERROR #  75  in Line 9909  ");
  // The first line end is also the last two characters, so the log holds exactly one report.
  EXPECT_EQ(log.find("\r\n"), log.size() - 2);
}

TEST_F(ErrorTrapTest, FailureInsideTheTrapIsNotHandledAgain) {
  // Makes the append to the log fail. The Failure itself must come out instead of ProgramEnd,
  // since trapping it again would only repeat the failing append.
  std::filesystem::create_directory("LINTEL.ERR");
  EXPECT_THROW(ErrorReport(53, 10), Failure);
}

// The host's log keeps the line that LINTEL.ERR could not take.
TEST_F(ErrorTrapTest, StandardErrorHasTheLineThatLintelErrCouldNotTake) {
  std::filesystem::create_directory("LINTEL.ERR");
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(ErrorReport(53, 10), Failure);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Lintel: ERROR #  53  in Line 10  ON 03-05-1996 AT 21:07:11\n");
}

}  // namespace
}  // namespace aph
