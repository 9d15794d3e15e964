/*
 * Checks how SFDOORS.DAT is read into the session and how it is written back at the end. One
 * sample of 32 lines feeds both the suite that the text formats share, through a TextFormatCase,
 * and the tests here, which change single lines of it, add one, or use real files instead. A test
 * puts a file in place, reads it, checks fields on Session(), and in several cases compares the
 * text written back. Loops reset the session before each case, so no value carries over from the
 * one before.
 */
#include "dropfile/sfdoors_dat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dropfile/drop_file.h"
#include "dropfile/session_info.h"
#include "platform/failure.h"
#include "tests/dropfile/drop_file_fixture.h"
#include "tests/dropfile/text_format.h"

namespace aph::test {
namespace {

// A Spitfire SFDOORS.DAT, with blanks around some lines and a lower-case true.
std::vector<std::string> SfDoorsLines() {
  return {
      "17",
      "  JOHN Q DOE  ",
      " HUSH ",
      " JOHN ",
      "14400",
      "2",
      "59",
      "70000",
      "C:\\SF\\",
      " true ",
      "110",
      "5",
      "12",
      "60",
      "45296",
      "-3",
      "FALSE",
      "TRUE",
      "FALSE",
      "38400",
      "TRUE",
      "1",
      "0",
      "3",
      "20",
      "40000",
      "1048576",
      "350",
      "1024",
      "70000",
      "217-555-1212",
      " SPRINGFIELD, IL ",
  };
}

// The field check is public and static because the shared suite's case takes it as a plain
// function pointer, with no fixture object.
class SfDoorsDatTest : public DropFileTest {
 public:
  // What reading SfDoorsLines() gives.
  static void ExpectFixtureFields() {
    const SessionInfo& s = Session();
    ExpectFields({
        {"UserRecordNumber", N(s.UserRecordNumber), "17"},
        {"UserName", s.UserName, "JOHN Q DOE"},
        {"UserPassword", s.UserPassword, "HUSH"},
        {"UserFirstName", s.UserFirstName, "JOHN"},
        {"ConnectSpeed", s.ConnectSpeed, "14400"},
        {"LocalMode", N(s.LocalMode), "0"},
        {"ComPortText", s.ComPortText, "2"},
        {"ComPortNumber", N(s.ComPortNumber), "2"},
        {"TimeLeftAtEntry", N(s.TimeLeftAtEntry), "59"},
        {"AnsiDetected", N(s.AnsiDetected), "-1"},
        {"CallerAnsi", N(s.CallerAnsi), "-1"},
        {"SecurityLevel", N(s.SecurityLevel), "110"},
        {"Uploads", N(s.Uploads), "5"},
        {"Downloads", N(s.Downloads), "12"},
        {"TimeLimit", N(s.TimeLimit), "60"},
        {"LogonSeconds", N(s.LogonSeconds), "45296"},
        {"LogonTime", s.LogonTime, "12:34"},
        // The minutes used count from the door's start (the clock: 21:07:09).
        {"LogonMinute", N(s.LogonMinute), "1267"},
        {"ErrorCorrected", N(s.ErrorCorrected), "1"},
        {"NodeNumber", N(s.NodeNumber), "3"},
        {"DailyDownloadKB", N(s.DailyDownloadKB), "350"},
        {"UploadKB", N(s.UploadKB), "1024"},
        {"DownloadKB", N(s.DownloadKB), "70000"},
        {"HomePhone", s.HomePhone, "217-555-1212"},
        {"UserCity", s.UserCity, " SPRINGFIELD, IL "},
        {"LocalDisplayOn", N(s.LocalDisplayOn), "-1"},
        {"LastCallDate", s.LastCallDate, "03-05-96"},
        {"TimesOn", N(s.TimesOn), "1"},
    });
  }

 protected:
  void Put(const std::vector<std::string>& lines) { PutDropFile("SFDOORS.DAT", lines); }

