#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/pithos_e2e.h"
#include "tests/support/child_exec.h"

namespace aph::test {
namespace {

using namespace std::string_literals;

// The door's telnet opening, sent before anything else.
const std::string kWillEcho = "\xff\xfb\x01";

// A program on PATH by its full path; empty when there is none.
std::string OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Waits up to kPatience for `holds`, looking again every 20 ms.
template <typename Check>
bool Eventually(Check holds) {
  for (int tries = 0; tries < kPatience * 50; ++tries) {
    if (holds()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return holds();
}

// A quote directory set up as tcp.md says: PITHOS.CNF naming the node's
// DOOR.SYS, QUOTES, the template every caller starts from, and beside them
// the directory aphorium-node makes the nodes in.
class NodeWrapper : public PithosRun {
 protected:
  void SetUp() override {
    PithosRun::SetUp();
    WriteFile("PITHOS.CNF", "%PCBDIR%DOOR.SYS\r\nNight Owl BBS\r\nJo\r\nSmith\r\n");
    WriteFile("DOOR.TPL", DoorSys({{1, "COM0:"}}));
  }

  std::vector<std::string> WrapperArgs(int slots) const {
    return {Dir(), Dir() + "/DOOR.TPL", Nodes(), std::to_string(slots)};
  }
  std::string Nodes() const { return Dir() + "/nodes"; }
  std::string Node(int number) const { return "nodes/node" + std::to_string(number); }

  // Gone, and no link left in its place either.
  bool NodeGone(int number) {
    return !std::filesystem::exists(std::filesystem::symlink_status(Dir() + "/" + Node(number)));
  }
  bool NodesGone(int slots) {
    for (int number = 1; number <= slots; ++number) {
      if (!NodeGone(number)) return false;
    }
    return true;
  }

  // What `pithos --nodes` lists, with the run directory the doors use.
  std::string RunningNodes() { return RunBuilt("pithos", {"--nodes"}, Dir()).output; }
};

// Serves callers the way tcp.md's socat line does, one wrapper per
// connection, on a port of 127.0.0.1 that socat picks.
class SocatListener : public NodeWrapper {
 protected:
  static constexpr int kSlots = 2;

  void SetUp() override {
    NodeWrapper::SetUp();
    const std::string socat = OnPath("socat");
    if (socat.empty()) GTEST_SKIP() << "socat is not installed: no TCP listener to run";
    std::string command = "EXEC:" + BuiltProgram("aphorium-node");
    for (const std::string& arg : WrapperArgs(kSlots)) command += " " + arg;
    // The connection itself on the wrapper's standard input and output.
    command += ",nofork";
    socat_ = fork();
    if (socat_ == 0) {
      // Its own group, so that the listener and every caller's wrapper and
      // door end together.
      setpgid(0, 0);
      const int nothing = open("/dev/null", O_RDWR);
      dup2(nothing, STDIN_FILENO);
      dup2(nothing, STDOUT_FILENO);
      ExecInChild(socat,
                  {"-d", "-d", "-lf", Dir() + "/socat.log",
                   "TCP-LISTEN:0,bind=127.0.0.1,reuseaddr,fork", command},
                  {Dir(), {{"APHORIUM_RUN_DIR", Dir() + "/run"}}});
    }
    ASSERT_TRUE(Eventually([&] { return (port_ = ListeningPort()) > 0; })) << ReadFile("socat.log");
  }

  void TearDown() override {
    if (socat_ > 0) {
      kill(-socat_, SIGTERM);
      waitpid(socat_, nullptr, 0);
    }
    NodeWrapper::TearDown();
  }

  // The port in socat's "listening on AF=2 127.0.0.1:PORT", or 0.
  int ListeningPort() {
    const std::string log = ReadFile("socat.log");
    const size_t at = log.find("listening on");
    const size_t line = log.find('\n', at);
    if (at == std::string::npos || line == std::string::npos) return 0;
    return std::atoi(log.substr(log.rfind(':', line) + 1).c_str());
  }

  std::unique_ptr<ScriptedEnd> Call() {
    return std::make_unique<ScriptedEnd>(FarEnd::ToPort{port_});
  }

  // Through the opening, the probe and the title to the menu.
  static void ToMenu(ScriptedEnd& client) {
    ASSERT_TRUE(client.Await(kWillEcho, kPatience)) << client.Seen();
    ASSERT_TRUE(client.Await("\x1b[6n", kPatience)) << client.Seen();
    client.Type("\x1b[24;80R");
    ASSERT_TRUE(client.Await("to Continue", kPatience)) << client.Seen();
    client.Type("\r\0"s);
    ASSERT_TRUE(client.Await("Enter choice: ", kPatience)) << client.Unawaited();
  }

  pid_t socat_ = -1;
  int port_ = 0;
};

TEST_F(SocatListener, TwoCallersAtOnceEachHaveANodeOfTheirOwnAndAThirdIsTurnedAway) {
  const auto first = Call();
  ToMenu(*first);
  const auto second = Call();
  ToMenu(*second);
  // Each node's DOOR.SYS is the template's with the node's own number.
  for (int number = 1; number <= kSlots; ++number) {
    EXPECT_EQ(ReadFile(Node(number) + "/DOOR.SYS"),
              DoorSys({{1, "COM0:"}, {4, std::to_string(number)}}));
  }
  const std::string running = RunningNodes();
  EXPECT_NE(running.find("Node 1"), std::string::npos) << running;
  EXPECT_NE(running.find("Node 2"), std::string::npos) << running;

  const auto third = Call();
  EXPECT_TRUE(third->Await("All 2 nodes are busy. Please call again later.\r\n", kPatience))
      << third->Seen();

  first->Type("q");
  second->Type("q");
  EXPECT_TRUE(Eventually([&] { return NodesGone(kSlots); }));
  // Both sessions ran in the one quote directory.
  EXPECT_EQ(Count(ReadFile("PITHOS.LOG"), "Name: ADA QUILL"), 2u) << ReadFile("PITHOS.LOG");
}

// The wrapper started with the caller on a pty as its standard input and
// output, as a listener hands a connection over.
class WrapperOnAPty : public NodeWrapper {
 protected:
  void SetUp() override {
    NodeWrapper::SetUp();
    line_ = open(caller_.Device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  void TearDown() override {
    close(line_);
    NodeWrapper::TearDown();
  }

  void StartWrapper(int slots) {
    DoorStart start;
    start.dir = Dir();
    start.args = WrapperArgs(slots);
    start.com1 = "/dev/null";
    start.socket = line_;
    start.socketOnStdio = true;
    start.env = {{"APHORIUM_PROTOCOL", "raw"}};
    door_ = std::make_unique<DoorProcess>(BuiltProgram("aphorium-node"), start);
  }

  int line_ = -1;
};

TEST_F(WrapperOnAPty, ASignalToTheWrapperEndsTheSessionAndTakesTheNodeAway) {
  StartWrapper(1);
  ToMenu();
  ASSERT_TRUE(Exists(Node(1) + "/DOOR.SYS"));
  door_->Signal(SIGTERM);
  const DoorEnd end = End();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  EXPECT_TRUE(NodeGone(1));
  // The door has ended too: its node's socket is gone with it.
  EXPECT_FALSE(Exists("run/node1.sock"));
}

// What a wrapper killed outright (or a machine stopped) may leave where a
// node's directory goes, or what someone planted there.
enum class Leftover { kDirectory, kLink };

void PrintTo(Leftover kind, std::ostream* out) {
  *out << (kind == Leftover::kLink ? "a link" : "a directory");
}

class LeftoverNode : public WrapperOnAPty, public ::testing::WithParamInterface<Leftover> {};

TEST_P(LeftoverNode, IsTakenAwayAndTheNodeMadeAfreshAndALinksTargetIsLeftAlone) {
  ASSERT_EQ(mkdir(Nodes().c_str(), 0700), 0);
  ASSERT_EQ(mkdir((Dir() + "/elsewhere").c_str(), 0700), 0);
  WriteFile("elsewhere/DOOR.SYS", "the host's own\r\n");
  if (GetParam() == Leftover::kLink) {
    ASSERT_EQ(symlink((Dir() + "/elsewhere").c_str(), (Dir() + "/" + Node(1)).c_str()), 0);
  } else {
    ASSERT_EQ(mkdir((Dir() + "/" + Node(1)).c_str(), 0700), 0);
    WriteFile(Node(1) + "/DOOR.SYS", "a caller before\r\n");
  }
  StartWrapper(1);
  ToMenu();
  struct stat node {};
  ASSERT_EQ(lstat((Dir() + "/" + Node(1)).c_str(), &node), 0);
  EXPECT_TRUE(S_ISDIR(node.st_mode));
  EXPECT_EQ(ReadFile(Node(1) + "/DOOR.SYS"), DoorSys({{1, "COM0:"}}));
  caller_.Type("q");
  ASSERT_TRUE(End().ended);
  EXPECT_TRUE(NodeGone(1));
  EXPECT_EQ(ReadFile("elsewhere/DOOR.SYS"), "the host's own\r\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, LeftoverNode,
                         ::testing::Values(Leftover::kDirectory, Leftover::kLink),
                         [](const ::testing::TestParamInfo<Leftover>& kind) {
                           return kind.param == Leftover::kLink ? "Link"s : "Directory"s;
                         });

// A set-up the wrapper will not run the door in, and what it says.
struct Refusal {
  const char* name;
  std::string firstLine = "%PCBDIR%DOOR.SYS";
  std::string templateName = "DOOR.TPL";
  mode_t nodesMode = 0700;
  std::string slots = "2";
  const char* said = "";
};

const Refusal kRefusals[] = {
    {.name = "OneDropFileForEveryNode",
     .firstLine = "DOOR.SYS",
     .said = "must be %PCBDIR%DOOR.SYS, so that each node reads its own"},
    {.name = "NoTemplate", .templateName = "MISSING.TPL", .said = "cannot read the template"},
    {.name = "NodesOthersMayWrite", .nodesMode = 0777, .said = "be writable by no one else"},
    {.name = "NoSlots", .slots = "0", .said = "SLOTS is a number from 1 to 9999, not \"0\""},
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class RefusedSetUp : public NodeWrapper, public ::testing::WithParamInterface<Refusal> {
 protected:
  // The wrapper to its end with nothing on its standard input; its standard
  // output and standard error together.
  ProgramResult RunWrapper(const std::vector<std::string>& args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
      const int nothing = open("/dev/null", O_RDONLY);
      dup2(nothing, STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
      ExecInChild(BuiltProgram("aphorium-node"), args,
                  {Dir(), {{"APHORIUM_RUN_DIR", Dir() + "/run"}}});
    }
    close(out[1]);
    ProgramResult result;
    char chunk[4096];
    for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) {
      result.output.append(chunk, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }
};

TEST_P(RefusedSetUp, RunsNoDoorAndSaysWhy) {
  const Refusal& refusal = GetParam();
  WriteFile("PITHOS.CNF", refusal.firstLine + "\r\nNight Owl BBS\r\nJo\r\nSmith\r\n");
  ASSERT_EQ(mkdir(Nodes().c_str(), 0700), 0);
  ASSERT_EQ(chmod(Nodes().c_str(), refusal.nodesMode), 0);
  const ProgramResult result =
      RunWrapper({Dir(), Dir() + "/" + refusal.templateName, Nodes(), refusal.slots});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find(refusal.said), std::string::npos) << result.output;
  EXPECT_FALSE(Exists("PITHOS.LOG"));
  EXPECT_TRUE(NodeGone(1));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedSetUp, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& refusal) {
                           return std::string(refusal.param.name);
                         });

}  // namespace
}  // namespace aph::test
