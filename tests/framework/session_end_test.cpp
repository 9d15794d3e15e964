/*
 * Ends a started door session in its different modes and checks what that leaves on the caller's
 * line, the local screen, the drop file and LINTEL.ERR. EndSession leaves by throwing ProgramEnd,
 * so a test catches that first and then inspects the state that remains. Y adds a centred goodbye,
 * G logs the caller off and hangs up, and other modes end silently. A changed security level marks
 * whether DOOR.SYS was written back.
 */
#include "framework/session_end.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dropfile/session_info.h"
#include "framework/framework_state.h"
#include "platform/failure.h"
#include "terminal/local_screen.h"
#include "tests/framework/door_session.h"

namespace aph {
namespace {

using Writes = std::vector<std::string>;

class SessionEndTest : public test::DoorSessionTest {
 protected:
  void SetUp() override {
    DoorSessionTest::SetUp();
    StartDoorSession();
    // Without ANSI the texts go out bare, so tests can compare them whole; the colour test turns
    // it on again.
    Session().AnsiDetected = 0;
    Session().SecurityLevel = 250;
  }

  void End(std::string_view mode) { EXPECT_THROW(EndSession(mode), ProgramEnd); }

  bool WrittenBack() { return LineOf(ReadFile("DOOR.SYS"), 15) == "250"; }
};

struct ModeCase {
  const char* name;
  const char* mode;
  bool goodbye;
};

class EndModes : public SessionEndTest, public ::testing::WithParamInterface<ModeCase> {};

// Only the single letter Y, in either case, brings the goodbye; YES counts as another mode. None
// of these modes touches DTR, yet the port is closed exactly once.
TEST_P(EndModes, WriteTheDropFileBackAndReleaseTheLine) {
  End(GetParam().mode);
  EXPECT_TRUE(WrittenBack());
  EXPECT_EQ(serial_.Sent().find("Thank you for using") != std::string::npos, GetParam().goodbye);
  EXPECT_EQ(serial_.Sent().find("Thanks for calling"), std::string::npos);
  EXPECT_TRUE(serial_.DtrCalls().empty());
  EXPECT_EQ(serial_.Closes(), 1);
  EXPECT_EQ(Session().HangUpAtExit, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndModes,
                         ::testing::Values(ModeCase{"UpperY", "Y", true},
                                           ModeCase{"LowerY", "y", true}, ModeCase{"N", "N", false},
                                           ModeCase{"Empty", "", false}, ModeCase{"X", "X", false},
                                           ModeCase{"WordStartingWithY", "YES", false}),
                         test::CaseName());

TEST_F(SessionEndTest, GoodbyeTextsAreCentredOnTheMeasuredText) {
  // 28 and 35 measured characters: margins 26 and 22.5, which goes to 22.
  End("Y");
  EXPECT_EQ(serial_.Writes(),
            (Writes{"\r\n", "\r\n", std::string(26, ' ') + "Thank you for using Aphorium", "\r\n",
                    "\r\n", std::string(22, ' ') + "Please wait while Test BBS reloads.", " ",
                    "\r\n", "\r\n", "\r\n"}));
}

// Colour sequences do not count as measured text, so the margin stays 26. Five line ends follow
// the first goodbye line, which puts it five rows above the cursor, with its first letter in
// column 27.
TEST_F(SessionEndTest, GoodbyeColoursForAnAnsiCaller) {
  Session().AnsiDetected = -1;
  End("Y");
  EXPECT_NE(serial_.Sent().find("\x1b[1;33;40m" + std::string(26, ' ') +
                                "Thank you for using \x1b[1;31;40mAphorium\x1b[0m\x1b[1;33;40m"),
            std::string::npos);
  EXPECT_NE(serial_.Sent().find("Please wait while \x1b[1;35;40mTest BBS\x1b[0m"),
            std::string::npos);
  EXPECT_EQ(TheLocalScreen().Cell(Framework().CursorRow - 5, 27).attribute, 14);
}

// The margin is half of what 80 columns leave, a half going to the even number. The line has 27
// characters besides the name: 43 more make 70 and margin 5, 44 make 71 and 4.5 becomes 4, 42 make
// 69 and 5.5 becomes 6. A line too long to centre keeps a margin of 1.
struct MarginCase {
  const char* name;
  size_t bbsNameLength;
  size_t margin;
};

class GoodbyeMargins : public SessionEndTest, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(GoodbyeMargins, RoundHalvesToEven) {
  // The blanks around the name must not count towards the measured length.
  Session().BbsName = "  " + std::string(GetParam().bbsNameLength, 'b') + " ";
  End("Y");
  // Write 5 is the "Please wait" line, after two line ends, the thanks and two more; the position
  // of "Please" is its margin.
  const std::string line = serial_.Writes().at(5);
  EXPECT_EQ(line.find("Please"), GetParam().margin);
}

INSTANTIATE_TEST_SUITE_P(Cases, GoodbyeMargins,
                         ::testing::Values(MarginCase{"Seventy", 43, 5},
                                           MarginCase{"SeventyOneHalfDown", 44, 4},
                                           MarginCase{"SixtyNineHalfUp", 42, 6},
                                           MarginCase{"LongerThan78", 70, 1}),
                         test::CaseName());

// Twenty characters and the title make 90, wider than the screen: the text is not cut and its
// margin is 1.
TEST_F(SessionEndTest, LongTitleIsShownWhole) {
  Framework().DoorTitle = std::string(70, 't');
  End("Y");
  EXPECT_EQ(serial_.Writes().at(2), " Thank you for using " + std::string(70, 't'));
}

// Lower-case g works like G. The first name is empty here, hence the blank before the exclamation
// mark. DTR is dropped and raised again, and the pauses add up to about 7.91 seconds, with a
// tolerance of just over one tick.
TEST_F(SessionEndTest, LogOffHangsUpTheModem) {
  const double start = clock_.Now().secondsSinceMidnight;
  End("g");
  EXPECT_EQ(Session().HangUpAtExit, 1);
  EXPECT_TRUE(WrittenBack());
  EXPECT_EQ(serial_.Writes(), (Writes{"\r\n", "Minutes Used: 7", "\r\n", "\r\n",
                                      "Thanks for calling, !", "\r\n", "ATH1\r\n"}));
  EXPECT_EQ(serial_.DtrCalls(), (std::vector<bool>{false, true}));
  EXPECT_FALSE(Framework().CarrierEventArmed);
  // Four pauses of 36 counted ticks each.
  EXPECT_NEAR(clock_.Now().secondsSinceMidnight - start, 4 * 36 / 18.2065, 0.06);
  EXPECT_EQ(serial_.Closes(), 1);
}

TEST_F(SessionEndTest, LocalLogOffShowsTheTextsAndIssuesNoModemCommand) {
  Session().LocalMode = 1;
  Session().UserFirstName = "Jo";
  End("G");
  EXPECT_TRUE(serial_.Writes().empty());
  EXPECT_TRUE(serial_.DtrCalls().empty());
  // Rows are counted back from the cursor: one line end follows the thanks, and two more separate
  // it from the minutes.
  const int row = Framework().CursorRow;
  EXPECT_EQ(TheLocalScreen().RowText(row - 1).substr(0, 20), "Thanks for calling, ");
  EXPECT_EQ(TheLocalScreen().RowText(row - 1).substr(20, 3), "Jo!");
  EXPECT_EQ(TheLocalScreen().RowText(row - 3).substr(0, 15), "Minutes Used: 7");
}

TEST_F(SessionEndTest, DoorFilesAreClosedBeforeTheDropFileIsWritten) {
  // Static, so that the lambda reaches them without a capture; they are set again below because
  // statics outlive one run of the test.
  static int closings;
  static bool droppedFileWasOld;
  closings = 0;
  droppedFileWasOld = false;
  CloseAtSessionEnd([] {
    std::ifstream dropFile("DOOR.SYS");
    std::stringstream text;
    text << dropFile.rdbuf();
    if (++closings == 1) droppedFileWasOld = LineOf(text.str(), 15) == "100";
  });
  End("N");
  EXPECT_EQ(closings, 2);
  EXPECT_TRUE(droppedFileWasOld);
}

TEST_F(SessionEndTest, FailureBeingHandledIsLogged) {
  Framework().PendingFailure = Failure{53, 10};
  End("N");
  EXPECT_EQ(ReadFile("LINTEL.ERR"),
            "Lintel: ERROR #  53  AT LINE  10  ON 03-05-1996 AT 21:07:09\r\n");
  EXPECT_TRUE(WrittenBack());
}

// The failed write does not escape to the caller of EndSession: it is logged, ProgramEnd still
// follows and the port is still closed. The 34 characters compared stop before the rest of the log
// line.
TEST_F(SessionEndTest, DropFileWriteFailureGoesToTheErrorTrap) {
  Session().DropFilePath = "NOSUCHDIR\\DOOR.SYS";
  End("N");
  EXPECT_EQ(ReadFile("LINTEL.ERR").substr(0, 34), "Lintel: ERROR #  76  in Line 9909 ");
  EXPECT_EQ(serial_.Closes(), 1);
}

}  // namespace
}  // namespace aph
