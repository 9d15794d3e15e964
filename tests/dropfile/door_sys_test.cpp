/*
 * Checks how DOOR.SYS is read into the shared session and written back from it. The cases follow
 * one path: lines are put on disk, ReadDropFile fills Session(), a test changes fields there as a
 * door would, and WriteDropFile turns the session back into lines that are compared with the
 * expected text. The session outlives a single read, so loops over cases call ResetSession before
 * each one. Reading leaves MinutesLeft at 0, so a test that writes with WriteDropFile and checks
 * the time lines has to set it first. The same fixture also feeds the parameterized TextFormatTest
 * suite.
 */
#include "dropfile/door_sys.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/text_trim.h"
#include "dropfile/drop_file.h"
#include "dropfile/session_info.h"
#include "platform/dos_file.h"
#include "tests/dropfile/drop_file_fixture.h"
#include "tests/dropfile/text_format.h"
#include "tests/support/failure_of.h"

namespace aph::test {
namespace {

// ExpectFixtureFields is public and static so that the instantiation below can hand it over as a
// plain function, without a fixture object. Put and PutWith can stay protected because TEST_F
// bodies are members of classes derived from this one.
class DoorSysTest : public DropFileTest {
 public:
  // What reading DoorSysLines() gives.
  static void ExpectFixtureFields() {
    // The flags do not share one value for "on": LocalDisplayOn and PageBell hold -1, while
    // ErrorCorrected and RecordLocking hold 1. LogonMinute is the minute of the day, 21 * 60 + 7 =
    // 1267 for 21:07. TimeLeftAtEntry takes the 59 minutes from the file, and MinutesLeft stays at
    // 0.
    const SessionInfo& s = Session();
    ExpectFields({
        {"ComPortText", s.ComPortText, "COM2:"},
        {"ComPortNumber", N(s.ComPortNumber), "2"},
        {"BaudText", s.BaudText, "14400"},
        {"ConnectSpeed", s.ConnectSpeed, "14400"},
        {"LocalMode", N(s.LocalMode), "0"},
        {"ParityText", s.ParityText, "8"},
        {"DataBits", N(s.DataBits), "8"},
        {"NodeNumber", N(s.NodeNumber), "3"},
        {"PortSpeed", s.PortSpeed, "38400"},
        {"LocalDisplayOn", N(s.LocalDisplayOn), "-1"},
        {"PrinterOn", N(s.PrinterOn), "0"},
        {"PageBell", N(s.PageBell), "-1"},
        {"CallerAlarm", N(s.CallerAlarm), "0"},
        {"UserName", s.UserName, "JOHN Q DOE"},
        {"UserCity", s.UserCity, "SPRINGFIELD, IL"},
        {"HomePhone", s.HomePhone, "217-555-1212"},
        {"DataPhone", s.DataPhone, "217-555-3434"},
        {"UserPassword", s.UserPassword, "HUSH"},
        {"SecurityLevel", N(s.SecurityLevel), "110"},
        {"TimesOn", N(s.TimesOn), "42"},
        {"LastCallDate", s.LastCallDate, "01-31-94"},
        {"SecondsLeftText", s.SecondsLeftText, "3540"},
        {"TimeLeftAtEntry", N(s.TimeLeftAtEntry), "59"},
        {"MinutesLeft", N(s.MinutesLeft), "0"},
        {"GraphicsText", s.GraphicsText, "GR"},
        {"CallerAnsi", N(s.CallerAnsi), "-1"},
        {"PageLength", N(s.PageLength), "24"},
        {"ExpertMode", s.ExpertMode, "N"},
        {"ConferencesJoined", s.ConferencesJoined, "1,2,3"},
        {"CurrentConference", s.CurrentConference, "2"},
        {"ExpirationDate", s.ExpirationDate, "12/31/99"},
        {"UserRecordNumber", N(s.UserRecordNumber), "17"},
        {"IsSysop", N(s.IsSysop), "0"},
        {"DefaultProtocol", s.DefaultProtocol, "Z"},
        {"Uploads", N(s.Uploads), "5"},
        {"Downloads", N(s.Downloads), "12"},
        {"DailyDownloadKB", N(s.DailyDownloadKB), "350"},
        {"DailyDownloadLimitKB", N(s.DailyDownloadLimitKB), "2048"},
        {"BirthDate", s.BirthDate, "07/04/60"},
        {"MainDirectory", s.MainDirectory, "C:\\PCB\\MAIN\\"},
        {"GenDirectory", s.GenDirectory, "C:\\PCB\\GEN\\"},
        {"DoorSysSysopName", s.DoorSysSysopName, "SYSOP SAM"},
        {"UserAlias", s.UserAlias, "JQD"},
        {"EventTime", s.EventTime, "02:30"},
        {"ErrorCorrected", N(s.ErrorCorrected), "1"},
        {"AnsiNgText", s.AnsiNgText, "N"},
        {"NetworkText", s.NetworkText, "Y"},
        {"RecordLocking", N(s.RecordLocking), "1"},
        {"DefaultColor", N(s.DefaultColor), "7"},
        {"TimeCredits", N(s.TimeCredits), "10"},
        {"LastScanDate", s.LastScanDate, "01/30/94"},
        {"LogonTime", s.LogonTime, "21:07"},
        {"LogonMinute", N(s.LogonMinute), "1267"},
        {"LastCallTime", s.LastCallTime, "19:45"},
        {"MaxDailyFiles", N(s.MaxDailyFiles), "50"},
        {"FilesToday", N(s.FilesToday), "3"},
        {"UploadKB", N(s.UploadKB), "1024"},
        {"DownloadKB", N(s.DownloadKB), "70000"},
        {"UserComment", s.UserComment, "Nice caller, \"really\""},
        {"DoorsOpened", N(s.DoorsOpened), "4"},
        {"MessagesLeft", N(s.MessagesLeft), "9"},
        // Fields DOOR.SYS does not carry keep their start values.
        {"UserFirstName", s.UserFirstName, ""},
        {"TimeLimit", N(s.TimeLimit), "0"},
    });
  }

