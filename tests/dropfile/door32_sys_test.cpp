#include "dropfile/door32_sys.h"

#include <gtest/gtest.h>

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

// A telnet node's DOOR32.SYS, blanks around some lines.
std::vector<std::string> Door32Lines() {
  return {
      "2",  " 7 ", "38400", "The Lighthouse BBS v3.19", "17", "  JOHN Q DOE  ", " JQD", "110",
      "59", "1",   "3",
  };
}

// Lays down variants of the fixture. ExpectFixtureFields has to stay public and static, since the
// TextFormatCase below names it from outside the class.
class Door32SysTest : public DropFileTest {
 public:
  // What reading Door32Lines() gives.
  static void ExpectFixtureFields() {
    const SessionInfo& s = Session();
    // Type 2 with handle " 7 " gives the device fd:7 and sets CallerTelnet. ComPortNumber is 1
    // because the caller is remote; it is not the handle's number.
    ExpectFields({
        {"ComPortText", s.ComPortText, "7"},
        {"ConnectSpeed", s.ConnectSpeed, "38400"},
        {"DropFileBbsName", s.DropFileBbsName, "The Lighthouse BBS v3.19"},
        {"UserRecordNumber", N(s.UserRecordNumber), "17"},
        {"UserName", s.UserName, "JOHN Q DOE"},
        {"UserFirstName", s.UserFirstName, "JOHN"},
        {"UserAlias", s.UserAlias, "JQD"},
        {"SecurityLevel", N(s.SecurityLevel), "110"},
        {"TimeLeftAtEntry", N(s.TimeLeftAtEntry), "59"},
        {"GraphicsText", s.GraphicsText, "1"},
        {"CallerAnsi", N(s.CallerAnsi), "-1"},
        {"NodeNumber", N(s.NodeNumber), "3"},
        {"LocalMode", N(s.LocalMode), "0"},
        {"ComPortNumber", N(s.ComPortNumber), "1"},
        {"CallerDevice", s.CallerDevice, "fd:7"},
        {"CallerTelnet", N(s.CallerTelnet), "1"},
        // What the file does not say comes from the clock at door start.
        {"LocalDisplayOn", N(s.LocalDisplayOn), "-1"},
        {"LogonTime", s.LogonTime, "21:07"},
        {"LogonMinute", N(s.LogonMinute), "1267"},
        {"TimesOn", N(s.TimesOn), "1"},
        {"LastCallDate", s.LastCallDate, "03-05-96"},
    });
  }

 protected:
  void Put(const std::vector<std::string>& lines) { PutDropFile("DOOR32.SYS", lines); }

  // Replaces one line, counted from 1, while the type stays 2, so a row about another line always
  // runs as a remote session.
  void PutWith(int line, const std::string& text) { Put(LinesWith(Door32Lines(), line, text)); }
};

// Runs the shared text format tests on DOOR32.SYS. All eleven lines are required, and writtenBack
// is false because this format is only read.
INSTANTIATE_TEST_SUITE_P(Door32Sys, TextFormatTest,
                         ::testing::Values(TextFormatCase{
                             .format = &kDoor32Sys,
                             .path = "DOOR32.SYS",
                             .lines = Door32Lines(),
                             .expectRead = Door32SysTest::ExpectFixtureFields,
                             .kind = DropFileKind::Door32Sys,
                             .location = 140,
                             .requiredLines = 11,
                             .wideNumbers = {{5, "99999999999"},
                                             {8, "99999999999"},
                                             {9, "99999999999"},
                                             {11, "99999999999"}},
                             .writtenBack = false,
                         }));

TEST_F(Door32SysTest, LineRules) {
  using Get = std::function<std::string()>;
  // Codes 1 to 4 and the known names other than ASCII give -1. An unknown code such as 5, an
  // unknown name such as VT100 and an empty line all fall back to 0.
  const Get ansi = [] { return N(Session().CallerAnsi); };
  // GraphicsText keeps the line's own text, trimmed: " 2 " becomes 2, but the name ANSI is not
  // turned into its code.
  const Get graphics = [] { return Session().GraphicsText; };
  const Get firstName = [] { return Session().UserFirstName; };
  const struct {
    int line;
    std::string text;
    Get field;
    std::string expected;
  } cases[] = {
      // ASCII, ANSI, AVATAR, RIP, MAX: all but ASCII speak ANSI.
      {10, "0", ansi, "0"},
      {10, "1", ansi, "-1"},
      {10, "2", ansi, "-1"},
      {10, "3", ansi, "-1"},
      {10, "4", ansi, "-1"},
      {10, "5", ansi, "0"},
      {10, "", ansi, "0"},
      // Maximus NG and others write the emulation's name, in any case.
      {10, "ANSI", ansi, "-1"},
      {10, "ascii", ansi, "0"},
      {10, " Avatar ", ansi, "-1"},
      {10, "rip", ansi, "-1"},
      {10, "ANSI", graphics, "ANSI"},
      {10, "VT100", ansi, "0"},
      {10, " 2 ", graphics, "2"},
      {6, " CHER ", firstName, ""},
      {6, " CHER ", [] { return Session().UserName; }, "CHER"},
      {4, "  Mystic BBS 1.12 A47  ", [] { return Session().DropFileBbsName; },
       "Mystic BBS 1.12 A47"},
      // A host's "no limit" is held at the field's limit.
      {9, "65535", [] { return N(Session().TimeLeftAtEntry); }, "32767"},
      {11, "0", [] { return N(Session().NodeNumber); }, "0"},
  };
  for (const auto& c : cases) {
    // Starts each row from a fresh session, so that a value from the row before cannot stand in
    // for one this row failed to set.
    ResetSession();
    PutWith(c.line, c.text);
    ReadDropFile();
    EXPECT_EQ(c.field(), c.expected) << "line " << c.line << " \"" << c.text << "\"";
  }
}

