/*
 * Checks how a drop file path is matched to a reader, what reason is given for the match, what the
 * screen shows when nothing matches, and what the writer does in two special sessions. Outcome()
 * carries the first group: it clears the shared session and screen, sets the path, runs
 * ReadDropFile and turns the result into one string. That string is either Read(kind) or the
 * screen text, so one table can hold accepted and refused paths. The writer tests set Session()
 * directly and then look at the screen, the clock and the files on disk.
 */
#include "dropfile/drop_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "dropfile/session_info.h"
#include "platform/failure.h"
#include "tests/dropfile/drop_file_fixture.h"

namespace aph::test {
namespace {

// Five screen rows as ScreenText(5) returns them: a blank row, three rows of text and another
// blank row.
constexpr const char* kConfigurationError =
    "\n"
    "Configuration error!  You must specify the path to one of the following:\n"
    "USER.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,\n"
    "DORINFOx.DEF, SFDOORS.DAT or CHAIN.TXT.\n"
    "\n";

class DropFileChoiceTest : public DropFileTest {
 protected:
  // Reads `path` and says what came of it: the kind of the reader that ran,
  // whether or not it found its file, or what the local screen shows when the
  // program ended.
  std::string Outcome(const std::string& path) {
    // A table calls this once per case, so a kind or a screen left by the case before would
    // otherwise pass for this one's result.
    ResetSession();
    TheLocalScreen() = LocalScreen();
    Session().DropFilePath = path;
    // A ProgramEnd yields the screen. Any other Failure falls through to the kind, which the
    // reader has set before it tries to open the file.
    try {
      ReadDropFile();
    } catch (const ProgramEnd&) {
      return ScreenText(5);
    } catch (const Failure&) {
    }
    return Read(Session().DropFileKind);
  }

