#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "terminal/watch_protocol.h"
#include "tests/e2e/pithos_e2e.h"
#include "tests/e2e/sysop_screen.h"

namespace aph::test {
namespace {

// A node with no console, as on a telnet BBS, watched from the sysop's
// terminal elsewhere with `pithos --watch 1`.
class WatchedNode : public PithosRun {
 protected:
  // The watcher's terminal is its standard output too, where it says how
  // the watch ended.
  std::unique_ptr<DoorProcess> Watch(FarEnd& terminal, const std::string& node = "1") {
    DoorStart start;
    start.dir = Dir();
    start.args = {"--watch", node};
    start.console = terminal.Device();
    start.terminal = terminal.Device();
    return std::make_unique<DoorProcess>(BuiltProgram("pithos"), start);
  }

  ProgramResult Nodes() { return RunBuilt("pithos", {"--nodes"}, Dir()); }

  void AtTheMenu() {
    Start();
    ToMenu();
  }

  // The caller at the menu, the sysop watching from `terminal`.
  std::unique_ptr<DoorProcess> AtTheMenuWatched(ScriptedEnd& terminal) {
    AtTheMenu();
    std::unique_ptr<DoorProcess> watcher = Watch(terminal);
    EXPECT_TRUE(terminal.Await("Enter choice", kPatience)) << terminal.Seen();
    return watcher;
  }

  // Waits until `text` shows on the watcher's terminal, whatever escape
  // sequences the drawing put between its letters.
  static ::testing::AssertionResult AwaitShown(FarEnd& terminal, const std::string& text) {
    for (int tries = 0; tries < kPatience * 10; ++tries) {
      if (Plain(terminal.Unawaited()).find(text) != std::string::npos) {
        return ::testing::AssertionSuccess();
      }
      terminal.Drain(0.1);
    }
    return ::testing::AssertionFailure() << "awaited " << ::testing::PrintToString(text)
                                         << "; came since the last await, as text: "
                                         << ::testing::PrintToString(Plain(terminal.Unawaited()));
  }