// Through ReadDropFile, so that LocalMode is the one start-up acts on.
TEST_F(Door32SysTest, TheCommTypeSaysWhereTheCallerIs) {
  const struct {
    std::string type, handle, speed;
    // What the session must hold. LOCAL marks a local session, so a remote caller whose speed line
    // is empty or says LOCAL gets SERIAL or TELNET instead, by type. Any other speed stays as
    // written, even 0.
    std::string connectSpeed;
    int localMode, port;
    // The handle's text after "fd:", with leading zeros kept, so 0009 gives fd:0009. It is empty
    // for a local session.
    std::string device;
    int telnet;
  } cases[] = {
      {"0", "0", "0", "LOCAL", 1, 0, "", 0},
      {"0", "-1", "38400", "LOCAL", 1, 0, "", 0},  // a local node's handle is not used
      {"", "5", "38400", "LOCAL", 1, 0, "", 0},
      {"1", "4", "19200", "19200", 0, 1, "fd:4", 0},
      {"1", "4", "", "SERIAL", 0, 1, "fd:4", 0},
      {"2", "0", "115200", "115200", 0, 1, "fd:0", 1},
      {"2", "65535", "", "TELNET", 0, 1, "fd:65535", 1},
      {"2", "5", "LOCAL", "TELNET", 0, 1, "fd:5", 1},
      {"1", "5", "LOCAL", "SERIAL", 0, 1, "fd:5", 0},
      {"2", "0009", "0", "0", 0, 1, "fd:0009", 1},
      {"3", "5", "38400", "38400", 0, 1, "fd:5", 1},  // unknown: telnet
  };
  for (const auto& c : cases) {
    ResetSession();
    // The three lines are replaced together because the outcome depends on their combination:
    // handle 5 at 38400 is local under an empty type and telnet under type 3.
    std::vector<std::string> lines = Door32Lines();
    lines[0] = c.type;
    lines[1] = c.handle;
    lines[2] = c.speed;
    Put(lines);
    ReadDropFile();
    const SessionInfo& s = Session();
    const std::string what = "type \"" + c.type + "\" handle \"" + c.handle + "\"";
    EXPECT_EQ(s.ConnectSpeed, c.connectSpeed) << what;
    EXPECT_EQ(s.LocalMode, c.localMode) << what;
    EXPECT_EQ(s.ComPortNumber, c.port) << what;
    EXPECT_EQ(s.CallerDevice, c.device) << what;
    EXPECT_EQ(s.CallerTelnet, c.telnet) << what;
    // The handle is kept as text even for a local session, where no device is made from it. The
    // table's handles have no blanks, so the trimmed field equals the line.
    EXPECT_EQ(s.ComPortText, lines[1]) << what;
  }
}

// A host that runs the door on standard input and output may write no real
// handle: the sysop's setting can still name the line, so reading goes on.
TEST_F(Door32SysTest, AHandleThatIsNoDescriptorIsLeftForTheLineToRefuse) {
  for (const std::string type : {"1", "2"}) {
    // 65536 is one past the highest handle in the table above; the others are negative, empty or
    // not wholly a number.
    for (const std::string handle : {"-1", "65536", "", "5x"}) {
      ResetSession();
      std::vector<std::string> lines = Door32Lines();
      lines[0] = type;
      lines[1] = handle;
      Put(lines);
      // A failure number of 0 means the read went through without a failure.
      EXPECT_EQ(ReadFailure().number, 0) << type << " \"" << handle << "\"";
      EXPECT_EQ(Session().CallerDevice, "fd:" + handle);
    }
  }
}

// The host reads nothing back: the file stays byte for byte, under the name
// it has on disk, and no draft is left beside it.
TEST_F(Door32SysTest, NothingIsWrittenBack) {
  // The session asks for the upper-case name in both turns, so the second one needs the lookup to
  // find a file whose name differs in case.
  for (const std::string onDisk : {"DOOR32.SYS", "door32.sys"}) {
    ResetSession();
    std::filesystem::remove_all(onDisk);
    const std::string bytes = Joined(Door32Lines(), "\r\n");
    WriteFile(onDisk, bytes);
    Session().DropFilePath = "DOOR32.SYS";
    ReadDropFile();
    EXPECT_EQ(Session().UserName, "JOHN Q DOE") << onDisk;
    // Both values differ from the file's 59 minutes and level 110, so a writer that did touch the
    // file would change its bytes.
    Session().MinutesLeft = 12;
    Session().SecurityLevel = 20;
    WriteDropFile();
    EXPECT_EQ(ReadFile(onDisk), bytes) << onDisk;
    // Comparing the whole directory with one name catches a leftover draft as well as a file that
    // came back under another spelling.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{onDisk});
    EXPECT_EQ(TheLocalScreen().BeepCount(), 0);
    // The next turn needs an empty directory: where names differ by case, this file would stay
    // beside the new one and be listed too.
    std::filesystem::remove(onDisk);
  }
}

}  // namespace
}  // namespace aph::test
