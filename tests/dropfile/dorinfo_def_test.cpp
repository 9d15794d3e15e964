/*
 * Checks how DORINFOx.DEF is read into the shared session and written back from it. A test puts
 * lines or a real file on disk, ReadDropFile fills Session(), and the fields or the file written
 * back are compared with what is expected. The format lacks some of what the session needs, so the
 * cases also cover values taken from elsewhere: the node from the file's name and the logon time
 * from the clock. Loops over cases reset the session first, and DropFilePath is set after that
 * reset because it is part of the session.
 */
#include "dropfile/dorinfo_def.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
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

// A DORINFO3.DEF with its optional 13th line, blanks left where BBS programs
// leave them.
std::vector<std::string> DorInfoLines() {
  return {
      "  The Lighthouse BBS  ",
      "Mark",
      "Hansen",
      "COM2",
      "38400 BAUD,N,8,1",
      "0",
      "Jane",
      "Doe",
      "Springfield, IL",
      "1",
      "50",
      "45",
      "-1",
  };
}

class DorInfoDefTest : public DropFileTest {
 public:
  // What reading DorInfoLines() as DORINFO3.DEF gives, and what the door
  // sets that the file lacks.
  static void ExpectFixtureFields() {
    // ConnectSpeed is the part of the baud line before its first blank, and PortSpeed repeats it.
    // UserName is the first and last name joined by a blank. MinutesLeft stays at 0, as reading
    // sets only TimeLeftAtEntry.
    const SessionInfo& s = Session();
    ExpectFields({
        {"DropFileBbsName", s.DropFileBbsName, "  The Lighthouse BBS  "},
        {"DorInfoSysopFirstName", s.DorInfoSysopFirstName, "Mark"},
        {"DorInfoSysopLastName", s.DorInfoSysopLastName, "Hansen"},
        {"ComPortText", s.ComPortText, "COM2"},
        {"ComPortNumber", N(s.ComPortNumber), "2"},
        {"LocalMode", N(s.LocalMode), "0"},
        {"IsSysop", N(s.IsSysop), "0"},
        {"BaudLine", s.BaudLine, "38400 BAUD,N,8,1"},
        {"ConnectSpeed", s.ConnectSpeed, "38400"},
        {"NetworkText", s.NetworkText, "0"},
        {"UserFirstName", s.UserFirstName, "Jane"},
        {"UserLastName", s.UserLastName, "Doe"},
        {"UserCity", s.UserCity, "Springfield, IL"},
        {"GraphicsText", s.GraphicsText, "1"},
        {"CallerAnsi", N(s.CallerAnsi), "-1"},
        {"SecurityLevel", N(s.SecurityLevel), "50"},
        {"TimeLeftAtEntry", N(s.TimeLeftAtEntry), "45"},
        {"MinutesLeft", N(s.MinutesLeft), "0"},
        // Not in the file: from its name, the clock and fixed values.
        {"UserName", s.UserName, "Jane Doe"},
        {"NodeNumber", N(s.NodeNumber), "3"},
        {"LocalDisplayOn", N(s.LocalDisplayOn), "-1"},
        {"PortSpeed", s.PortSpeed, "38400"},
        {"LogonTime", s.LogonTime, "21:07"},  // the fake clock's 21:07:09
        {"LogonMinute", N(s.LogonMinute), "1267"},
        {"TimesOn", N(s.TimesOn), "1"},
        {"LastCallDate", s.LastCallDate, "01-01-80"},
        // Fields DORINFOx.DEF does not carry keep their start values.
        {"BaudText", s.BaudText, ""},
        {"RecordLocking", N(s.RecordLocking), "0"},
        {"ErrorCorrected", N(s.ErrorCorrected), "0"},
    });
  }

 protected:
  // The default name matters beyond finding the file: its digit is what gives NodeNumber 3.
  void Put(const std::vector<std::string>& lines, const std::string& name = "DORINFO3.DEF") {
    PutDropFile(name, lines);
  }

  // The fixture's first `count` lines, with line `line` (from 1) replaced.
  void PutWith(int line, const std::string& text, size_t count = 13) {
    Put(LinesWith(DorInfoLines(), line, text, count));
  }
};

INSTANTIATE_TEST_SUITE_P(
    DorInfoDef, TextFormatTest,
    ::testing::Values(TextFormatCase{
        .format = &kDorInfoDef,
        .path = "DORINFO3.DEF",
        .lines = DorInfoLines(),
        .expectRead = DorInfoDefTest::ExpectFixtureFields,
        .kind = DropFileKind::DorInfoDef,
        .location = 40,
        .requiredLines = 12,
        .shortest = 12,
        .wait = 3,
        .colour = 12,  // light red
        .wideNumbers = {{11, "4294967296"}, {11, "4294967296", 11}, {12, "-99999999999", 12}},
    }));

