/*
 * Checks how the lines of a CHAIN.TXT become session fields and how the session goes back into the
 * file. Apart from the test on real files, each test starts from ChainLines(), changes a line or
 * the length, puts the file on disk and calls ReadDropFile. It then looks at the session, at the
 * failure, or at the file written afterwards. All of this goes through the one session that
 * Session() returns, so loops reset it before each case. The file counts time in seconds and the
 * session in minutes, which is why many expected values differ from the text by a factor of 60.
 */
#include "dropfile/chain_txt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dropfile/drop_file.h"
#include "dropfile/session_info.h"
#include "platform/failure.h"
#include "tests/dropfile/drop_file_fixture.h"
#include "tests/dropfile/text_format.h"

namespace aph::test {
namespace {

// A WWIV-style CHAIN.TXT with all 30 lines, blanks around some of them.
std::vector<std::string> ChainLines() {
  return {
      "17",
      "JQD",
      "  JOHN Q DOE  ",
      "M",
      "42",
      "F",
      "5000",
      " 01/31/94 ",
      "80",
      "24",
      "110",
      "3",
      " 1",
      "10",
      "1",
      "3540",
      "C:\\WWIV\\GFILES\\",
      "C:\\WWIV\\DATA\\",
      "NET.LOG",
      "14400",
      "2",
      "THE BOARD",
      "SYSOP SAM",
      "51725",
      "815",
      "1024",
      "5",
      "70000",
      "-12",
      "8N1",
  };
}

// Puts variants of the fixture on disk. ExpectFixtureFields is public and static because the
// TextFormatCase below takes it as a plain function from outside the class.
class ChainTxtTest : public DropFileTest {
 public:
  // What reading ChainLines() gives.
  static void ExpectFixtureFields() {
    const SessionInfo& s = Session();
    // Seconds become minutes with the rest dropped: 3540 / 60 is 59, 815 / 60 is 13, and 51725 /
    // 60 is 862, which is 14 * 60 + 22 and so 14:22.
    ExpectFields({
        {"UserRecordNumber", N(s.UserRecordNumber), "17"},
        {"UserAlias", s.UserAlias, "JQD"},
        {"UserName", s.UserName, "JOHN Q DOE"},
        {"UserFirstName", s.UserFirstName, "JOHN"},
        {"LastCallDate", s.LastCallDate, "01/31/94"},
        {"PageLength", N(s.PageLength), "24"},
        {"SecurityLevel", N(s.SecurityLevel), "110"},
        {"IsSysop", N(s.IsSysop), "1"},
        {"CallerAnsi", N(s.CallerAnsi), "-1"},
        {"TimeLeftAtEntry", N(s.TimeLeftAtEntry), "59"},
        {"ConnectSpeed", s.ConnectSpeed, "14400"},
        {"LocalMode", N(s.LocalMode), "0"},
        {"ComPortText", s.ComPortText, "2"},
        {"ComPortNumber", N(s.ComPortNumber), "2"},
        {"DropFileBbsName", s.DropFileBbsName, "THE BOARD"},
        {"ChainSysopName", s.ChainSysopName, "SYSOP SAM"},
        {"LogonSeconds", N(s.LogonSeconds), "51725"},
        {"LogonTime", s.LogonTime, "14:22"},
        {"LogonMinute", N(s.LogonMinute), "862"},
        {"MinutesUsed", N(s.MinutesUsed), "13"},
        {"UploadKB", N(s.UploadKB), "1024"},
        {"Uploads", N(s.Uploads), "5"},
        {"DownloadKB", N(s.DownloadKB), "70000"},
        {"Downloads", N(s.Downloads), "-12"},
        {"ParityText", s.ParityText, "8N1"},
        {"LocalDisplayOn", N(s.LocalDisplayOn), "-1"},
        {"NodeNumber", N(s.NodeNumber), "1"},
    });
  }

 protected:
  // The line end is a parameter so that a test can also lay down a file with bare line feeds.
  void Put(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    PutDropFile("CHAIN.TXT", lines, end);
  }

