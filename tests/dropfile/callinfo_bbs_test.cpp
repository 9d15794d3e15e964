#include "dropfile/callinfo_bbs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dropfile/drop_file.h"
#include "dropfile/session_info.h"
#include "platform/failure.h"
#include "tests/dropfile/drop_file_fixture.h"
#include "tests/dropfile/text_format.h"

namespace aph::test {
namespace {

// A CALLINFO.BBS with all 36 lines, each value told apart from the others.
std::vector<std::string> CallInfoLines() {
  return {
      "Jane Doe",
      "3",
      "Springfield, IL",
      "50",
      "45",
      "COLOR",
      "SWORDFISH",
      "7",
      "13",
      " 14:22 ",
      "14:22 03/15/24",
      "A",
      "2",
      "2048",
      "350",
      "1024",
      "217-555-0142",
      "03/09/24 21:07",
      "NOVICE",
      "Z",
      "03/08/24",
      "117",
      "24",
      "412",
      "12",
      "85",
      "8  { Databits }",
      "REMOTE",
      "COM2:",
      "07/14/86",
      "38400",
      "FALSE",
      "MNP/ARQ Connection",
      "03/15/24 15:20",
      "4",
      "3",
  };
}

class CallInfoBbsTest : public DropFileTest {
 public:
  // What reading CallInfoLines() gives.
  static void ExpectFixtureFields() {
    const SessionInfo& s = Session();
    ExpectFields({
        {"UserName", s.UserName, "Jane Doe"},
        {"ConnectSpeed", s.ConnectSpeed, "9600"},
        {"LocalMode", N(s.LocalMode), "0"},
        {"UserCity", s.UserCity, "Springfield, IL"},
        {"SecurityLevel", N(s.SecurityLevel), "50"},
        {"TimeLeftAtEntry", N(s.TimeLeftAtEntry), "45"},
        {"MinutesLeft", N(s.MinutesLeft), "0"},
        {"GraphicsText", s.GraphicsText, "COLOR"},
        {"CallerAnsi", N(s.CallerAnsi), "-1"},
        {"UserPassword", s.UserPassword, "SWORDFISH"},
        {"UserRecordNumber", N(s.UserRecordNumber), "7"},
        {"IsSysop", N(s.IsSysop), "0"},
        {"MinutesUsed", N(s.MinutesUsed), "13"},
        {"LogonTime", s.LogonTime, "14:22"},
        {"LogonMinute", N(s.LogonMinute), "862"},
        {"ConferencesJoined", s.ConferencesJoined, "A"},
        {"FilesToday", N(s.FilesToday), "2"},
        {"DailyDownloadLimitKB", N(s.DailyDownloadLimitKB), "2048"},
        {"DailyDownloadKB", N(s.DailyDownloadKB), "350"},
        {"HomePhone", s.HomePhone, "217-555-0142"},
        {"LastCallDate", s.LastCallDate, "03-09-24"},
        {"ExpertMode", s.ExpertMode, "NOVICE"},
        {"DefaultProtocol", s.DefaultProtocol, "Z"},
        {"LastScanDate", s.LastScanDate, "03/08/24"},
        {"TimesOn", N(s.TimesOn), "117"},
        {"PageLength", N(s.PageLength), "24"},
        {"Uploads", N(s.Uploads), "12"},
        {"Downloads", N(s.Downloads), "85"},
        {"ComPortText", s.ComPortText, "COM2:"},
        {"ComPortNumber", N(s.ComPortNumber), "2"},
        {"BirthDate", s.BirthDate, "07/14/86"},
        {"PortSpeed", s.PortSpeed, "38400"},
        {"NodeNumber", N(s.NodeNumber), "4"},
        {"ErrorCorrected", N(s.ErrorCorrected), "-1"},
        {"LocalDisplayOn", N(s.LocalDisplayOn), "-1"},
        // Fields CALLINFO.BBS does not carry keep their start values.
        {"UserFirstName", s.UserFirstName, ""},
        {"BaudText", s.BaudText, ""},
        {"TimeLimit", N(s.TimeLimit), "0"},
    });
  }

 protected:
  void Put(const std::vector<std::string>& lines) { PutDropFile("CALLINFO.BBS", lines); }