  // The caller quits from the menu; the door ends well.
  void CallerQuits() {
    caller_.Type("q");
    const DoorEnd end = End();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0);
  }
};

const std::string kUp = "\x1b[A";
const std::string kF10 = "\x1b[21~";
const std::string kHome = "\x1b[H";

TEST_F(WatchedNode, TheSysopSeesTheScreenDetachesAndLaterSendsTheCallerBack) {
  AtTheMenu();

  ScriptedEnd first;
  std::unique_ptr<DoorProcess> watcher = Watch(first);
  ASSERT_TRUE(first.Await("Enter choice", kPatience)) << first.Seen();
  EXPECT_TRUE(first.Await("ADA QUILL", kPatience)) << "the status rows too";
  EXPECT_EQ(Nodes().output, "Node 1 (watched)\n");
  EXPECT_EQ(RunBuilt("pithos", {"--watch", "1"}, Dir()).status, 1) << "one watcher at a time";

  first.Type("\x1d");
  const DoorEnd detached = watcher->Wait(kPatience);
  ASSERT_TRUE(detached.ended);
  EXPECT_EQ(detached.status, 0);
  EXPECT_TRUE(first.Await(kLeaveScreen, kPatience));
  EXPECT_TRUE(first.Await("Detached from node 1; the caller goes on.", kPatience))
      << first.Unawaited();
  caller_.Type("L");
  ASSERT_TRUE(caller_.Await("Roosevelt", kPatience)) << "the caller's session goes on";

  ScriptedEnd second;
  watcher = Watch(second);
  ASSERT_TRUE(second.Await("Roosevelt", kPatience)) << second.Seen();
  second.Type("\x1b[19~");  // F8
  ASSERT_TRUE(caller_.Await("reloads.", kPatience)) << caller_.Unawaited();
  const DoorEnd end = End();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  EXPECT_TRUE(watcher->Wait(kPatience).ended) << "the door's end ends the watch";
  EXPECT_TRUE(second.Await("The watch of node 1 has ended.", kPatience)) << second.Unawaited();
  EXPECT_FALSE(Exists("run/node1.sock"));
  EXPECT_EQ(Nodes().output, "No node is running in " + Dir() + "/run.\n");
}

// The watcher's terminal closes: the watch ends with it, and the node goes
// on unwatched.
TEST_F(WatchedNode, AWatchWhoseTerminalClosesEnds) {
  ScriptedEnd terminal;
  std::unique_ptr<DoorProcess> watcher = AtTheMenuWatched(terminal);
  terminal.HangUp();
  const DoorEnd ended = watcher->Wait(kPatience);
  ASSERT_TRUE(ended.ended);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(Nodes().output, "Node 1\n");
  CallerQuits();
}

TEST_F(WatchedNode, UpFromTheWatcherGivesTheCallerFiveMinutes) {
  ScriptedEnd sysop;
  const std::unique_ptr<DoorProcess> watcher = AtTheMenuWatched(sysop);
  // The drop file gets the minutes even when the caller quits before the
  // next refresh. Home's key legend, drawn whole, shows that the Up before
  // it was served; the legend itself reckons no minutes.
  sysop.Type(kUp + kHome);
  ASSERT_TRUE(AwaitShown(sysop, "= Add Time")) << Plain(sysop.Seen());
  CallerQuits();
  ExpectDropFileWrittenBack(5);
}

TEST_F(WatchedNode, F10FromTheWatcherStartsAChatBothSidesSeeAndEscEndsIt) {
  ScriptedEnd sysop;
  const std::unique_ptr<DoorProcess> watcher = AtTheMenuWatched(sysop);
  sysop.Type(kF10);
  ASSERT_TRUE(caller_.Await("Sysop CHAT active at ", kPatience)) << caller_.Unawaited();
  caller_.Type("hello sysop\r");
  ASSERT_TRUE(AwaitShown(sysop, "hello sysop")) << Plain(sysop.Seen());
  sysop.Type("\x1b");
  ASSERT_TRUE(caller_.Await("Sysop CHAT ended at ", kPatience)) << caller_.Unawaited();
  EXPECT_TRUE(AwaitShown(sysop, "Sysop CHAT ended at ")) << Plain(sysop.Seen());
  // The menu's input holds the chat's Esc: the first key makes no choice.
  caller_.Type("q");
  AwaitPrompt();
  CallerQuits();
}

// The watcher's terminal is drawn as the console is: the status rows on its
// last rows when it is short, and whole again when it is resized.
TEST_F(WatchedNode, AShortTerminalKeepsTheStatusRowsAndAResizeRepaintsWhole) {
  AtTheMenu();
  ScriptedEnd sysop;
  SetTerminalSize(sysop, 24, 80);
  const std::unique_ptr<DoorProcess> watcher = Watch(sysop);
  ASSERT_TRUE(sysop.Await("HOME=Help", kPatience)) << Plain(sysop.Seen());
  EXPECT_EQ(PlacedAt(sysop.Seen(), "HOME=Help"), "\x1b[24;1H");

  sysop.Drain(0.2);
  sysop.Forget();
  SetTerminalSize(sysop, 30, 100);
  watcher->Signal(SIGWINCH);
  EXPECT_TRUE(sysop.Await("\x1b[0m\x1b[2J", kPatience)) << "a resize repaints at once";
  EXPECT_TRUE(sysop.Await("HOME=Help", kPatience));
  EXPECT_EQ(PlacedAt(sysop.Seen(), "HOME=Help"), "\x1b[25;1H");
  sysop.Type("\x1d");
  EXPECT_TRUE(watcher->Wait(kPatience).ended);
  CallerQuits();
}

// A drop file with no node of its own, or a host that writes node 1 on
// every node, still gives every door a name of its own to be watched by.
TEST_F(WatchedNode, ASecondDoorOnTheSameNodeNumberIsWatchedAsItsSecond) {
  AtTheMenu();
  const std::string second = Dir() + "/second";
  std::filesystem::create_directory(second);
  for (const char* file : {"PITHOS.CNF", "QUOTES"}) {
    std::filesystem::copy_file(Dir() + "/" + file, second + "/" + file);
  }
  WriteFile("second/DOOR.SYS", DoorSys({{10, "BEA TULLY"}}));
  ScriptedEnd secondCaller;
  DoorStart start;
  start.dir = second;
  start.com1 = secondCaller.Device();
  // The first door's run directory, where the watcher and --nodes look.
  start.env = {{"APHORIUM_RUN_DIR", Dir() + "/run"}};
  DoorProcess secondDoor(BuiltProgram("pithos"), start);
  ASSERT_TRUE(secondCaller.Await("\x1b[6n", kPatience)) << secondCaller.Seen();
  EXPECT_EQ(Nodes().output, "Node 1\nNode 1-2\n");

  ScriptedEnd sysop;
  const std::unique_ptr<DoorProcess> watcher = Watch(sysop, "1-2");
  EXPECT_TRUE(sysop.Await("BEA TULLY", kPatience)) << Plain(sysop.Seen());
  EXPECT_EQ(Nodes().output, "Node 1\nNode 1-2 (watched)\n");
  secondDoor.Signal(SIGTERM);
  EXPECT_TRUE(secondDoor.Wait(kPatience).ended);
  EXPECT_TRUE(watcher->Wait(kPatience).ended);
  EXPECT_EQ(Nodes().output, "Node 1\n");
  CallerQuits();
}

// The socket is opened to everyone for the test; the other user's watcher
// then refuses a run directory that is not its own before the door's own
// check of the peer's user (tested in node_watch_test) would.
TEST_F(WatchedNode, AnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "watching as another user needs root";
  AtTheMenu();
  ASSERT_EQ(chmod(Dir().c_str(), 0711), 0);
  ASSERT_EQ(chmod((Dir() + "/run").c_str(), 0711), 0);
  ASSERT_EQ(chmod((Dir() + "/run/node1.sock").c_str(), 0666), 0);

  const std::string program = BuiltProgramFor(65534, "pithos", Dir());
  if (program.empty()) {
    CallerQuits();
    GTEST_SKIP() << "another user cannot reach " << Dir() << " (a directory above it is closed)";
  }
  const std::string runDir = "APHORIUM_RUN_DIR=" + Dir() + "/run";
  char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--watch"),
                        const_cast<char*>("1"), nullptr};
  char* const envp[] = {const_cast<char*>(runDir.c_str()), nullptr};
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0)
      execve(argv[0], argv, envp);
    _exit(127);
  }
  close(out[1]);
  std::string output;
  char chunk[512];
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;)
    output.append(chunk, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(output, "pithos: " + Dir() +
                        "/run belongs to another user (uid 0); no node is watched there\n");
  ASSERT_EQ(chmod((Dir() + "/run").c_str(), 0700), 0);
  EXPECT_EQ(Nodes().output, "Node 1\n") << "the refused one is not watching";
  CallerQuits();
}