  // Lines count from 1. The other 29 stay as in the fixture, so a wrong field points at the
  // replaced line.
  void PutWith(int line, const std::string& text) { Put(LinesWith(ChainLines(), line, text)); }
};

// Runs the shared text format tests on CHAIN.TXT. The location is the line number that a failed
// read reports, the same 130 the test of 22 and 29 lines expects. Each wideNumbers entry pairs a
// line with a number too large for 32 bits.
INSTANTIATE_TEST_SUITE_P(ChainTxt, TextFormatTest,
                         ::testing::Values(TextFormatCase{
                             .format = &kChainTxt,
                             .path = "CHAIN.TXT",
                             .lines = ChainLines(),
                             .expectRead = ChainTxtTest::ExpectFixtureFields,
                             .kind = DropFileKind::ChainTxt,
                             .location = 130,
                             .requiredLines = 21,
                             .wideNumbers = {{11, "99999999999"},
                                             {16, "99999999999"},
                                             {21, "99999999999"},
                                             {25, "99999999999"}},
                         }));

TEST_F(ChainTxtTest, LineRules) {
  using Get = std::function<std::string()>;
  // The first name is what stands before a blank inside the trimmed name, so a single word such as
  // CHER leaves it empty.
  const Get firstName = [] { return Session().UserFirstName; };
  const Get ansi = [] { return N(Session().CallerAnsi); };
  // Division drops the rest toward zero: 1799 / 60 gives 29, and -90 / 60 gives -1 where rounding
  // down would give -2.
  const Get minutesLeft = [] { return N(Session().TimeLeftAtEntry); };
  const Get speed = [] { return Session().ConnectSpeed; };
  const Get local = [] { return N(Session().LocalMode); };
  const Get port = [] { return N(Session().ComPortNumber); };
  // Valid seconds run from 0, which is midnight, to 86399. The value 86400 is one past the end and
  // must not wrap round to 00:00.
  const Get logon = [] { return Session().LogonTime + " " + N(Session().LogonMinute); };
  const struct {
    int line;
    std::string text;
    // The getters call Session() only when they run, so the table can be built before any file is
    // read.
    Get field;
    std::string expected;
  } cases[] = {
      {3, "JOHN Q DOE", firstName, "JOHN"},
      {3, " CHER ", firstName, ""},
      {3, " CHER ", [] { return Session().UserName; }, "CHER"},
      {2, " jqd ", [] { return Session().UserAlias; }, " jqd "},
      {8, " 1/5/94 ", [] { return Session().LastCallDate; }, "1/5/94"},
      {13, "255", [] { return N(Session().IsSysop); }, "255"},
      {14, "10", ansi, "-1"},
      {14, "0", ansi, "0"},
      {14, "YES", ansi, "0"},
      {16, "1799", minutesLeft, "29"},
      {16, "-90", minutesLeft, "-1"},
      // Only the speed line makes a session local, whatever line 15 says.
      {15, "0", local, "0"},
      {20, "KB", speed, "LOCAL"},
      {20, "KB", local, "1"},
      {20, " 2400 ", speed, "2400"},
      {21, "COM3", port, "0"},
      {21, " 3", port, "3"},
      {25, "119", [] { return N(Session().MinutesUsed); }, "1"},
      // A logon second count that is no time of day leaves the clock's.
      {24, "0", logon, "00:00 0"},
      {24, "86400", logon, "21:07 1267"},
      {24, "-5", logon, "21:07 1267"},
  };
  for (const auto& c : cases) {
    // Without the reset, a field the next file leaves alone would still hold the previous row's
    // value, and the row could pass or fail for the wrong reason.
    ResetSession();
    PutWith(c.line, c.text);
    ReadDropFile();
    EXPECT_EQ(c.field(), c.expected) << "line " << c.line << " \"" << c.text << "\"";
  }
}

TEST_F(ChainTxtTest, WritesThirtyLinesWithASignPositionOnEveryNumber) {
  Put(ChainLines());
  ReadDropFile();
  SessionInfo& s = Session();
  s.MinutesLeft = 20;
  s.MinutesUsed = 40;
  s.SecurityLevel = 120;
  s.CallerAnsi = 0;
  WriteDropFile();
  const std::vector<std::string> expected = {
      " 17",
      "JQD",
      "JOHN Q DOE",
      "M",
      "42",
      "F",
      "5000",
      "01/31/94",
      "80",
      " 24",
      " 120",
      " 0",
      " 1",
      "0",
      "1",
      " 1200",
      "C:\\WWIV\\GFILES\\",
      "C:\\WWIV\\DATA\\",
      "NET.LOG",
      "14400",
      " 2",
      "THE BOARD",
      "SYSOP SAM",
      " 51725",
      " 2400",
      " 1024",
      " 5",
      " 70000",
      "-12",
      "8N1",
  };
  EXPECT_EQ(ReadFile("CHAIN.TXT"), Joined(expected, "\r\n"));
}

TEST_F(ChainTxtTest, AKeyboardSessionGoesBackLocalWithItsSpeedLineAsItCame) {
  PutWith(20, " KB ");
  ReadDropFile();
  WriteDropFile();
  const std::string written = ReadFile("CHAIN.TXT");
  EXPECT_EQ(LineOf(written, 15), "0");
  EXPECT_EQ(LineOf(written, 20), " KB ");
}

// The nine optional lines are absent: line 23 takes line 13's text, and the
// logon time is the clock's at door start, on line 24 too.
TEST_F(ChainTxtTest, ATwentyOneLineFileIsWrittenBackWithThirty) {
  // The file is written with CR LF in both turns, even when it was read with bare line feeds.
  for (const std::string end : {"\r\n", "\n"}) {
    ResetSession();
    std::vector<std::string> lines = ChainLines();
    lines.resize(21);
    Put(lines, end);
    ReadDropFile();
    const SessionInfo& s = Session();
    EXPECT_EQ(s.ChainSysopName, " 1");
    EXPECT_EQ(s.LogonTime, "21:07");
    EXPECT_EQ(s.LogonMinute, 1267);
    // 76029 is 21 * 3600 + 7 * 60 + 9, the clock's 21:07 with its seconds kept.
    EXPECT_EQ(s.LogonSeconds, 76029);
    WriteDropFile();
    const std::vector<std::string> tail = {"", " 1", " 76029", " 0", " 0", " 0", " 0", " 0", ""};
    const std::string written = ReadFile("CHAIN.TXT");
    EXPECT_EQ(written.substr(written.find("\r\n 2\r\n") + 6), Joined(tail, "\r\n"));
  }
}

// One line past line 21 says the nine optional lines follow.
TEST_F(ChainTxtTest, AFileThatGoesOnPastLine21MustHaveAllThirty) {
  // 22 is the first length past the short form and 29 the last one short of the full form.
  for (const size_t count : {22u, 29u}) {
    ResetSession();
    std::vector<std::string> lines = ChainLines();
    lines.resize(count);
    Put(lines);
    const Failure failure = ReadFailure();
    EXPECT_EQ(failure.number, 62) << count << " lines";
    EXPECT_EQ(failure.line, 130) << count << " lines";
    EXPECT_EQ(failure.detail, "CHAIN.TXT") << count << " lines";
  }
}

// A name in UTF-8 with blanks around it: kept trimmed in code page 437, and
// written back trimmed, as every name is, in the host's UTF-8.
TEST_F(ChainTxtTest, ANameInUtf8IsTrimmedAndGoesBackInUtf8) {
  PutWith(3, "  J\xc3\xbcrgen M\xc3\xbcller  ");
  ReadDropFile();
  EXPECT_EQ(Session().UserName, "J\x81rgen M\x81ller");
  EXPECT_EQ(Session().UserFirstName, "J\x81rgen");
  EXPECT_EQ(LineOf(WrittenBack(), 3), "J\xc3\xbcrgen M\xc3\xbcller");
}

// WWIV writes 37 lines: its node, instance and directories follow the 30.
TEST_F(ChainTxtTest, WwivsLinesPastTheThirtiethGoBackAsTheyCame) {
  const std::vector<std::string> wwiv = {
      "3", "C:\\WWIV\\E\\3\\TEMP\\", "C:\\WWIV\\E\\3\\BATCH\\", "0", "1", "", "WWIV 5.7"};
  std::vector<std::string> lines = ChainLines();
  lines.insert(lines.end(), wwiv.begin(), wwiv.end());
  Put(lines);
  ReadDropFile();
  ExpectFixtureFields();
  Session().MinutesLeft = 40;
  WriteDropFile();
  const std::string written = ReadFile("CHAIN.TXT");
  EXPECT_EQ(LineOf(written, 16), " 2400");
  std::vector<std::string> past;
  for (int n = 31; n <= 37; ++n) past.push_back(LineOf(written, n));
  EXPECT_EQ(past, wwiv);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 37);
}

TEST_F(ChainTxtTest, AStockValueBeyondItsFieldIsHeldAndGoesBackAsItCame) {
  std::vector<std::string> lines = ChainLines();
  lines[1 - 1] = "40000";
  lines[11 - 1] = "4294967295";
  lines[16 - 1] = "4294967295";
  lines[27 - 1] = "65535";
  Put(lines);
  ReadDropFile();
  SessionInfo& s = Session();
  EXPECT_EQ(s.UserRecordNumber, 32767);
  EXPECT_EQ(s.SecurityLevel, 2147483647);
  EXPECT_EQ(s.TimeLeftAtEntry, 32767);
  EXPECT_EQ(s.Uploads, 32767);
  s.Uploads = 6;
  const std::string written = WrittenBack();
  EXPECT_EQ(LineOf(written, 1), "40000");
  EXPECT_EQ(LineOf(written, 11), "4294967295");
  EXPECT_EQ(LineOf(written, 16), " 1966020");  // the minutes held, in seconds
  EXPECT_EQ(LineOf(written, 27), " 6");
}

// What the BBS wrote comes back but for the values the format itself
// rewrites: every number gains its sign position, line 12 is 0, and the
// seconds used lose what is under a minute.
TEST_F(ChainTxtTest, RealFilesComeBackAsTheyCameButForTheRewrittenValues) {
  const struct {
    std::string folder;
    std::string logonTime;
    // Whole minutes times 60, with the sign position already in the text: 780 is 13 minutes.
    std::string secondsUsed;
  } cases[] = {
      // Mystic puts the door's start in line 24, Synchronet the BBS logon.
      {"mystic-remote", "14:35", " 0"},
      {"synchronet-remote", "14:22", " 780"},
  };
  for (const auto& c : cases) {
    ResetSession();
    const std::string original = PutRealFile(c.folder + "/CHAIN.TXT");
    ReadDropFile();
    SessionInfo& s = Session();
    EXPECT_EQ(s.UserName, c.folder == "mystic-remote" ? "Jane Doe" : "JANE DOE");
    EXPECT_EQ(s.SecurityLevel, 50);
    EXPECT_EQ(s.TimeLeftAtEntry, 45);
    EXPECT_EQ(s.CallerAnsi, -1);
    EXPECT_EQ(s.ComPortNumber, 1);
    EXPECT_EQ(s.ConnectSpeed, "38400");
    EXPECT_EQ(s.LocalMode, 0);
    EXPECT_EQ(s.LastCallDate, "03/09/24");
    EXPECT_EQ(s.DropFileBbsName, "The Lighthouse BBS");
    EXPECT_EQ(s.ChainSysopName, "Mark Hansen");
    EXPECT_EQ(s.LogonTime, c.logonTime);
    const std::string written = WrittenBack();

    std::vector<std::string> expected = LinesOf(original, 30);
    expected[12 - 1] = "0";
    expected[25 - 1] = c.secondsUsed;
    for (const size_t n : {1u, 10u, 11u, 12u, 13u, 16u, 21u, 24u, 26u, 27u, 28u, 29u}) {
      expected[n - 1] = " " + expected[n - 1];
    }
    EXPECT_EQ(written, Joined(expected, "\r\n")) << c.folder;
  }
}

}  // namespace
}  // namespace aph::test