  // The fixture with line `line` (from 1) replaced.
  void PutWith(int line, const std::string& text) { Put(LinesWith(CallInfoLines(), line, text)); }
};

INSTANTIATE_TEST_SUITE_P(CallInfoBbs, TextFormatTest,
                         ::testing::Values(TextFormatCase{
                             .format = &kCallInfoBbs,
                             .path = "CALLINFO.BBS",
                             .lines = CallInfoLines(),
                             .expectRead = CallInfoBbsTest::ExpectFixtureFields,
                             .kind = DropFileKind::CallInfoBbs,
                             .location = 20,
                             .requiredLines = 30,
                             .shortest = 12,
                             .wait = 3,
                             .colour = 12,  // light red
                             .wideNumbers = {{13, "99999999999"},
                                             {13, "99999999999", 20},
                                             {16, "-4294967296"},
                                             {35, "4294967296"},
                                             {9, std::string(30, '9')}},
                         }));

// Line 2's code, line 28's word and line 29's port each can make the caller
// local; only ConnectSpeed decides in the end.
TEST_F(CallInfoBbsTest, TheSpeedCodeLine28AndThePortDecideLocalOrRemote) {
  const struct {
    int line;
    std::string text;
    std::string expected;  // LocalMode ConnectSpeed ComPortNumber
  } cases[] = {
      {2, "0", "0 2400 2"},       {2, "1", "0 300 2"},          {2, "2", "0 1200 2"},
      {2, "4", "0 19200 2"},      {2, "5", "1 LOCAL 2"},        {2, "14400", "0 14400 2"},
      {2, " 5", "0  5 2"},  // compared as read, not trimmed
      {2, "6", "0 6 2"},    // Synchronet's own code for 38400
      {28, "local", "1 LOCAL 2"}, {28, " Local ", "1 LOCAL 2"}, {28, "LOCALLY", "0 9600 2"},
      {29, "", "1 LOCAL 0"},      {29, "COM4", "0 9600 4"},     {29, "COM1:", "0 9600 1"},
      {29, "COM5", "1 LOCAL 0"},  {29, "COM0", "1 LOCAL 0"},    {29, "com1", "1 LOCAL 0"},
      {29, "COM1 ", "1 LOCAL 0"},
  };
  for (const auto& c : cases) {
    ResetSession();
    PutWith(c.line, c.text);
    ReadDropFile();
    const SessionInfo& s = Session();
    EXPECT_EQ(N(s.LocalMode) + " " + s.ConnectSpeed + " " + N(s.ComPortNumber), c.expected)
        << "line " << c.line << " \"" << c.text << '"';
  }
}

TEST_F(CallInfoBbsTest, LineRulesTakeTheLineAsTheFormatSays) {
  const struct {
    int line;
    std::string text;
    std::function<std::string()> field;
    std::string expected;
  } cases[] = {
      {6, " COLOR ", [] { return N(Session().CallerAnsi); }, "-1"},
      {6, "color", [] { return N(Session().CallerAnsi); }, "0"},
      {6, "MONO", [] { return N(Session().CallerAnsi); }, "0"},
      {8, "1", [] { return N(Session().IsSysop); }, "1"},
      {8, "11", [] { return N(Session().IsSysop); }, "0"},
      {11, "9:05 03/15/24", [] { return Session().LogonTime + " " + N(Session().LogonMinute); },
       "9:05 545"},
      {11, "23:59", [] { return Session().LogonTime + " " + N(Session().LogonMinute); },
       "23:59 1439"},
      {11, "", [] { return Session().LogonTime + " " + N(Session().LogonMinute); }, " 0"},
      {18, "01/31/94 10:00", [] { return Session().LastCallDate; }, "01-31-94"},
      {18, "1/5/94", [] { return Session().LastCallDate; }, "1-5-94"},
      {18, "", [] { return Session().LastCallDate; }, ""},
      {33, "Normal Connection", [] { return N(Session().ErrorCorrected); }, "0"},
      {33, "V.42bis/MNP5", [] { return N(Session().ErrorCorrected); }, "-1"},
      {33, "mnp", [] { return N(Session().ErrorCorrected); }, "0"},
      {5, "30.5", [] { return N(Session().TimeLeftAtEntry); }, "30"},
      {1, "  Jane Doe  ", [] { return Session().UserName; }, "  Jane Doe  "},
      {4, "4294967295", [] { return N(Session().SecurityLevel); },
       N(std::numeric_limits<std::int32_t>::max())},
      {35, "40000", [] { return N(Session().NodeNumber); }, "32767"},
  };
  for (const auto& c : cases) {
    ResetSession();
    PutWith(c.line, c.text);
    ReadDropFile();
    EXPECT_EQ(c.field(), c.expected) << "line " << c.line << " \"" << c.text << '"';
  }
}

// Lines 31 to 36 are read while the file has them; the writer always writes
// all 36, the node on line 35 and the others empty where the file had none.
TEST_F(CallInfoBbsTest, OptionalLinesAreReadWhileTheFileHasThem) {
  for (size_t count = 30; count <= 40; ++count) {
    ResetSession();
    std::vector<std::string> lines = CallInfoLines();
    for (int n = 37; n <= 40; ++n) lines.push_back("line " + N(n) + " goes back");
    lines.resize(count);
    Put(lines);
    ReadDropFile();
    const SessionInfo& s = Session();
    EXPECT_EQ(s.PortSpeed, count >= 31 ? "38400" : "") << count;
    EXPECT_EQ(s.NodeNumber, count >= 35 ? 4 : 1) << count;
    // The MNP on line 33 counts only when a line follows it.
    EXPECT_EQ(s.ErrorCorrected, count >= 34 ? -1 : 0) << count;

    std::vector<std::string> expected = CallInfoLines();
    for (size_t n = count + 1; n <= 36; ++n) expected[n - 1] = n == 35 ? "1" : "";
    if (count > 36) expected.insert(expected.end(), lines.begin() + 36, lines.end());
    EXPECT_EQ(WrittenBack(), Joined(expected, "\r\n")) << count;
  }
}

TEST_F(CallInfoBbsTest, WritesBackTheSessionAsItStandsAtTheEnd) {
  Put(CallInfoLines());
  ReadDropFile();
  SessionInfo& s = Session();
  s.MinutesLeft = 20;
  s.SecurityLevel = 60;
  s.MinutesUsed = 38;
  s.LogonTime = "15:00";        // line 11 goes back as the BBS wrote it
  s.ErrorCorrected = 0;         // line 33 is kept, not rebuilt
  s.LastCallDate = "01-01-80";  // and so is line 18
  WriteDropFile();

  std::vector<std::string> expected = CallInfoLines();
  expected[4 - 1] = "60";
  expected[5 - 1] = "20";
  expected[9 - 1] = "38";
  EXPECT_EQ(ReadFile("CALLINFO.BBS"), Joined(expected, "\r\n"));
}

TEST_F(CallInfoBbsTest, WritesLinesTheFormatRewrites) {
  const struct {
    int line;
    std::string text;
    int written;  // the line looked at in the file written back
    std::string expected;
  } cases[] = {
      {2, "0", 2, "0"},
      {2, "5", 2, "5"},
      {2, "2400", 2, "0"},  // a speed the codes know goes back as its code
      {2, "LOCAL", 2, "5"},
      {2, "14400", 2, "14400"},
      {2, "6", 2, "6"},
      {2, " 3", 2, " 3"},
      {29, "COM9", 2, "5"},  // a local session is written with the local code
      {28, "local", 2, "5"},
      {16, " 1024", 16, "1024"},  // carried as a number
      {16, "1024.5", 16, "1024"},
      {16, "junk", 16, "0"},
      {16, "4294967295", 16, "4294967295"},
      {14, "4294967295", 14, "4294967295"},
      {35, "40000", 35, "40000"},
      {35, " 7", 35, "7"},
  };
  for (const auto& c : cases) {
    ResetSession();
    PutWith(c.line, c.text);
    ReadDropFile();
    EXPECT_EQ(LineOf(WrittenBack(), c.written), c.expected)
        << "line " << c.line << " \"" << c.text << '"';
  }
}

// Both real files already have 36 lines, line 2 as a code (Wildcat!'s 0 is
// 2400, Synchronet's 6 is none of ours) and line 16 in plain decimal, so no
// line is rewritten: they come back byte for byte.
TEST_F(CallInfoBbsTest, RealFilesReadAsTheirSessionAndComeBackByteForByte) {
  const struct {
    std::string folder;
    std::string speed;
    std::string logonTime;
    std::string lastCall;
    std::int16_t errorCorrected;
  } cases[] = {
      {"wildcat2-remote", "2400", "14:22", "03-15-24", -1},
      // Synchronet writes the time the door started on lines 10 and 11, the
      // caller's last call on line 18, and a plain connection on line 33.
      {"synchronet-remote", "6", "14:35", "03-09-24", 0},
  };
  for (const auto& c : cases) {
    ResetSession();
    const std::string bbs = PutRealFile(c.folder + "/CALLINFO.BBS");
    ASSERT_FALSE(bbs.empty()) << c.folder;
    ReadDropFile();
    const SessionInfo& s = Session();
    EXPECT_EQ(s.UserName, "Jane Doe") << c.folder;
    EXPECT_EQ(s.UserCity, "Springfield, IL") << c.folder;
    EXPECT_EQ(s.SecurityLevel, 50) << c.folder;
    EXPECT_EQ(s.TimeLeftAtEntry, 45) << c.folder;
    EXPECT_EQ(s.CallerAnsi, -1) << c.folder;
    EXPECT_EQ(s.ComPortNumber, 1) << c.folder;
    EXPECT_EQ(s.LocalMode, 0) << c.folder;
    EXPECT_EQ(s.NodeNumber, 2) << c.folder;
    EXPECT_EQ(s.BirthDate, "07/14/86") << c.folder;
    EXPECT_EQ(s.ConnectSpeed, c.speed) << c.folder;
    EXPECT_EQ(s.LogonTime, c.logonTime) << c.folder;
    EXPECT_EQ(s.LastCallDate, c.lastCall) << c.folder;
    EXPECT_EQ(s.ErrorCorrected, c.errorCorrected) << c.folder;
    EXPECT_EQ(WrittenBack(), bbs) << c.folder;
  }
}

// Synchronet's stock "unlimited" on line 14 is beyond 32 bits signed: the
// door runs with the limit held and hands the BBS its own text back.
TEST_F(CallInfoBbsTest, SynchronetsUnlimitedDownloadsAreHeldAndGoBackAsTheyCame) {
  PutRealFile("synchronet-remote/CALLINFO.BBS");
  ReadDropFile();
  EXPECT_EQ(Session().DailyDownloadLimitKB, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(LineOf(WrittenBack(), 14), "4294967295");
}

}  // namespace
}  // namespace aph::test
