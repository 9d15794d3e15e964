#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "tests/e2e/sysop_screen.h"

namespace aph::test {
namespace {

namespace fs = std::filesystem;

// A session on the drop files a real BBS program wrote, run in a copy of its
// folder with the caller on COM1. Every one describes Jane Doe, level 50,
// with 45 minutes left.
struct RealDropFile {
  std::string name;
  std::string folder;
  std::string dropFile;
  // Where the time left comes back: a text line of `writtenFile`, in units of
  // `seconds` (CHAIN.TXT counts seconds), or at offset 109 of a PCBOARD.SYS
  // when `line` is 0.
  std::string writtenFile;
  int line;
  int seconds = 1;
};

void PrintTo(const RealDropFile& c, std::ostream* out) { *out << c.name; }

std::string Lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

class RealDropFiles : public SysopScreen, public ::testing::WithParamInterface<RealDropFile> {
 protected:
  void CopyFolder(const std::string& folder) {
    fs::remove(fs::path(Dir()) / "DOOR.SYS");  // the run's own, for other tests
    const fs::path from = fs::path(APHORIUM_FIXTURE_DIR) / "dropfiles" / folder;
    for (const auto& entry : fs::directory_iterator(from)) {
      fs::copy_file(entry.path(), fs::path(Dir()) / entry.path().filename());
    }
  }

  int TimeLeftWrittenBack(const RealDropFile& c) {
    const std::string written = ReadFile(c.writtenFile);
    if (c.line > 0) return std::stoi(LineOf(written, c.line)) / c.seconds;
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(written.at(at)); };
    return static_cast<std::int16_t>(byte(109) | byte(110) << 8);
  }

  // The session up to its end, once the caller quit at the menu.
  void ExpectShownAndWrittenBack(const RealDropFile& c) {
    const DoorEnd end = EndPressingKeys();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0);
    EXPECT_FALSE(Exists("LINTEL.ERR")) << ReadFile("LINTEL.ERR");
    ExpectStatusRows();
    const int timeLeft = TimeLeftWrittenBack(c);
    EXPECT_TRUE(timeLeft == 45 || timeLeft == 44) << timeLeft;
  }

  void ExpectStatusRows();

  void Arrange(const RealDropFile& c) {
    CopyFolder(c.folder);
    WriteFile("PITHOS.CNF", c.dropFile + "\r\nThe Lighthouse BBS\r\nMark\r\nHansen\r\n");
  }
};

TEST_P(RealDropFiles, RunASessionShownOnTheStatusRowsAndWrittenBack) {
  const RealDropFile& c = GetParam();
  Arrange(c);
  Start(OnTheTerminal());
  ToMenu();
  caller_.Type("q");
  ExpectShownAndWrittenBack(c);
}

// The same files on a telnet node of a host that hands the door the caller's
// socket on standard input and output: the setting says so, whatever line
// the file names.
TEST_P(RealDropFiles, RunWithTheCallerOnATelnetSocketTheSettingNames) {
  const RealDropFile& c = GetParam();
  Arrange(c);
  FarEnd client{FarEnd::OverTcp{}};
  DoorStart start;
  start.console = sysop_.Device();
  start.socket = client.DoorSocket();
  start.socketOnStdio = true;
  start.env = {{"APHORIUM_CALLER", "stdio"}, {"APHORIUM_PROTOCOL", "telnet"}};
  Start(start);
  ASSERT_TRUE(client.Await("\x1b[6n", kPatience)) << client.Seen();
  client.Type("\x1b[24;80R");
  ASSERT_TRUE(client.Await("to Continue", kPatience)) << client.Seen();
  client.Type("\r");
  ASSERT_TRUE(client.Await("Enter choice: ", kPatience)) << client.Unawaited();
  client.Type("q");
  ExpectShownAndWrittenBack(c);
}

void RealDropFiles::ExpectStatusRows() {
  // The last two rows of the sysop's screen are the status rows.
  const std::string screen = LeftOnScreen();
  const size_t lastRows = screen.rfind('\n', screen.rfind('\n', screen.size() - 2) - 1);
  const std::string status = Lower(screen.substr(lastRows == std::string::npos ? 0 : lastRows));
  EXPECT_NE(status.find("jane doe"), std::string::npos) << screen;
  EXPECT_NE(status.find("=50 "), std::string::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(
    Pithos, RealDropFiles,
    ::testing::Values(
        RealDropFile{"MysticDoorSys", "mystic-remote", "DOOR.SYS", "DOOR.SYS", 19},
        RealDropFile{"MysticChainTxt", "mystic-remote", "CHAIN.TXT", "CHAIN.TXT", 16, 60},
        RealDropFile{"MysticDorInfo1Def", "mystic-remote", "DORINFO1.DEF", "DORINFO1.DEF", 12},
        RealDropFile{"SynchronetDoorSys", "synchronet-remote", "DOOR.SYS", "DOOR.SYS", 19},
        RealDropFile{"SynchronetChainTxt", "synchronet-remote", "CHAIN.TXT", "CHAIN.TXT", 16, 60},
        RealDropFile{"SynchronetDorInfo2Def", "synchronet-remote", "DORINFO2.DEF", "DORINFO2.DEF",
                     12},
        RealDropFile{"SynchronetCallInfoBbs", "synchronet-remote", "CALLINFO.BBS", "CALLINFO.BBS",
                     5},
        RealDropFile{"SynchronetSfDoorsDat", "synchronet-remote", "SFDOORS.DAT", "SFDOORS.DAT", 7},
        RealDropFile{"SynchronetPcBoardSys", "synchronet-remote", "PCBOARD.SYS", "PCBOARD.SYS", 0},
        RealDropFile{"SynchronetUsersSys", "synchronet-remote", "USERS.SYS", "PCBOARD.SYS", 0},
        RealDropFile{"PcBoardPcBoardSys", "pcboard-remote", "PCBOARD.SYS", "PCBOARD.SYS", 0},
        RealDropFile{"PcBoardUsersSys", "pcboard-remote", "USERS.SYS", "PCBOARD.SYS", 0},
        RealDropFile{"SpitfireSfDoorsDat", "spitfire-remote", "SFDOORS.DAT", "SFDOORS.DAT", 7},
        RealDropFile{"Wildcat2CallInfoBbs", "wildcat2-remote", "CALLINFO.BBS", "CALLINFO.BBS", 5},
        RealDropFile{"Wildcat3UserInfoDat", "wildcat3-remote", "USERINFO.DAT", "DOOR.SYS", 19}),
    [](const ::testing::TestParamInfo<RealDropFile>& tested) { return tested.param.name; });

}  // namespace
}  // namespace aph::test