// What stands at a node's socket in place of a door: a program that answers
// every connection with a refusal holding a title change, a bell and a
// clear, and counts them.
struct Planted {
  std::string name;
  std::string dir;  // the run directory, in the test's own
  int user;         // the server's user; -1: the test's
  bool makesDir;    // the server makes the directory (mode 0755) as its user
  int nodesStatus;
  std::string nodesOutput;
  std::string nodesSaid;  // "{run}" stands for the run directory's path
  std::string watchSaid;
  int connections;  // how many of --nodes and --watch reached the server
};

void PrintTo(const Planted& c, std::ostream* out) { *out << c.name; }

const std::string kHostileRefusal = "\x1b]0;owned\x07\x1b[2JNode 1 is busy.";

class PlantedNode : public TempDirTest, public ::testing::WithParamInterface<Planted> {
 protected:
  void TearDown() override {
    if (server_ > 0) {
      kill(server_, SIGKILL);
      waitpid(server_, nullptr, 0);
    }
    if (connections_ >= 0) close(connections_);
    TempDirTest::TearDown();
  }

  // Starts the server and waits until it listens at `dir`/node1.sock. It binds
  // before it becomes its user when it does not make the directory, so it
  // listens where only the test's user may enter.
  void Serve(const std::string& dir, int user, bool makesDir) {
    int ready[2], accepted[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(accepted, O_CLOEXEC), 0);
    const std::string path = dir + "/node1.sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const std::string answer = EncodeRefusal(kHostileRefusal);
    server_ = fork();
    if (server_ == 0) {
      const auto become = [user] {
        if (user >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(user)) != 0 ||
                          setuid(static_cast<uid_t>(user)) != 0))
          _exit(2);
      };
      if (makesDir) {
        become();
        if (mkdir(dir.c_str(), 0700) != 0 || chmod(dir.c_str(), 0755) != 0) _exit(3);
      }
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) _exit(4);
      if (!makesDir) become();
      if (listen(fd, 8) != 0 || write(ready[1], "+", 1) != 1) _exit(5);
      for (;;) {
        const int knock = accept(fd, nullptr, nullptr);
        if (knock < 0) continue;
        // A program that went without reading is no failure of the server.
        send(knock, answer.data(), answer.size(), MSG_NOSIGNAL);
        if (write(accepted[1], "+", 1) != 1) _exit(6);
        close(knock);
      }
    }
    close(ready[1]);
    close(accepted[1]);
    connections_ = accepted[0];
    char said = 0;
    ASSERT_EQ(read(ready[0], &said, 1), 1) << "the server could not listen";
    close(ready[0]);
  }

  // How many connections the server took in, waiting a while for `expected`
  // of them: the programs may be gone before it accepts the last.
  int Connections(int expected) {
    int taken = 0;
    pollfd readable{connections_, POLLIN, 0};
    for (char byte; taken < expected && poll(&readable, 1, kPatience * 1000) > 0 &&
                    read(connections_, &byte, 1) == 1;) {
      ++taken;
    }
    readable.revents = 0;
    if (poll(&readable, 1, 0) > 0) ++taken;  // one more than expected is too many
    return taken;
  }

  pid_t server_ = -1;
  int connections_ = -1;
};