  // Changes one line of the sample, counted from 1, so that a wrong result points to that line's
  // rule.
  void PutWith(int line, const std::string& text) { Put(LinesWith(SfDoorsLines(), line, text)); }
};

INSTANTIATE_TEST_SUITE_P(SfDoorsDat, TextFormatTest,
                         ::testing::Values(TextFormatCase{
                             .format = &kSfDoorsDat,
                             .path = "SFDOORS.DAT",
                             .lines = SfDoorsLines(),
                             .expectRead = SfDoorsDatTest::ExpectFixtureFields,
                             .kind = DropFileKind::SfDoorsDat,
                             .location = 120,
                             .requiredLines = 32,
                             .wideNumbers = {{7, "99999999999"},
                                             {8, "99999999999"},
                                             {15, "99999999999"},
                                             {25, "99999999999"}},
                         }));

TEST_F(SfDoorsDatTest, LineRules) {
  using Get = std::function<std::string()>;
  const Get speed = [] { return Session().ConnectSpeed + " " + N(Session().LocalMode); };
  const Get ansi = [] { return N(Session().AnsiDetected) + " " + N(Session().CallerAnsi); };
  const Get corrected = [] { return N(Session().ErrorCorrected); };
  const Get logon = [] { return Session().LogonTime; };
  // For lines where only the text written back is checked; it matches the empty expected text.
  const Get none = [] { return std::string(); };
  const struct {
    int line;
    std::string text;
    Get field;
    std::string expected;
    // What the same line holds after the write; a case without it checks only the field.
    std::optional<std::string> written;
  } cases[] = {
      {5, "0", speed, "LOCAL 1", "0"},
      {5, "LOCAL", speed, "LOCAL 1", "0"},
      {5, "Telnet", speed, "LOCAL 1", "0"},
      {5, "2400", speed, "2400 0", "2400"},
      {5, " 2400", speed, " 2400 0", " 2400"},
      {6, "COM1", [] { return N(Session().ComPortNumber); }, "0", "COM1"},
      {10, "TRUE", ansi, "-1 -1", "TRUE"},
      {10, " true ", ansi, "-1 -1", " true "},
      {10, "FALSE", ansi, "0 0", "FALSE"},
      {10, "TRUE1", ansi, "0 0", "TRUE1"},
      {21, "true", corrected, "1", "TRUE"},
      {21, "TRUE ", corrected, "0", "FALSE"},
      {21, "Y", corrected, "0", "FALSE"},
      {15, "45296", logon, "12:34", "45296"},
      {15, "3725", logon, "1:2", "3725"},
      {15, "0", logon, "0:0", "0"},
      {15, "-5", logon, "0:0", "-5"},
      {27, "5", none, "", "0"},
      {25, "4294967295", none, "", "4294967295"},
      {26, " 40000.4", none, "", " 40000.4"},
      {26, "-40000", none, "", "-40000"},
      {16, "1.6", none, "", "2"},
  };
  for (const auto& c : cases) {
    ResetSession();
    PutWith(c.line, c.text);
    ReadDropFile();
    EXPECT_EQ(c.field(), c.expected) << "line " << c.line << " \"" << c.text << "\"";
    // The write runs for each case, even one that expects no particular text.
    const std::string written = WrittenBack();
    if (c.written) {
      EXPECT_EQ(LineOf(written, c.line), *c.written)
          << "line " << c.line << " \"" << c.text << "\"";
    }
  }
}

// Renegade writes a 33rd line after Spitfire's 32.
TEST_F(SfDoorsDatTest, RenegadesThirtyThirdLineGoesBackAsItCame) {
  std::vector<std::string> lines = SfDoorsLines();
  // The blanks around the 0 would be lost if the line were handled as a number instead of as text.
  lines.push_back(" 0 ");
  Put(lines);
  ReadDropFile();
  ExpectFixtureFields();
  const std::string written = WrittenBack();
  EXPECT_EQ(LineOf(written, 33), " 0 ");
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 33);
}

TEST_F(SfDoorsDatTest, WritesTheSessionAsItStandsAtTheEnd) {
  Put(SfDoorsLines());
  ReadDropFile();
  SessionInfo& s = Session();
  s.MinutesLeft = 20;
  s.SecurityLevel = 120;
  s.ErrorCorrected = -1;  // only exactly 1 is written TRUE
  WriteDropFile();
  const std::vector<std::string> expected = {
      "17",
      "JOHN Q DOE",
      "HUSH",
      "JOHN",
      "14400",
      "2",
      "20",
      "70000",
      "C:\\SF\\",
      " true ",
      "120",
      "5",
      "12",
      "60",
      "45296",
      "-3",
      "FALSE",
      "TRUE",
      "FALSE",
      "38400",
      "FALSE",
      "1",
      "0",
      "3",
      "20",
      "40000",
      "0",
      "350",
      "1024",
      "70000",
      "217-555-1212",
      " SPRINGFIELD, IL ",
  };
  EXPECT_EQ(ReadFile("SFDOORS.DAT"), Joined(expected, "\r\n"));
}

// The fields the clock and fixed values give are set before the file is
// opened, so a missing file leaves them set.
TEST_F(SfDoorsDatTest, AMissingFileLeavesTheFixedFieldsAlreadySet) {
  // The session names a file that was not put there, so the read fails with 53, file not found.
  Session().DropFilePath = "SFDOORS.DAT";
  EXPECT_EQ(ReadFailure().number, 53);
  const SessionInfo& s = Session();
  EXPECT_EQ(s.LocalDisplayOn, -1);
  EXPECT_EQ(s.LastCallDate, "03-05-96");
  EXPECT_EQ(s.LogonTime, "21:07");
  EXPECT_EQ(s.LogonMinute, 1267);
  EXPECT_EQ(s.TimesOn, 1);
}

// Synchronet writes 4294967295 on line 25 in its stock set-up; both real
// files come back as they came but for line 27, which is always 0.
TEST_F(SfDoorsDatTest, RealFilesComeBackAsTheyCameButForLine27) {
  const struct {
    std::string folder;
    int errorCorrected;
  } cases[] = {{"spitfire-remote", 1}, {"synchronet-remote", 0}};
  for (const auto& c : cases) {
    ResetSession();
    const std::string original = PutRealFile(c.folder + "/SFDOORS.DAT");
    ReadDropFile();
    SessionInfo& s = Session();
    EXPECT_EQ(s.UserName, "Jane Doe") << c.folder;
    EXPECT_EQ(s.UserFirstName, "Jane") << c.folder;
    EXPECT_EQ(s.SecurityLevel, 50) << c.folder;
    EXPECT_EQ(s.TimeLeftAtEntry, 45) << c.folder;
    EXPECT_EQ(s.CallerAnsi, -1) << c.folder;
    EXPECT_EQ(s.NodeNumber, 2) << c.folder;
    EXPECT_EQ(s.ComPortNumber, 1) << c.folder;
    EXPECT_EQ(s.ConnectSpeed, "38400") << c.folder;
    EXPECT_EQ(s.LocalMode, 0) << c.folder;
    EXPECT_EQ(s.LogonTime, "14:22") << c.folder;
    EXPECT_EQ(s.UserCity, "Springfield, IL") << c.folder;
    EXPECT_EQ(s.ErrorCorrected, c.errorCorrected) << c.folder;
    const std::string written = WrittenBack();

    // The whole text is compared, so a changed blank, an added line or a missing last line end
    // would fail as well. The index is 27 - 1 because the vector counts from 0 and the format's
    // lines from 1.
    std::vector<std::string> expected = LinesOf(original, 32);
    expected[27 - 1] = "0";
    EXPECT_EQ(written, Joined(expected, "\r\n")) << c.folder;
  }
}

}  // namespace
}  // namespace aph::test