  static std::string Read(DropFileKind kind) {
    return "read kind " + std::to_string(static_cast<int>(kind));
  }
};

TEST_F(DropFileChoiceTest, TheTailOfThePathChoosesTheFormatInOrder) {
  std::filesystem::create_directories("bbs/node2");
  const std::string doorSys = Joined(DoorSysLines(), "\r\n");
  // These are the only two files written. An accepted path that names some other file still
  // passes, because the kind alone is compared.
  WriteFile("XDOOR.SYS", doorSys);
  WriteFile("bbs/node2/DOOR.SYS", doorSys);
  const struct {
    std::string path;
    std::string outcome;
  } cases[] = {
      {"BBS\\NODE2\\DOOR.SYS", Read(DropFileKind::DoorSys)},
      {"XDOOR.SYS", Read(DropFileKind::DoorSys)},
      {"C:\\BBS\\NODE1\\DOOR32.SYS", Read(DropFileKind::Door32Sys)},
      {"DOOR32.SYS", Read(DropFileKind::Door32Sys)},
      {"C:\\PCB\\PCBOARD.SYS", Read(DropFileKind::PcBoardSys)},
      {"C:\\PCB\\USERS.SYS", Read(DropFileKind::UsersSys)},
      {"CALLINFO.BBS", Read(DropFileKind::CallInfoBbs)},
      {"C:\\WC\\CHAIN.TXT", Read(DropFileKind::ChainTxt)},
      {"DORINFO1.DEF", Read(DropFileKind::DorInfoDef)},
      {"C:\\RA\\DORINFO.DEF", Read(DropFileKind::DorInfoDef)},
      {"DORINFO2.TXT", Read(DropFileKind::DorInfoDef)},
      {"SFDOORS.DAT", Read(DropFileKind::SfDoorsDat)},
      {"USER.SYS", kConfigurationError},
      // Two characters name node 10 and up.
      {"C:\\BBS\\DORINFO12.DEF", Read(DropFileKind::DorInfoDef)},
      {"DORINFO1F.DEF", Read(DropFileKind::DorInfoDef)},
      {"DORINFO123.DEF", kConfigurationError},
      {"DORINFO\\1.DEF", kConfigurationError},
      {"DORINFO10.TXT", kConfigurationError},
      // The path is as the configuration writes it; the name counts in any case.
      {"C:\\BBS\\door.sys", Read(DropFileKind::DoorSys)},
      {"node3/Dorinfo1f.def", Read(DropFileKind::DorInfoDef)},
      {"DOOR.SY", kConfigurationError},
      {"", kConfigurationError},
      {"C:\\BBS\\DOOR.SYS.BAK", kConfigurationError},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.path), c.outcome) << c.path;
}

// The wording changes when the path is no longer than the tail compared: "the path is" instead of
// "the last 8 characters". The quoted part keeps the path's own case, and a path that matches
// nothing gives an empty reason.
TEST(DropFileChoiceReason, NamesTheFormatAndTheCharactersThatChoseIt) {
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {"DOOR.SYS", "DOOR.SYS: the path is \"DOOR.SYS\""},
      {"C:\\BBS\\DOOR.SYS", "DOOR.SYS: the last 8 characters of the path are \"DOOR.SYS\""},
      {"DORINFO1.DEF", "DORINFO: the path, \"DORINFO1.DEF\", holds \"DORINFO\""},
      {"/srv/bbs/node3/door.sys", "DOOR.SYS: the last 8 characters of the path are \"door.sys\""},
      {"C:\\RBBS\\DORINFO2.DEF",
       "DORINFO: the last 12 characters of the path, \"DORINFO2.DEF\", hold \"DORINFO\""},
      // PCBOARD.SYS is tried before DOOR.SYS, USERS.SYS before DOOR32.SYS.
      {"C:\\PCB\\PCBOARD.SYS",
       "PCBOARD.SYS: the last 11 characters of the path are \"PCBOARD.SYS\""},
      {"C:\\SBBS\\NODE16\\DORINFO10.DEF",
       "DORINFO: the path ends in \"DORINFO10.DEF\", of the form \"DORINFO??.DEF\""},
      {"C:\\CALLER.TXT", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DropFileChoice(c.path), c.reason) << c.path;
}

TEST_F(DropFileChoiceTest, TheConfigurationErrorBeepsAndWaitsTwoSeconds) {
  EXPECT_EQ(Outcome("C:\\BBS\\EXITINFO.BBS"), kConfigurationError);
  EXPECT_EQ(TheLocalScreen().BeepCount(), 1);
  EXPECT_EQ(SecondsWaited(), 2);
}

TEST_F(DropFileChoiceTest, UserInfoDatReadsTheDoorSysBesideItFirst) {
  std::filesystem::create_directory("node1");
  WriteFile("node1/USERINFO.DAT", "JANE DOE\r\n");
  Session().DropFilePath = "NODE1\\USERINFO.DAT";
  // Without a DOOR.SYS in node1 the first half of the read fails, before USERINFO.DAT is reached.
  const Failure failure = ReadFailure();
  EXPECT_EQ(failure.number, 53);
  EXPECT_EQ(failure.line, 30);
  // The failed half keeps path and kind in agreement for the error trap.
  EXPECT_EQ(Session().DropFilePath, "NODE1\\DOOR.SYS");
  EXPECT_EQ(Session().DropFileKind, DropFileKind::DoorSys);

  WriteFile("node1/DOOR.SYS", Joined(DoorSysLines(), "\r\n"));
  // Outcome() sets the path anew, which matters because the failed read left it at DOOR.SYS. After
  // a full read the path must be back at USERINFO.DAT.
  EXPECT_EQ(Outcome("NODE1\\USERINFO.DAT"), Read(DropFileKind::UserInfoDat));
  EXPECT_EQ(Session().DropFilePath, "NODE1\\USERINFO.DAT");
}

class WriteDropFileTest : public DropFileTest {};

TEST_F(WriteDropFileTest, WithNothingReadItSaysSoAndGoesOn) {
  for (const std::string path : {"", "C:\\BBS\\DOOR.SYS"}) {
    ResetSession();
    TheLocalScreen() = LocalScreen();
    Session().DropFilePath = path;
    WriteDropFile();
    const std::string message = "Error writing " + path;
    // Only the start of the row is compared, since RowText returns it with its trailing blanks.
    EXPECT_EQ(TheLocalScreen().RowText(1).substr(0, message.size()), message);
    EXPECT_EQ(TheLocalScreen().CursorRow(), 2);
    EXPECT_EQ(TheLocalScreen().BeepCount(), 1);
  }
  EXPECT_EQ(SecondsWaited(), 0);
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

TEST_F(WriteDropFileTest, UserInfoDatSessionsWriteOnlyTheDoorSysBesideIt) {
  std::filesystem::create_directory("node1");
  WriteFile("node1/USERINFO.DAT", "left as it was\r\n");
  Session().DropFilePath = "NODE1\\USERINFO.DAT";
  // The kind is set by hand with no read before it, which shows that the writer goes by the
  // session alone.
  Session().DropFileKind = DropFileKind::UserInfoDat;
  Session().UserName = "JANE DOE";
  Session().MinutesLeft = 12;
  WriteDropFile();
  EXPECT_EQ(ReadFile("node1/USERINFO.DAT"), "left as it was\r\n");
  const std::string doorSys = ReadFile("node1/DOOR.SYS");
  // One line feed for each of the 52 lines of a DOOR.SYS, the same number DoorSysLines() holds.
  EXPECT_EQ(std::count(doorSys.begin(), doorSys.end(), '\n'), 52);
  // The line ends on both sides make sure the name fills a whole line.
  EXPECT_NE(doorSys.find("\r\nJANE DOE\r\n"), std::string::npos);
  EXPECT_EQ(Session().DropFilePath, "NODE1\\USERINFO.DAT");
}

}  // namespace
}  // namespace aph::test