std::string WithRun(std::string text, const std::string& run) {
  for (size_t at; (at = text.find("{run}")) != std::string::npos;) text.replace(at, 5, run);
  return text;
}

// Neither --nodes nor --watch trusts a node it cannot tell is the sysop's
// own, and nothing a node sends reaches the sysop's terminal as controls.
TEST_P(PlantedNode, IsRefusedAndNothingItSaysActsOnTheTerminal) {
  const Planted& c = GetParam();
  if (c.user >= 0 && geteuid() != 0) GTEST_SKIP() << "a server of another user needs root";
  // Where another user may make a directory, as in /tmp.
  ASSERT_EQ(chmod(Dir().c_str(), 0711), 0);
  ASSERT_EQ(mkdir((Dir() + "/tmp").c_str(), 0700), 0);
  ASSERT_EQ(chmod((Dir() + "/tmp").c_str(), 01777), 0);
  const std::string run = Dir() + "/" + c.dir;
  if (!c.makesDir) {
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
  }
  Serve(run, c.user, c.makesDir);
  const std::vector<std::pair<std::string, std::string>> env = {{"APHORIUM_RUN_DIR", run}};

  const ProgramResult nodes = RunBuilt("pithos", {"--nodes"}, Dir(), "", env);
  EXPECT_EQ(nodes.status, c.nodesStatus);
  EXPECT_EQ(nodes.output, c.nodesOutput);
  EXPECT_EQ(nodes.errors, WithRun(c.nodesSaid, run));
  const ProgramResult watch = RunBuilt("pithos", {"--watch", "1"}, Dir(), "", env);
  EXPECT_EQ(watch.status, 1);
  EXPECT_EQ(watch.output, "");
  EXPECT_EQ(watch.errors, WithRun(c.watchSaid, run));
  EXPECT_EQ(Connections(c.connections), c.connections);
}

const std::string kAnothersDirectory =
    "pithos: {run} belongs to another user (uid 65534); no node is watched there\n";
const std::string kAnothersServer =
    "pithos: {run}/node1.sock is served by another user; it is "
    "not watched\n";

INSTANTIATE_TEST_SUITE_P(
    Servers, PlantedNode,
    ::testing::Values(
        // XDG_RUNTIME_DIR unset: /tmp/aphorium-<uid>, made first by someone else.
        Planted{"ADirectoryAnotherUserMade", "tmp/aphorium-" + std::to_string(geteuid()), 65534,
                true, 1, "", kAnothersDirectory, kAnothersDirectory, 0},
        Planted{"AServerOfAnotherUser", "run", 65534, false, 1, "", kAnothersServer,
                kAnothersServer, 2},
        Planted{"TheSysopsOwnServer", "run", -1, false, 0, "Node 1 (watched)\n", "",
                "pithos: ^[]0;owned^G^[[2JNode 1 is busy.\n", 2}),
    [](const auto& test) { return test.param.name; });

// A run directory as mkdir makes it, open to others: the door runs
// unwatched and says why, and so does the watcher.
TEST_F(WatchedNode, ARunDirectoryOpenToOthersIsRefusedInWords) {
  const std::string run = Dir() + "/run";
  ASSERT_EQ(mkdir(run.c_str(), 0755), 0);
  ASSERT_EQ(chmod(run.c_str(), 0755), 0);
  AtTheMenu();
  const std::string why = run + " is open to other users (mode 0755; make it 0700)";
  const ProgramResult nodes = Nodes();
  EXPECT_EQ(nodes.status, 1);
  EXPECT_EQ(nodes.output, "");
  EXPECT_EQ(nodes.errors, "pithos: " + why + "; no node is watched there\n");
  FarEnd sysop;
  const std::unique_ptr<DoorProcess> watcher = Watch(sysop);
  const DoorEnd refused = watcher->Wait(kPatience);
  ASSERT_TRUE(refused.ended);
  EXPECT_EQ(refused.status, 1);
  CallerQuits();
  const std::string lintel = ReadFile("LINTEL.ERR");
  EXPECT_TRUE(lintel.starts_with("Lintel: NOTE ON ")) << lintel;
  EXPECT_TRUE(lintel.ends_with(" - node 1 is not watched: " + why + "\r\n")) << lintel;
  EXPECT_EQ(std::count(lintel.begin(), lintel.end(), '\n'), 1) << "once a session";
  EXPECT_FALSE(Exists("run/node1.sock"));
}

}  // namespace
}  // namespace aph::test
