// A PCBoard-family session from start-up to its end: the sysop's Alt+X and
// Alt+N reach the written PCBOARD.SYS, and what the reader did without
// reaches LINTEL.ERR.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dropfile/session_info.h"
#include "framework/check_point.h"
#include "framework/framework_state.h"
#include "framework/session_end.h"
#include "framework/start_up.h"
#include "platform/failure.h"
#include "terminal/local_keyboard.h"
#include "tests/framework/door_session.h"

namespace aph::test {
namespace {

namespace fs = std::filesystem;

class PcBoardSessionTest : public DoorSessionTest {
 protected:
  void SetUp() override {
    DoorSessionTest::SetUp();
    // A PCBDAT set where the tests run would otherwise carry over into the session.
    unsetenv("PCBDAT");
  }

  // Starts the door on the real files of `folder`, all but `except`.
  void Start(const std::string& folder, const std::string& dropFile,
             const std::string& except = "") {
    const std::string from = std::string(APHORIUM_FIXTURE_DIR) + "/dropfiles/" + folder;
    for (const auto& entry : fs::directory_iterator(from)) {
      const std::string name = entry.path().filename().string();
      if (name == "README.md" || name == except) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      // Binary reading keeps line ends and padding byte for byte.
      WriteFile(name, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }
    // Four lines: the drop file, the BBS name, and the sysop's first and last name.
    WriteFile("PITHOS.CNF", dropFile + "\r\nTest BBS\r\nJo\r\nSmith\r\n");
    // Start can run more than once in a test, so both global states are cleared first; the title
    // and timeout are set after that, so that they hold for this session.
    ResetSession();
    ResetFramework();
    Framework().DoorTitle = "Aphorium";
    Framework().KeyboardTimeout = 500;
    StartSession("PITHOS.CNF");
  }

  // Presses the key and runs one check point, where the session acts on it, so SysopNextFlag can
  // be read straight after.
  void PressAlt(unsigned char scan) {
    PressLocal(scan, kShiftAlt);
    CheckPoint();
  }
};

// The later key replaces the earlier flag, X by N, and index 8, the ninth byte of PCBOARD.SYS,
// carries it.
TEST_F(PcBoardSessionTest, AltXAndAltNReachTheWrittenPcBoardSys) {
  for (const std::string dropFile : {"PCBOARD.SYS", "USERS.SYS"}) {
    Start("pcboard-remote", dropFile);
    PressAlt(scan::kAltX);
    EXPECT_EQ(Session().SysopNextFlag, "X");
    PressAlt(scan::kAltN);
    EXPECT_EQ(Session().SysopNextFlag, "N");
    EXPECT_THROW(EndSession("N"), ProgramEnd);
    EXPECT_EQ(ReadFile("PCBOARD.SYS")[8], 'N') << dropFile;
  }
}

// The written file is 128 bytes: nine that end in the flag, then 119 blanks. The log record is 64
// bytes: 6 blanks, 26 of text, 30 blanks and the line end.
TEST_F(PcBoardSessionTest, ALogOffKeepsTheFlagAndNamesTheDoorInTheCallerLog) {
  Start("pcboard-remote", "PCBOARD.SYS");
  PressAlt(scan::kAltX);
  EXPECT_THROW(EndSession("G"), ProgramEnd);
  EXPECT_EQ(ReadFile("PCBOARD.SYS"), "-1 0 0-1X" + std::string(119, ' '));
  EXPECT_EQ(ReadFile("CALLER2").substr(0, 64),
            "      Logged off from (Aphorium)" + std::string(30, ' ') + "\r\n");
}

// Without PCBOARD.DAT the session still starts as a remote one and ends normally, but neither
// caller log is created.
TEST_F(PcBoardSessionTest, AHostWithoutPcBoardDatSaysSoInOneLintelLine) {
  Start("synchronet-remote", "PCBOARD.SYS", "PCBOARD.DAT");
  EXPECT_EQ(ReadFile("LINTEL.ERR"),
            "Lintel: NOTE ON 03-05-1996 AT 21:07:09 - PCBOARD.DAT not found: the session runs "
            "without the users file and the caller log\r\n");
  EXPECT_EQ(Session().LocalMode, 0);
  EXPECT_THROW(EndSession("G"), ProgramEnd);
  EXPECT_FALSE(Exists("CALLER2"));
  EXPECT_FALSE(Exists("CALLER"));
}

TEST_F(PcBoardSessionTest, ASessionWithAllItsFilesWritesNoLintelLine) {
  Start("pcboard-remote", "USERS.SYS");
  EXPECT_FALSE(Exists("LINTEL.ERR"));
}

}  // namespace
}  // namespace aph::test
