#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/pithos_e2e.h"

namespace aph::test {
namespace {

// A node with no console, as on a telnet BBS, watched from the sysop's
// terminal elsewhere with `pithos --watch 1`.
class WatchedNode : public PithosRun {
 protected:
  std::vector<std::pair<std::string, std::string>> RunDir() const {
    return {{"APHORIUM_RUN_DIR", Dir() + "/run"}};
  }

  std::unique_ptr<DoorProcess> Watch(FarEnd& terminal) {
    DoorStart start;
    start.dir = Dir();
    start.args = {"--watch", "1"};
    start.console = terminal.Device();
    start.env = RunDir();
    return std::make_unique<DoorProcess>(BuiltProgram("pithos"), start);
  }

  ProgramResult Nodes() { return RunBuilt("pithos", {"--nodes"}, Dir(), "", RunDir()); }
};

TEST_F(WatchedNode, TheSysopSeesTheScreenDetachesAndLaterSendsTheCallerBack) {
  DoorStart start;
  start.env = RunDir();
  Start(start);
  ToMenu();

  FarEnd first;
  std::unique_ptr<DoorProcess> watcher = Watch(first);
  ASSERT_TRUE(first.Await("Enter choice", kPatience)) << first.Seen();
  EXPECT_TRUE(first.Await("ADA QUILL", kPatience)) << "the status rows too";
  EXPECT_EQ(Nodes().output, "Node 1 (watched)\n");
  EXPECT_EQ(RunBuilt("pithos", {"--watch", "1"}, Dir(), "", RunDir()).status, 1)
      << "one watcher at a time";

  first.Type("\x1d");
  const DoorEnd detached = watcher->Wait(kPatience);
  ASSERT_TRUE(detached.ended);
  EXPECT_EQ(detached.status, 0);
  caller_.Type("L");
  ASSERT_TRUE(caller_.Await("Roosevelt", kPatience)) << "the caller's session goes on";

  FarEnd second;
  watcher = Watch(second);
  ASSERT_TRUE(second.Await("Roosevelt", kPatience)) << second.Seen();
  second.Type("\x1b[19~");  // F8
  ASSERT_TRUE(caller_.Await("reloads.", kPatience)) << caller_.Unawaited();
  const DoorEnd end = End();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  EXPECT_TRUE(watcher->Wait(kPatience).ended) << "the door's end ends the watch";
  EXPECT_FALSE(Exists("run/node1.sock"));
  EXPECT_EQ(Nodes().output, "No node is running in " + Dir() + "/run.\n");
}

}  // namespace
}  // namespace aph::test
