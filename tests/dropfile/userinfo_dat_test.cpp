/*
 * Checks USERINFO.DAT, which is read on top of the DOOR.SYS beside it. The DOOR.SYS fills the
 * session first, then this file's values replace some of those fields, and at the end only the
 * DOOR.SYS is written, carrying what this file gave. The tests therefore put both files in place
 * before reading, and look for the results in the session and in the DOOR.SYS written back.
 */
#include "dropfile/userinfo_dat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/text_trim.h"
#include "dropfile/drop_file.h"
#include "dropfile/session_info.h"
#include "platform/failure.h"
#include "tests/dropfile/drop_file_fixture.h"
#include "tests/dropfile/text_format.h"

namespace aph::test {
namespace {

// A Wildcat! USERINFO.DAT whose values all differ from DoorSysLines()'s.
std::vector<std::string> UserInfoLines() {
  return {
      " Jane Doe ",
      "2400",
      "8",
      "Y",
      " Y ",
      "09:05 03/15/24",
      "09:20 03/15/24",
      "45",
      "N",
      "4",
      "0",
      "NORMAL",
      "0",
      "3",
      "JaneD",
      "N",
      "0",
      "0",
  };
}

class UserInfoDatTest : public DropFileTest {
 public:
  // What reading UserInfoLines() beside DoorSysLines() gives: its values
  // replace those of the DOOR.SYS.
  static void ExpectFixtureFields() {
    const SessionInfo& s = Session();
    // LogonMinute comes from this file's logon time, 9 * 60 + 5 = 545, and not from the clock as
    // with SFDOORS.DAT.
    ExpectFields({
        {"DropFilePath", s.DropFilePath, "USERINFO.DAT"},
        {"UserName", s.UserName, " Jane Doe "},
        {"ConnectSpeed", s.ConnectSpeed, "2400"},
        {"AnsiNgText", s.AnsiNgText, "Y"},
        {"ErrorCorrected", N(s.ErrorCorrected), "1"},
        {"LogonTime", s.LogonTime, "09:05"},
        {"LogonMinute", N(s.LogonMinute), "545"},
        {"TimeLeftAtEntry", N(s.TimeLeftAtEntry), "45"},
        {"LastConference", N(s.LastConference), "4"},
        {"UserAlias", s.UserAlias, "JaneD"},
        // The rest is DOOR.SYS's.
        {"BaudText", s.BaudText, "14400"},
        {"ComPortNumber", N(s.ComPortNumber), "2"},
        {"NodeNumber", N(s.NodeNumber), "3"},
        {"SecurityLevel", N(s.SecurityLevel), "110"},
        {"UserCity", s.UserCity, "SPRINGFIELD, IL"},
        {"LastCallDate", s.LastCallDate, "01-31-94"},
    });
  }

 protected:
  // The session is pointed at USERINFO.DAT alone; the reader finds the DOOR.SYS beside it by
  // itself. Both files must exist before the read, so a test that wants one missing removes it
  // afterwards.
  void Put(const std::vector<std::string>& userInfo,
           const std::vector<std::string>& doorSys = DoorSysLines()) {
    WriteFile("DOOR.SYS", Joined(doorSys, "\r\n"));
    WriteFile("USERINFO.DAT", Joined(userInfo, "\r\n"));
    Session().DropFilePath = "USERINFO.DAT";
  }