// In "DORINFO3.DEF" the eighth character is the 3. A name one character shorter moves the count:
// "RA\DORINFO.DEF" ends in "\DORINFO.DEF", whose eighth character is the last O, so the node falls
// back to 1. DORINFO12.DEF has a 2 in that place and still has to give node 1, so two characters
// after DORINFO never count as a node.
TEST_F(DorInfoDefTest, TheNodeIsTheEighthOfThePathsLastTwelveCharacters) {
  std::filesystem::create_directory("RA");
  const struct {
    std::string path;
    std::int16_t node;
  } cases[] = {
      {"DORINFO3.DEF", 3}, {"RA\\DORINFO9.DEF", 9}, {"DORINFO2.TXT", 2},    {"DORINFOA.DEF", 1},
      {"DORINFO0.DEF", 1}, {"DORINFO.DEF", 1},      {"RA\\DORINFO.DEF", 1},
      // Node 10 and up, named by each host's own count: Synchronet's
      // hexadecimal (DORINFOA.DEF is node 10, DORINFO10.DEF node 16) or
      // ENiGMA's 0 for node 10. Only APHORIUM_NODE tells them apart.
      {"DORINFOF.DEF", 1}, {"DORINFO10.DEF", 1},    {"RA\\DORINFO12.DEF", 1},
      {"DORINFO1F.DEF", 1},
  };
  for (const auto& c : cases) {
    ResetSession();
    std::string file = c.path;
    // The file is created with a path the host system understands, while the session gets the DOS
    // spelling, so the read has to find the one from the other.
    std::replace(file.begin(), file.end(), '\\', '/');
    WriteFile(file, Joined(DorInfoLines(), "\r\n"));
    Session().DropFilePath = c.path;
    ReadDropFile();
    EXPECT_EQ(Session().NodeNumber, c.node) << c.path;
  }
}

// Only COM0 on line 4 makes the session local; the speed comes from line 5.
TEST_F(DorInfoDefTest, ThePortAndTheBaudLineDecideLocalOrRemote) {
  const struct {
    int line;
    std::string text;
    std::string expected;  // LocalMode ConnectSpeed|PortSpeed ComPortNumber IsSysop
  } cases[] = {
      {4, "COM0", "1 LOCAL|LOCAL 1 1"},
      {4, "COM1", "0 38400|38400 1 0"},
      {4, "COM4", "0 38400|38400 4 0"},
      {4, "COM5", "0 38400|38400 1 0"},
      {4, "com0", "0 38400|38400 1 0"},
      {4, "COM0 ", "0 38400|38400 1 0"},
      {4, "", "0 38400|38400 1 0"},
      {5, "2400 BAUD,N,8,1", "0 2400|2400 2 0"},
      {5, "2400", "0 | 2 0"},
      {5, " 2400 BAUD", "0 | 2 0"},
      {5, "LOCAL BAUD", "1 LOCAL|LOCAL 2 0"},
  };
  for (const auto& c : cases) {
    ResetSession();
    PutWith(c.line, c.text);
    ReadDropFile();
    const SessionInfo& s = Session();
    EXPECT_EQ(N(s.LocalMode) + " " + s.ConnectSpeed + "|" + s.PortSpeed + " " + N(s.ComPortNumber) +
                  " " + N(s.IsSysop),
              c.expected)
        << "line " << c.line << " \"" << c.text << '"';
  }
}

TEST_F(DorInfoDefTest, LineRulesTakeTheLineAsTheFormatSays) {
  const struct {
    int line;
    std::string text;
    std::function<std::string()> field;
    std::string expected;
  } cases[] = {
      {10, "", [] { return N(Session().CallerAnsi); }, "-1"},
      {10, " 0", [] { return N(Session().CallerAnsi); }, "0"},
      {10, "0 ", [] { return N(Session().CallerAnsi); }, "-1"},
      {10, "2", [] { return N(Session().CallerAnsi); }, "-1"},
      {7, " JANE ", [] { return Session().UserName; }, " JANE  Doe"},
      {11, "  60.5", [] { return N(Session().SecurityLevel); }, "60"},
      {12, "40000", [] { return N(Session().TimeLeftAtEntry); }, "32767"},
  };
  for (const auto& c : cases) {
    ResetSession();
    PutWith(c.line, c.text);
    ReadDropFile();
    EXPECT_EQ(c.field(), c.expected) << "line " << c.line << " \"" << c.text << '"';
  }
}

TEST_F(DorInfoDefTest, WritesBackTheSessionAsItStandsAtTheEnd) {
  Put(DorInfoLines());
  ReadDropFile();
  Session().SecurityLevel = 10;
  Session().MinutesLeft = -5;
  WriteDropFile();
  std::vector<std::string> expected = DorInfoLines();
  expected[1 - 1] = "The Lighthouse BBS";
  expected[11 - 1] = " 10";  // a sign position before a number of 0 and up
  expected[12 - 1] = "-5";
  EXPECT_EQ(ReadFile("DORINFO3.DEF"), Joined(expected, "\r\n"));
}