 protected:
  void Put(const std::vector<std::string>& lines) { PutDropFile("DOOR.SYS", lines); }

  // The fixture with one line (1-based) replaced.
  void PutWith(int line, const std::string& text) { Put(LinesWith(DoorSysLines(), line, text)); }
};

INSTANTIATE_TEST_SUITE_P(DoorSys, TextFormatTest,
                         ::testing::Values(TextFormatCase{
                             .format = &kDoorSys,
                             .path = "DOOR.SYS",
                             .lines = DoorSysLines(),
                             .expectRead = DoorSysTest::ExpectFixtureFields,
                             .kind = DropFileKind::DoorSys,
                             .location = 30,
                             .requiredLines = 31,
                             .shortest = 12,
                             .wait = 3,
                             .wideNumbers = {{4, "4294967296"},
                                             {16, "-99999999999"},
                                             {3, "5000000000"},
                                             {49, std::string(30, '9')}},
                         }));

// Changes one field after another and checks that each lands on its own line, while lines past the
// 52nd go back untouched.
TEST_F(DoorSysTest, WritesBackTheSessionAsItStandsAtTheEnd) {
  std::vector<std::string> lines = DoorSysLines();
  // These lines have a blank at both ends on purpose: the 52 known lines are trimmed when written,
  // but anything after them has to keep its blanks.
  for (int n = 53; n <= 60; ++n) lines.push_back(" line " + std::to_string(n) + " goes back ");
  Put(lines);
  ReadDropFile();
  SessionInfo& s = Session();
  s.MinutesLeft = 20;  // 10 of the 30 minutes used
  s.LocalDisplayOn = 0;
  s.PrinterOn = -1;
  s.PageBell = 0;
  s.CallerAlarm = -1;
  s.SecurityLevel = 120;
  // The leading blanks are not expected in the file: the expected line for the conference stays as
  // it is in the trimmed fixture, so a text field is trimmed on its way out as well.
  s.CurrentConference = "   2";
  s.ErrorCorrected = -1;  // only exactly 1 is written as Y
  WriteDropFile();

  std::vector<std::string> expected = DoorSysLines();
  for (std::string& line : expected) line = Trim(line);
  expected.insert(expected.end(), lines.begin() + 52, lines.end());
  expected[5] = "N";
  expected[6] = "Y";
  expected[7] = "N";
  expected[8] = "Y";
  expected[14] = "120";
  expected[16] = "01-31-94";
  expected[17] = "1200";  // the seconds say the minutes left
  expected[18] = "20";
  expected[37] = "N";
  EXPECT_EQ(ReadFile("DOOR.SYS"), Joined(expected, "\r\n"));
}

// The BBS takes the time left from either line; both say the time the door
// leaves. Seconds that the door did not touch keep the part of a minute the
// BBS wrote.
TEST_F(DoorSysTest, TheSecondsLeftGoBackAsTheSameTimeAsTheMinutesLeft) {
  // When MinutesLeft differs from the minutes read, the seconds are worked out again: 261 * 60 =
  // 15660 and 246 * 60 = 14760. When it is the same, the seconds line is kept: 15359 is 255
  // minutes and 59 seconds, and multiplying 255 by 60 would lose the 59. The last case shows that
  // 0 minutes gives 0 seconds, not the 600 that came in.
  const struct {
    const char* what;
    std::string seconds;
    std::string minutes;
    std::int16_t minutesLeft;
    std::string writtenSeconds;
    std::string writtenMinutes;
  } cases[] = {
      {"the sysop gave 5 minutes", "15360", "256", 261, "15660", "261"},
      {"10 minutes used", "15360", "256", 246, "14760", "246"},
      {"no minute gone", "15359", "255", 255, "15359", "255"},
      {"none left", "600", "10", 0, "0", "0"},
  };
  for (const auto& c : cases) {
    ResetSession();
    std::vector<std::string> lines = DoorSysLines();
    lines[17] = c.seconds;
    lines[18] = c.minutes;
    Put(lines);
    ReadDropFile();
    // Has to come after the read and before the write. Left out, MinutesLeft would still be 0 and
    // every case would go back with no time left.
    Session().MinutesLeft = c.minutesLeft;
    WriteDropFile();
    const std::string written = ReadFile("DOOR.SYS");
    EXPECT_EQ(LineOf(written, 18), c.writtenSeconds) << c.what;
    EXPECT_EQ(LineOf(written, 19), c.writtenMinutes) << c.what;
  }
}

// Read and written back with no minute gone, the BBS gets its own bytes.
TEST_F(DoorSysTest, ATrimmedFileWrittenBackUnchangedIsTheSameBytes) {
  std::vector<std::string> lines = DoorSysLines();
  for (std::string& line : lines) line = Trim(line);
  lines[8] = "N";
  lines[16] = "01-31-94";
  Put(lines);
  ReadDropFile();
  EXPECT_EQ(WrittenBack(), Joined(lines, "\r\n"));
}

// The older form of the file, as Maximus NG writes it: 31 lines, up to
// the daily download limit.
std::vector<std::string> OlderDoorSysLines() {
  return {
      "COM1:",
      "38400",
      "8",
      "2",
      "38400",
      "Y",
      "N",
      "N",
      "N",
      "Ada Quill",
      "Dover, DE",
      "302-555-0100",
      "302-555-0101",
      "",
      "100",
      "7",
      "03-09-26",
      "3600",
      "60",
      "GR",
      "24",
      "N",
      "",
      "1",
      "12/31/99",
      "5",
      "Z",
      "0",
      "0",
      "0",
      "9999",
  };
}

TEST_F(DoorSysTest, TheOlderFormOf31LinesIsReadAndGoesBackAsItCame) {
  const std::vector<std::string> lines = OlderDoorSysLines();
  Put(lines);
  ReadDropFile();
  const SessionInfo& s = Session();
  ExpectFields({
      {"ComPortNumber", N(s.ComPortNumber), "1"},
      {"LocalMode", N(s.LocalMode), "0"},
      {"NodeNumber", N(s.NodeNumber), "2"},
      {"UserName", s.UserName, "Ada Quill"},
      {"TimeLeftAtEntry", N(s.TimeLeftAtEntry), "60"},
      {"CallerAnsi", N(s.CallerAnsi), "-1"},
      {"DailyDownloadLimitKB", N(s.DailyDownloadLimitKB), "9999"},
      // The lines the file lacks leave their fields at their start values.
      {"BirthDate", s.BirthDate, ""},
      {"UserAlias", s.UserAlias, ""},
      {"RecordLocking", N(s.RecordLocking), "0"},
      {"LogonTime", s.LogonTime, ""},
      {"LogonMinute", N(s.LogonMinute), "0"},
      {"MessagesLeft", N(s.MessagesLeft), "0"},
  });
  EXPECT_EQ(WrittenBack(), Joined(lines, "\r\n"));

  // The file is written a second time without being read again, and it must still have 31 lines.
  // Only the two time lines change: 55 * 60 = 3300 seconds and 55 minutes.
  Session().MinutesLeft = 55;
  WriteDropFile();
  std::vector<std::string> expected = lines;
  expected[17] = "3300";
  expected[18] = "55";
  EXPECT_EQ(ReadFile("DOOR.SYS"), Joined(expected, "\r\n"));
}

// Between the two forms, every line that came goes back and no more.
TEST_F(DoorSysTest, AFileBetweenTheTwoFormsGoesBackWithItsOwnCountOfLines) {
  for (const size_t count : {32u, 40u, 43u, 44u, 51u}) {
    ResetSession();
    std::vector<std::string> lines = DoorSysLines();
    for (std::string& line : lines) line = Trim(line);
    lines[8] = "N";
    lines[16] = "01-31-94";
    lines.resize(count);
    Put(lines);
    ReadDropFile();
    EXPECT_EQ(N(Session().RecordLocking), count >= 40 ? "1" : "0") << count;
    EXPECT_EQ(Session().LogonTime, count >= 44 ? "21:07" : "") << count;
    EXPECT_EQ(WrittenBack(), Joined(lines, "\r\n")) << count;
  }
}

// ViSiON/3 keeps its users in UTF-8 and writes their names so. A text
// field that is UTF-8 is kept in code page 437, unless the sysop says the
// host speaks code page 437, and goes back as it came.
TEST_F(DoorSysTest, TextInUtf8IsKeptInCodePage437AndGoesBackAsItCame) {
  // An unchanged field goes back as its original bytes even when the conversion lost something:
  // the emoji has no code page 437 form and leaves two blanks side by side, yet the file gets it
  // back. In the box glyph case the two converted bytes are themselves valid UTF-8 for another
  // letter, so kept text must not be examined and converted a second time. The plain ASCII and
  // code page 437 names are kept unchanged.
  const struct {
    const char* what;
    std::string name;
    const char* charset;  // APHORIUM_CHARSET; nullptr: unset
    std::string kept;
  } cases[] = {
      {"UTF-8", "J\xc3\xbcrgen M\xc3\xbcller", nullptr, "J\x81rgen M\x81ller"},
      {"UTF-8 to a UTF-8 caller", "J\xc3\xbcrgen", "utf-8", "J\x81rgen"},
      {"UTF-8 on an ASCII line", "\xc3\x89mile", "ascii", "\x90mile"},
      {"a host of code page 437", "J\xc3\xbcrgen", "CP437", "J\xc3\xbcrgen"},
      {"code page 437 already", "J\x81rgen", nullptr, "J\x81rgen"},
      {"no code page 437 form", "\xce\xa9mega \xf0\x9f\x98\x80 Fan", nullptr, "\xeamega  Fan"},
      {"a box glyph", "\xe2\x94\x9c\xe2\x95\x9d", nullptr, "\xc3\xbc"},
      {"ASCII", "JOHN Q DOE", nullptr, "JOHN Q DOE"},
  };
  for (const auto& c : cases) {
    ResetSession();
    // The variable has to be in place before the read, which is where the text is converted.
    if (c.charset) {
      setenv("APHORIUM_CHARSET", c.charset, 1);
    } else {
      // An earlier case may have set the variable, as the CP437 case does just before one that
      // expects it unset.
      unsetenv("APHORIUM_CHARSET");
    }
    std::vector<std::string> lines = DoorSysLines();
    for (std::string& line : lines) line = Trim(line);
    lines[8] = "N";
    lines[16] = "01-31-94";
    lines[9] = c.name;
    lines[35] = c.name;
    Put(lines);
    ReadDropFile();
    EXPECT_EQ(Session().UserName, c.kept) << c.what;
    EXPECT_EQ(Session().UserAlias, c.kept) << c.what;
    EXPECT_EQ(WrittenBack(), Joined(lines, "\r\n")) << c.what;

    // Changed in the session, it goes back in the host's UTF-8.
    Session().UserAlias =
        "\x81"
        "ber";
    WriteDropFile();
    // The host counts as UTF-8 only when reading really converted the text. A file with plain
    // ASCII names gives no sign of UTF-8, so there the changed alias goes out as its code page 437
    // byte.
    const bool utf8 = c.kept != c.name;
    // The literals are split because a hex escape takes in every hex digit after it: written in
    // one piece, the b and e of "ber" would become part of the escape.
    EXPECT_EQ(LineOf(ReadFile("DOOR.SYS"), 36), utf8 ? "\xc3\xbc"
                                                       "ber"
                                                     : "\x81"
                                                       "ber")
        << c.what;
  }
  // The environment belongs to the whole process, so a value left here would reach the tests that
  // run after this one.
  unsetenv("APHORIUM_CHARSET");
}

TEST_F(DoorSysTest, WritesDataBitsWhereTheBbsHadItsParityText) {
  PutWith(3, "8N1");
  ReadDropFile();
  EXPECT_EQ(Session().ParityText, "8N1");
  WriteDropFile();
  EXPECT_NE(ReadFile("DOOR.SYS").find("\r\n14400\r\n8\r\n3\r\n"), std::string::npos);
}

// The -5 minutes give -5 * 60 = -300 seconds. The neighbouring lines are part of each search, so a
// blank in front of the 7 or of a minus sign would make it fail.
TEST_F(DoorSysTest, WritesAllNumbersPlainWithMinusForNegatives) {
  Put(DoorSysLines());
  ReadDropFile();
  Session().MinutesLeft = -5;
  Session().TimeCredits = -3;
  WriteDropFile();
  const std::string written = ReadFile("DOOR.SYS");
  EXPECT_NE(written.find("\r\n-300\r\n-5\r\nGR\r\n"), std::string::npos);
  EXPECT_NE(written.find("\r\n7\r\n-3\r\n"), std::string::npos);
}

TEST_F(DoorSysTest, LineRulesTakeTheTrimmedLineExactly) {
  // A date is put together from its first two characters, characters 4 and 5, and its last two:
  // "1/5/94" gives "1/", "/9" and "94". A time uses its first two and last two characters, so "7"
  // serves as both hour and minute: 7 * 60 + 7 = 427. User record 1 is what makes the caller the
  // sysop.
  const struct {
    int line;
    std::string text;
    // A function and not a value, because the field has to be looked up after the file was read.
    std::function<std::string()> field;
    std::string expected;
  } cases[] = {
      {1, "COM0:", [] { return N(Session().ComPortNumber) + " " + Session().ConnectSpeed; },
       "0 LOCAL"},
      {1, "COM2", [] { return N(Session().ComPortNumber) + " " + Session().ConnectSpeed; },
       "0 LOCAL"},
      {1, "com1:", [] { return N(Session().ComPortNumber) + " " + Session().ConnectSpeed; },
       "0 LOCAL"},
      {1, " COM3: ", [] { return N(Session().ComPortNumber) + " " + Session().ConnectSpeed; },
       "3 14400"},
      {1, "COM4:", [] { return N(Session().ComPortNumber) + " " + N(Session().LocalMode); }, "4 0"},
      {1, "COM0:", [] { return N(Session().LocalMode); }, "1"},
      {2, "LOCAL", [] { return N(Session().ComPortNumber) + " " + N(Session().LocalMode); }, "2 1"},
      {20, "gr", [] { return N(Session().CallerAnsi); }, "0"},
      {20, " GR ", [] { return N(Session().CallerAnsi); }, "-1"},
      {17, "1/5/94", [] { return Session().LastCallDate; }, "1/-/9-94"},
      {17, "01/31/1994", [] { return Session().LastCallDate; }, "01-31-94"},
      {17, "1/5", [] { return Session().LastCallDate; }, "1/--/5"},
      {17, "7", [] { return Session().LastCallDate; }, "7--7"},
      {17, "", [] { return Session().LastCallDate; }, "--"},
      {44, "9:05", [] { return N(Session().LogonMinute); }, "545"},
      {44, "00:00", [] { return N(Session().LogonMinute); }, "0"},
      {44, "23:59", [] { return N(Session().LogonMinute); }, "1439"},
      {44, "7", [] { return N(Session().LogonMinute); }, "427"},
      {44, "", [] { return N(Session().LogonMinute); }, "0"},
      {26, "1", [] { return N(Session().IsSysop); }, "1"},
      {26, "17", [] { return N(Session().IsSysop); }, "0"},
      {38, "y", [] { return N(Session().ErrorCorrected); }, "0"},
      {40, "N", [] { return N(Session().RecordLocking); }, "0"},
      {6, "y", [] { return N(Session().LocalDisplayOn); }, "0"},
      {6, "YES", [] { return N(Session().LocalDisplayOn); }, "0"},
      {3, "7E1", [] { return N(Session().DataBits); }, "7"},
      {15, "99999", [] { return N(Session().SecurityLevel); }, "99999"},
      {19, "30.5", [] { return N(Session().TimeLeftAtEntry); }, "30"},
      {10, "\tTAB\t", [] { return Session().UserName; }, "\tTAB\t"},
  };
  for (const auto& c : cases) {
    ResetSession();
    PutWith(c.line, c.text);
    ReadDropFile();
    EXPECT_EQ(c.field(), c.expected) << "line " << c.line << " \"" << c.text << '"';
  }
}

TEST_F(DoorSysTest, LocalModeFollowsConnectSpeedWhateverItWasBefore) {
  Put(DoorSysLines());
  // Starting from 1 shows that the read clears the flag for a remote caller; from 0 the check
  // would pass even if reading never touched it.
  Session().LocalMode = 1;
  ReadDropFile();
  EXPECT_EQ(Session().LocalMode, 0);
}

// BBS programs write "no limit" as one past a 16-bit field (32768) or as the
// top of a 32-bit count: the field holds its limit, and the text goes back as
// it came unless the session changed the value.
TEST_F(DoorSysTest, AStockValueBeyondItsFieldIsHeldAtTheLimitAndWrittenBackAsItCame) {
  // Indices are written as the line number minus 1. The values pass the limits in both directions:
  // 40000 is held at 32767, -40000 at -32768, and 4294967295 at 2147483647 in the 32-bit
  // SecurityLevel.
  std::vector<std::string> lines = DoorSysLines();
  lines[46 - 1] = "32768";
  lines[3 - 1] = "70000";
  lines[15 - 1] = "4294967295";
  lines[19 - 1] = "40000";
  lines[29 - 1] = "-40000";
  lines[52 - 1] = "65535";
  Put(lines);
  ReadDropFile();
  const SessionInfo& s = Session();
  EXPECT_EQ(s.MaxDailyFiles, 32767);
  EXPECT_EQ(s.DataBits, 32767);
  EXPECT_EQ(s.SecurityLevel, 2147483647);
  EXPECT_EQ(s.TimeLeftAtEntry, 32767);
  EXPECT_EQ(s.Downloads, -32768);
  EXPECT_EQ(s.MessagesLeft, 32767);

  Session().MinutesLeft = 45;
  Session().SecurityLevel = 60;
  WriteDropFile();
  const std::string written = ReadFile("DOOR.SYS");
  for (const auto& [line, text] : std::vector<std::pair<int, std::string>>{
           {46, "32768"}, {3, "70000"}, {29, "-40000"}, {52, "65535"}, {15, "60"}, {19, "45"}}) {
    EXPECT_EQ(LineOf(written, line), text) << "line " << line;
  }
}

// A line reads as its first 64 KiB, and the lines after it keep their places.
TEST_F(DoorSysTest, AMegabyteLineIsCarriedAsItsFirst64KiB) {
  const std::string huge(1 << 20, 'x');
  const std::string kept = huge.substr(0, 64 * 1024);
  PutWith(50, huge);
  ReadDropFile();
  EXPECT_EQ(Session().UserComment, kept);
  WriteDropFile();
  EXPECT_NE(ReadFile("DOOR.SYS").find("\r\n" + kept + "\r\n4\r\n"), std::string::npos);

  // The whole file is now one line without an end, far short of the 31 lines the format requires,
  // so reading has to fail.
  WriteFile("DOOR.SYS", std::string(1 << 20, 'y'));
  ResetSession();
  // The path is part of the session, so it is set after the reset.
  Session().DropFilePath = "DOOR.SYS";
  EXPECT_EQ(ReadFailure().number, 62);
}

// Every file this process writes is held to `bytes`, as on a disk that fills.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered. The hard limit stays as it was, because an ordinary process
  // may raise its soft limit again only up to the hard one, and the destructor depends on that.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    const rlimit limit{bytes, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_;
};

// The BBS's file is replaced in one step: a reader that had it open keeps
// reading the BBS's bytes, the name it has on disk finds the door's whole
// file, and no draft is left beside it.
TEST_F(DoorSysTest, WriteBackReplacesTheFileWholeUnderTheNameItHasOnDisk) {
  std::filesystem::create_directory("node1");
  const std::string bbs = Joined(DoorSysLines(), "\n");
  WriteFile("node1/door.sys", bbs);
  Session().DropFilePath = "NODE1\\DOOR.SYS";
  ReadDropFile();
  // Opened after the door's read and before its write, so this handle stands for a reader that is
  // in the middle of the old file.
  DosFile held("node1/door.sys", OpenMode::Input);
  WriteDropFile();

  // One byte larger than the old file, so that a longer file would show up as a difference. The
  // resize then cuts the buffer to the number of bytes actually read.
  std::string before(bbs.size() + 1, '\0');
  before.resize(held.Read(before.data(), before.size()));
  EXPECT_EQ(before, bbs);
  const std::string written = ReadFile("node1/door.sys");
  EXPECT_EQ(written.substr(0, 7), "COM2:\r\n");
  EXPECT_EQ(written.substr(written.size() - 3), "9\r\n");
  // A single entry rules out a leftover draft and also a second file under the upper-case name
  // from DropFilePath.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("node1"), {}), 1);
}

// An LF-only file grows when written back with CR LF, so a disk that held the
// BBS's file may not hold the door's.
TEST_F(DoorSysTest, AWriteBackThatFailsLeavesTheBbsFileAsItWas) {
  const std::string bbs = Joined(DoorSysLines(), "\n");
  WriteFile("DOOR.SYS", bbs);
  Session().DropFilePath = "DOOR.SYS";
  ReadDropFile();
  int number = 0;
  {
    // The inner block ends the limit before the checks, since it holds for every file the process
    // writes, test output sent to a file included. That is also why the number is stored outside
    // the block.
    const FileSizeLimit limit(bbs.size());
    number = FailureOf(WriteDropFile).number;
  }
  EXPECT_EQ(number, 61);
  EXPECT_EQ(ReadFile("DOOR.SYS"), bbs);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

}  // namespace
}  // namespace aph::test
