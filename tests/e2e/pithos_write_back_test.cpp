#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/e2e/pithos_e2e.h"

namespace aph::test {
namespace {

// The drop file as hosts keep it: in a node directory of its own that the
// configuration names.
class PithosWriteBack : public PithosRun {
 protected:
  void SetUp() override {
    PithosRun::SetUp();
    WriteFile("PITHOS.CNF", "NODE\\DOOR.SYS\r\nNight Owl BBS\r\nJo\r\nSmith\r\n");
    std::filesystem::remove("DOOR.SYS");
    std::filesystem::create_directory("node");
  }

  // A short call: through the title to the menu, and quit.
  void Call(DoorStart start = {}, const std::string& program = BuiltProgram("pithos")) {
    Start(start, program);
    ToMenu();
    caller_.Type("Q");
    const DoorEnd end = End();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0);
  }
};

// The node's file is a link to where the host writes it: the link stays, and
// the host's file gets the write-back.
TEST_F(PithosWriteBack, SymlinkedDropFileIsWrittenBackThroughTheLink) {
  std::filesystem::create_directory("host");
  WriteFile("host/DOOR.SYS", DoorSys());
  std::filesystem::create_symlink("../host/DOOR.SYS", "node/DOOR.SYS");
  Call();
  ExpectDropFileWrittenBack(0, "host/DOOR.SYS");
  EXPECT_TRUE(std::filesystem::is_symlink("node/DOOR.SYS"));
  EXPECT_EQ(std::filesystem::read_symlink("node/DOOR.SYS"), "../host/DOOR.SYS");
  EXPECT_EQ(NamesIn("node"), std::set<std::string>{"DOOR.SYS"});
  EXPECT_EQ(NamesIn("host"), std::set<std::string>{"DOOR.SYS"});
  EXPECT_FALSE(Exists("LINTEL.ERR"));
}

// A set-up per account: the node directory is the host's and only the file
// is shared with the door. Root, whom no mode stops, runs the door as nobody
// in a directory of root's.
TEST_F(PithosWriteBack, NodeDirectoryTheDoorMayNotWriteGetsTheFileWrittenInPlace) {
  WriteFile("node/DOOR.SYS", DoorSys());
  ASSERT_EQ(chmod("node/DOOR.SYS", 0666), 0);
  DoorStart start;
  std::string program = BuiltProgram("pithos");
  if (geteuid() == 0) {
    start.user = 65534;
    ASSERT_EQ(chown(Dir().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(caller_.Device().c_str(), 65534, 65534), 0);
    program = BuiltProgramFor(start.user, "pithos", Dir());
    if (program.empty())
      GTEST_SKIP() << "uid 65534 cannot reach " << Dir() << " (a directory above it is closed)";
  } else {
    ASSERT_EQ(chmod("node", 0555), 0);
  }
  Call(start, program);
  chmod("node", 0755);
  ExpectDropFileWrittenBack(0, "node/DOOR.SYS");
  EXPECT_EQ(NamesIn("node"), std::set<std::string>{"DOOR.SYS"});
  EXPECT_TRUE(std::regex_match(
      ReadFile("LINTEL.ERR"),
      std::regex("Lintel: NOTE ON [0-9-]{10} AT [0-9:]{8} - node/DOOR.SYS written back in "
                 "place: its directory takes no new file\r\n")))
      << ReadFile("LINTEL.ERR");
}

}  // namespace
}  // namespace aph::test