TEST_F(DorInfoDefTest, WritesLineFourAndTheThirteenthAsTheSessionHasThem) {
  const struct {
    int line;
    std::string text;
    size_t count;
    std::vector<std::string> written;  // lines 4, 5 and the 13th, when written
  } cases[] = {
      {4, "COM0", 13, {"COM0", "38400 BAUD,N,8,1", "-1"}},
      {4, "COM5", 13, {"COM5", "38400 BAUD,N,8,1", "-1"}},
      {5, "LOCAL 0", 13, {"COM0", "LOCAL 0", "-1"}},  // any local session
      {13, "", 13, {"COM2", "38400 BAUD,N,8,1"}},
      {13, " ", 13, {"COM2", "38400 BAUD,N,8,1", " "}},
      {1, "Lighthouse", 12, {"COM2", "38400 BAUD,N,8,1"}},
  };
  for (const auto& c : cases) {
    ResetSession();
    PutWith(c.line, c.text, c.count);
    ReadDropFile();
    const std::string written = WrittenBack();
    std::vector<std::string> lines = {LineOf(written, 4), LineOf(written, 5)};
    // LineOf gives an empty string both for an empty line and for one that is not there, so the
    // count of line ends below is what proves that no empty 13th line was written.
    if (!LineOf(written, 13).empty()) lines.push_back(LineOf(written, 13));
    EXPECT_EQ(lines, c.written) << "line " << c.line << " \"" << c.text << '"';
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), c.written.size() == 3 ? 13 : 12);
  }
}

// IcyBoard writes 16 lines. What follows the 13th keeps its place, even
// when the 13th is empty.
TEST_F(DorInfoDefTest, IcyBoardsLinesPastTheThirteenthGoBackInTheirPlace) {
  // With nothing after it an empty 13th line is left out, but here it must be written, or the
  // three lines behind it would each move up by one.
  const std::vector<std::string> icyBoard = {"1", "Jane Doe", "38400"};
  for (const std::string thirteenth : {"-1", ""}) {
    ResetSession();
    std::vector<std::string> lines = LinesWith(DorInfoLines(), 13, thirteenth);
    lines.insert(lines.end(), icyBoard.begin(), icyBoard.end());
    Put(lines);
    ReadDropFile();
    const std::string written = WrittenBack();
    EXPECT_EQ(LineOf(written, 13), thirteenth);
    const std::vector<std::string> past = {LineOf(written, 14), LineOf(written, 15),
                                           LineOf(written, 16)};
    EXPECT_EQ(past, icyBoard) << '"' << thirteenth << '"';
    // 13 lines of the format and 3 more, each with its own line end.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 16);
  }
}

// The real files come back byte for byte except lines 11 and 12, which this
// format writes with a sign position: "50" goes back as " 50".
TEST_F(DorInfoDefTest, RealFilesReadAsTheirSessionAndComeBackButForTheSignPositions) {
  const struct {
    std::string file;
    std::string userName;
    std::string bbsName;
    std::int16_t node;
  } cases[] = {
      // Synchronet upper-cases everything.
      {"synchronet-remote/DORINFO2.DEF", "JANE DOE", "THE LIGHTHOUSE BBS", 2},
      // Mystic names its file DORINFO1.DEF on every node.
      {"mystic-remote/DORINFO1.DEF", "Jane Doe", "The Lighthouse BBS", 1},
  };
  for (const auto& c : cases) {
    ResetSession();
    const std::string bbs = PutRealFile(c.file);
    // An ASSERT leaves the test at once, as the comparisons below mean nothing without the file's
    // bytes.
    ASSERT_FALSE(bbs.empty()) << c.file;
    ReadDropFile();
    const SessionInfo& s = Session();
    EXPECT_EQ(s.UserName, c.userName) << c.file;
    EXPECT_EQ(s.DropFileBbsName, c.bbsName) << c.file;
    EXPECT_EQ(s.NodeNumber, c.node) << c.file;
    EXPECT_EQ(s.SecurityLevel, 50) << c.file;
    EXPECT_EQ(s.TimeLeftAtEntry, 45) << c.file;
    EXPECT_EQ(s.CallerAnsi, -1) << c.file;
    EXPECT_EQ(s.ComPortNumber, 1) << c.file;
    EXPECT_EQ(s.ConnectSpeed, "38400") << c.file;
    EXPECT_EQ(s.PortSpeed, "38400") << c.file;
    EXPECT_EQ(s.LocalMode, 0) << c.file;

    std::string expected = bbs;
    // The line ends on both sides make sure a whole line is found and not digits inside another
    // one. Adding 2 steps over the leading CR LF, so "50" becomes " 50" and "45" becomes " 45";
    // every other byte of the file has to come back unchanged.
    for (const char* number : {"\r\n50\r\n", "\r\n45\r\n"}) {
      const size_t at = expected.find(number);
      ASSERT_NE(at, std::string::npos) << c.file;
      expected.insert(at + 2, " ");
    }
    EXPECT_EQ(WrittenBack(), expected) << c.file;
  }
}

}  // namespace
}  // namespace aph::test