  void PutWith(int line, const std::string& text) { Put(LinesWith(UserInfoLines(), line, text)); }
};

// The DOOR.SYS given here is written beside the file for each of the suite's cases, as the reader
// would otherwise fail on it first. With writtenBack false, the suite skips its test of lines past
// the format's own, because this file is never rewritten.
INSTANTIATE_TEST_SUITE_P(UserInfoDat, TextFormatTest,
                         ::testing::Values(TextFormatCase{
                             .format = &kUserInfoDat,
                             .path = "USERINFO.DAT",
                             .lines = UserInfoLines(),
                             .expectRead = UserInfoDatTest::ExpectFixtureFields,
                             .kind = DropFileKind::UserInfoDat,
                             .location = 75,
                             .requiredLines = 18,
                             .wideNumbers = {{8, "99999999999"}, {10, "-99999999999"}},
                             .doorSysBeside = DoorSysLines(),
                             .writtenBack = false,
                         }));

TEST_F(UserInfoDatTest, LineRules) {
  using Get = std::function<std::string()>;
  const Get corrected = [] { return N(Session().ErrorCorrected); };
  const Get logon = [] { return Session().LogonTime + " " + N(Session().LogonMinute); };
  const struct {
    int line;
    std::string text;
    Get field;
    std::string expected;
  } cases[] = {
      {5, "N", corrected, "0"},
      {5, "y", corrected, "0"},
      {5, "Y", corrected, "1"},
      {6, "9:05 03/15/24", logon, "9:05 545"},
      {6, "14:22", logon, "14:22 862"},
      {6, "", logon, " 0"},
      {2, "LOCAL", [] { return N(Session().LocalMode); }, "1"},
  };
  for (const auto& c : cases) {
    ResetSession();
    PutWith(c.line, c.text);
    ReadDropFile();
    EXPECT_EQ(c.field(), c.expected) << "line " << c.line << " \"" << c.text << "\"";
  }
}

TEST_F(UserInfoDatTest, ItsSpeedDecidesWhereTheCallerIsWhateverDoorSysLine1Says) {
  std::vector<std::string> doorSys = DoorSysLines();
  // The port number still comes from DOOR.SYS, so port 0 together with a caller who is not local
  // is the expected result here.
  doorSys[0] = "COM0:";
  Put(UserInfoLines(), doorSys);
  ReadDropFile();
  EXPECT_EQ(Session().ConnectSpeed, "2400");
  EXPECT_EQ(Session().LocalMode, 0);
  EXPECT_EQ(Session().ComPortNumber, 0);
}

TEST_F(UserInfoDatTest, OnlyTheDoorSysIsWrittenBackCarryingWhatThisFileGave) {
  PutWith(5, "N");
  // Taken before the read, so that the comparison below shows that neither reading nor writing
  // touched the file.
  const std::string userInfo = ReadFile("USERINFO.DAT");
  ReadDropFile();
  Session().MinutesLeft = 30;
  WriteDropFile();
  EXPECT_EQ(ReadFile("USERINFO.DAT"), userInfo);
  EXPECT_EQ(Session().DropFilePath, "USERINFO.DAT");

  std::vector<std::string> expected = DoorSysLines();
  for (std::string& line : expected) line = Trim(line);
  expected[9 - 1] = "N";  // DOOR.SYS's own: a lower-case y is a no
  expected[10 - 1] = " Jane Doe ";
  expected[17 - 1] = "01-31-94";
  expected[18 - 1] = "1800";  // the seconds of this file's minutes
  expected[19 - 1] = "30";
  expected[36 - 1] = "JaneD";
  expected[38 - 1] = "N";
  expected[39 - 1] = "Y";
  expected[44 - 1] = "09:05";
  EXPECT_EQ(ReadFile("DOOR.SYS"), Joined(expected, "\r\n"));
}

// The held minutes left are this file's, not DOOR.SYS's, and they go back on
// DOOR.SYS line 19 as they came.
TEST_F(UserInfoDatTest, AHeldTimeLeftGoesBackOnTheDoorSysTimeLine) {
  // The first case has a large number only in DOOR.SYS, and its 99999 must not return once this
  // file has given 32767. In the second only this file's number is too large for the field, and in
  // the third both are, where this file's 50000 wins over 40000.
  const struct {
    std::string doorSys;
    std::string userInfo;
    std::string written;
  } cases[] = {
      {"99999", "32767", "32767"},
      {"59", "99999", "99999"},
      {"40000", "50000", "50000"},
  };
  for (const auto& c : cases) {
    ResetSession();
    std::vector<std::string> doorSys = DoorSysLines();
    doorSys[19 - 1] = c.doorSys;
    std::vector<std::string> userInfo = UserInfoLines();
    userInfo[8 - 1] = c.userInfo;
    // The conference number is capped at 32767 in the same way as the minutes, instead of failing
    // as an overflow.
    userInfo[10 - 1] = "70000";
    Put(userInfo, doorSys);
    ReadDropFile();
    EXPECT_EQ(Session().TimeLeftAtEntry, 32767);
    EXPECT_EQ(Session().LastConference, 32767);
    Session().MinutesLeft = Session().TimeLeftAtEntry;
    WriteDropFile();
    const std::string written = ReadFile("DOOR.SYS");
    EXPECT_EQ(LineOf(written, 19), c.written) << c.userInfo;
    EXPECT_EQ(LineOf(written, 8), "Y") << c.userInfo;
    EXPECT_EQ(LineOf(written, 10), " Jane Doe ") << c.userInfo;
  }
}

// The DOOR.SYS beside it is read first, and a failure there is its own.
TEST_F(UserInfoDatTest, AMissingDoorSysFailsAsTheDoorSysReader) {
  Put(UserInfoLines());
  std::filesystem::remove("DOOR.SYS");
  const Failure failure = ReadFailure();
  EXPECT_EQ(failure.number, 53);
  // This is the DOOR.SYS reader's location; a failure of USERINFO.DAT itself would give 75.
  EXPECT_EQ(failure.line, 30);
  EXPECT_EQ(failure.detail, "DOOR.SYS");
}

TEST_F(UserInfoDatTest, ATooShortDoorSysIsReportedByItsOwnPath) {
  // One line is under the shortest size that the DOOR.SYS reader accepts, so the door ends there,
  // and the message names DOOR.SYS although the session points at USERINFO.DAT.
  Put(UserInfoLines(), {"COM1:"});
  EXPECT_THROW(ReadDropFile(), ProgramEnd);
  EXPECT_EQ(ScreenText(1), "Error reading DOOR.SYS\n");
}

// Wildcat! 3: the DOOR.SYS comes back as it came but for the date DOOR.SYS
// always rebuilds (line 17) and the ANSI text USERINFO.DAT gave (line 39).
TEST_F(UserInfoDatTest, TheRealFilesComeBackThroughTheDoorSys) {
  const std::string doorSys = RealFile("wildcat3-remote/DOOR.SYS");
  WriteFile("DOOR.SYS", doorSys);
  const std::string userInfo = PutRealFile("wildcat3-remote/USERINFO.DAT");
  ReadDropFile();
  SessionInfo& s = Session();
  EXPECT_EQ(s.UserName, "Jane Doe");
  EXPECT_EQ(s.SecurityLevel, 50);
  EXPECT_EQ(s.TimeLeftAtEntry, 45);
  EXPECT_EQ(s.CallerAnsi, -1);
  EXPECT_EQ(s.NodeNumber, 2);
  EXPECT_EQ(s.ComPortNumber, 1);
  EXPECT_EQ(s.ConnectSpeed, "14400");
  EXPECT_EQ(s.LocalMode, 0);
  EXPECT_EQ(s.LogonTime, "14:22");
  EXPECT_EQ(s.ErrorCorrected, 1);
  EXPECT_EQ(s.AnsiNgText, "Y");
  EXPECT_EQ(s.UserAlias, "JaneD");
  // No time is used up, so the time lines of the DOOR.SYS must come back unchanged.
  s.MinutesLeft = s.TimeLeftAtEntry;
  WriteDropFile();

  EXPECT_EQ(ReadFile("USERINFO.DAT"), userInfo);
  // The comparison covers all 52 lines, so a value from USERINFO.DAT that landed on a wrong line
  // would show.
  std::vector<std::string> expected = LinesOf(doorSys, 52);
  expected[17 - 1] = "03-09-24";
  expected[39 - 1] = "Y";
  EXPECT_EQ(ReadFile("DOOR.SYS"), Joined(expected, "\r\n"));
}

}  // namespace
}  // namespace aph::test
