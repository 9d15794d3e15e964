/*
 * Drives both ends of a node's watch socket: the door's side through OpenNodeWatch, ServeNodeWatch
 * and CloseNodeWatch, the sysop's through a client that decodes frames and sends keys. Except
 * where one test forks, both ends share one process and one thread, so the door accepts, sends and
 * hears nothing until a test calls ServeNodeWatch, or a wait or check point that serves it. The
 * screen, the keyboard buffer and APHORIUM_RUN_DIR are shared by the whole process, so the
 * fixtures set them before a test and close the watch after it. The later tests put the watch
 * under a full door session with a fake clock.
 */
#include "door/node_watch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/check_point.h"
#include "framework/dos_shell.h"
#include "framework/output.h"
#include "framework/start_up.h"
#include "platform/input_wait.h"
#include "platform/run_directory.h"
#include "terminal/local_keyboard.h"
#include "terminal/local_screen.h"
#include "terminal/watch_protocol.h"
#include "tests/framework/door_session.h"
#include "tests/support/fake_shell.h"
#include "tests/support/temp_dir.h"

namespace aph {
namespace {

using test::TempDirTest;

// The copy stops one byte short of the array, whose last byte is already zero, so the path stays
// terminated. A path has to fit in sun_path less that byte to name the same socket.
sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// The sysop's end of the node's socket.
class Watcher {
 public:
  // A connect to a listening Unix socket succeeds as soon as the backlog has room, before the door
  // accepts it. Connected() therefore tells that something listens, not that the door has taken
  // this watcher on.
  explicit Watcher(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    const sockaddr_un address = AddressOf(path);
    connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  // The close is what tells the door that the watcher has gone; tests end a watcher's scope or
  // reset its pointer for that effect.
  ~Watcher() { close(fd_); }
  bool Connected() const { return connected_; }
  // A key travels as six bytes. The assertion returns from Press alone, so after a failed write
  // the calling test still runs on.
  void Press(const LocalKey& key) { ASSERT_GT(write(fd_, EncodeKey(key).data(), 6), 0); }

  // Every message the door has sent so far, waiting up to `ms` for the first.
  std::vector<WatchMessage> Read(int ms = 1000) {
    // Until a message is complete each poll waits up to `ms`; after that the timeout is 0, which
    // drains what is already there and returns. A message that arrives in part leaves the list
    // empty and so keeps the longer wait. With `ms` 0 nothing is waited for.
    std::vector<WatchMessage> messages;
    pollfd readable{fd_, POLLIN, 0};
    while (poll(&readable, 1, messages.empty() ? ms : 0) > 0) {
      char bytes[65536];
      const ssize_t n = read(fd_, bytes, sizeof bytes);
      // End of stream and a read error both count as closed. The flag stays set, and messages
      // decoded before the end are still returned.
      if (n <= 0) {
        closed_ = true;
        break;
      }
      // Counts raw bytes off the socket, before decoding, so a test can tell a frame sent whole
      // from one sent as changed rows although both decode to a full screen.
      bytesRead_ += static_cast<size_t>(n);
      decoder_.Feed(std::string_view(bytes, static_cast<size_t>(n)), messages);
    }
    EXPECT_FALSE(decoder_.Broken());
    return messages;
  }
  bool Closed() const { return closed_; }
  size_t BytesRead() const { return bytesRead_; }

 private:
  int fd_;
  bool connected_ = false;
  bool closed_ = false;
  size_t bytesRead_ = 0;
  // Kept between calls of Read: a message cut off at the end of one call is completed by the next,
  // and changed rows need the frame before them.
  WatchDecoder decoder_;
};

// Gives each test a run directory path inside its own temporary directory, a blank screen and an
// empty keyboard buffer.
class NodeWatchTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Only the path is set here. The directory comes from OpenNodeWatch or PrepareRunDirectory, or
    // is made by a test that wants it wrong.
    runDir_ = Dir() + "/run";
    // OpenNodeWatch and AnswerNodeWatch are not handed the directory, so the variable has to be
    // set before either runs.
    setenv("APHORIUM_RUN_DIR", runDir_.c_str(), 1);
    TheLocalScreen() = LocalScreen();
    TheKeyboard().Buffer().clear();
  }
  void TearDown() override {
    // Closed first, while the socket's directory still exists and the variable still names it.
    CloseNodeWatch();
    unsetenv("APHORIUM_RUN_DIR");
    TheKeyboard().Buffer().clear();
    TempDirTest::TearDown();
  }
  std::string Socket() const { return NodeSocketPath(runDir_, 3); }

  std::string runDir_;
};

// --nodes and --watch as the sysop types them: the exit status and what
// standard error said.
struct Answer {
  // An empty status compares unequal to 1, so the checks below also fail if the words are not
  // answered at all.
  std::optional<int> status;
  std::string said;
};

// Takes the words by value because the arguments are pointers to writable characters: they point
// into this copy, which outlives the call. Standard output is captured too, but only to keep it
// out of the test's own output.
Answer Answered(std::vector<std::string> words) {
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  Answer answer{AnswerNodeWatch(arguments), ""};
  testing::internal::GetCapturedStdout();
  answer.said = testing::internal::GetCapturedStderr();
  return answer;
}

// A run directory the door will not use leaves the node unwatched; the
// sysop reads why in LINTEL.ERR, once, and from --nodes and --watch.
TEST_F(NodeWatchTest, ARunDirRefusedIsSaidInLintelAndByTheWatcher) {
  const struct {
    const char* name;
    bool isFile;
    std::string why;
  } cases[] = {{"AFile", true, " is not a directory"},
               {"OpenToOthers", false, " is open to other users (mode 0755; make it 0700)"}};
  for (const auto& c : cases) {
    if (c.isFile) {
      WriteFile("run", "");
    } else {
      // The umask can take bits away from mkdir's mode, so chmod sets the exact 0755 that the
      // message quotes.
      ASSERT_EQ(mkdir(runDir_.c_str(), 0700), 0);
      ASSERT_EQ(chmod(runDir_.c_str(), 0755), 0);
    }
    // The result is the reason for a refusal, or an empty string when the directory will do, as
    // later tests expect.
    EXPECT_EQ(PrepareRunDirectory(runDir_), runDir_ + c.why) << c.name;
    OpenNodeWatch(3);
    EXPECT_EQ(NodeWatchListenHandle(), -1) << c.name;
    const std::string lintel = ReadFile("LINTEL.ERR");
    EXPECT_TRUE(lintel.starts_with("Lintel: NOTE ON ")) << lintel;
    EXPECT_TRUE(lintel.ends_with(" - node 3 is not watched: " + runDir_ + c.why + "\r\n"))
        << lintel;
    // One line end means one note, although the directory was checked by PrepareRunDirectory as
    // well as by OpenNodeWatch.
    EXPECT_EQ(std::count(lintel.begin(), lintel.end(), '\n'), 1) << lintel;
    const std::string said = "pithos: " + runDir_ + c.why + "; no node is watched there\n";
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--nodes"}, std::vector<std::string>{"--watch", "3"}}) {
      const Answer answer = Answered(words);
      EXPECT_EQ(answer.status, 1) << c.name << " " << words[0];
      EXPECT_EQ(answer.said, said) << c.name << " " << words[0];
    }
    // The next case makes its own `run` and counts the lines of a fresh LINTEL.ERR, so both must
    // be gone by then.
    std::filesystem::remove_all(runDir_);
    std::filesystem::remove("LINTEL.ERR");
  }
}

// No directory is prepared here: OpenNodeWatch makes it, with mode 0700. A mode of 0 at the end
// stands for nothing being left at the socket's path.
TEST_F(NodeWatchTest, TheSocketIsTheOwnersAloneAndGoneAtTheEnd) {
  OpenNodeWatch(3);
  ASSERT_GE(NodeWatchListenHandle(), 0);
  EXPECT_TRUE(S_ISSOCK(ModeOf(Socket())));
  EXPECT_EQ(ModeOf(Socket()) & 0777, 0600u);
  EXPECT_EQ(ModeOf(runDir_) & 0777, 0700u);
  CloseNodeWatch();
  EXPECT_EQ(ModeOf(Socket()), 0u);
}

// A socket bound at the node's path: listening like a live door's, or left
// behind like a dead one's.
int BoundAt(const std::string& path, bool listening) {
  // The bind creates the file, and closing the descriptor does not remove it. Closing the result
  // at once thus leaves a dead door's socket, which refuses connections; keeping it open and
  // listening plays a live door. The caller owns the descriptor.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un address = AddressOf(path);
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  if (listening) {
    EXPECT_EQ(listen(fd, 1), 0);
  }
  return fd;
}

TEST_F(NodeWatchTest, ADeadDoorsSocketIsReplaced) {
  // A bind does not create directories, so the run directory has to exist before a socket can be
  // left in it.
  ASSERT_EQ(PrepareRunDirectory(runDir_), "");
  close(BoundAt(Socket(), false));
  OpenNodeWatch(3);
  ASSERT_GE(NodeWatchListenHandle(), 0);
  EXPECT_TRUE(Watcher(Socket()).Connected());
}

// Two names are taken beforehand: node 3's own by a listening socket, its second by a dead one.
// The door must pass over the first and replace the second.
TEST_F(NodeWatchTest, ALiveDoorsSocketIsLeftAloneAndThisDoorTakesTheNextName) {
  ASSERT_EQ(PrepareRunDirectory(runDir_), "");
  const int live = BoundAt(Socket(), true);
  close(BoundAt(NodeSocketPath(runDir_, 3, 2), false));
  OpenNodeWatch(3);
  ASSERT_GE(NodeWatchListenHandle(), 0);
  Watcher sysop(NodeSocketPath(runDir_, 3, 2));
  EXPECT_TRUE(sysop.Connected()) << "a dead door's second name is taken over";
  Watcher second(NodeSocketPath(runDir_, 3, 2));
  // One call takes both waiting connections in the order they were made: the first becomes the
  // watcher, the second is refused with the name this door really has, 3-2.
  ServeNodeWatch();
  const std::vector<WatchMessage> refusal = {WatchRefusal{"Node 3-2 is already being watched."}};
  EXPECT_EQ(second.Read(), refusal);
  CloseNodeWatch();
  // Closing removes the name this door bound and leaves the live door's socket in place.
  EXPECT_TRUE(S_ISSOCK(ModeOf(Socket())));
  EXPECT_EQ(ModeOf(NodeSocketPath(runDir_, 3, 2)), 0u);
  close(live);
}

// An ordinary file, unlike a dead door's socket, is not cleared away to make room. The door goes
// without a listening handle, and the note gives the path that was in the way.
TEST_F(NodeWatchTest, AFileOnTheNodesNameLeavesTheDoorUnwatched) {
  ASSERT_EQ(PrepareRunDirectory(runDir_), "");
  WriteFile("run/node3.sock", "");
  OpenNodeWatch(3);
  EXPECT_EQ(NodeWatchListenHandle(), -1);
  EXPECT_TRUE(
      ReadFile("LINTEL.ERR")
          .ends_with(" - node 3 is not watched: no socket can be made at " + Socket() + "\r\n"))
      << ReadFile("LINTEL.ERR");
}

// A node only as --nodes lists it: any other spelling would look for a socket
// no door makes.
TEST_F(NodeWatchTest, WatchTakesANodeAsTheListShowsIt) {
  // `named` tells whether the spelling is accepted as a node. The accepted range runs from 0 to
  // 32767 without leading zeros or signs, and a second number starts at 2, since the first door on
  // a node has no suffix: 1-2 is a name, 1-1 is not.
  const struct {
    const char* node;
    bool named;
  } cases[] = {{"1", true},           {"0", true},      {"32767", true},  {"1-2", true},
               {"12-99", true},       {"", false},      {"x", false},     {"01", false},
               {"1-1", false},        {"1-0", false},   {"1-", false},    {"-2", false},
               {"+1", false},         {"32768", false}, {"1-2-3", false}, {"1 ", false},
               {"99999999999", false}};
  for (const auto& c : cases) {
    char watch[] = "--watch";
    std::string node = c.node;
    char* const arguments[] = {watch, node.data()};
    testing::internal::CaptureStderr();
    const std::optional<int> status = AnswerNodeWatch(arguments);
    const std::string said = testing::internal::GetCapturedStderr();
    // No door runs here, so the status is 1 for a good spelling as well as a bad one; only the
    // message tells them apart. A good one gets as far as the socket's path.
    EXPECT_EQ(status, 1) << c.node;
    EXPECT_EQ(said, c.named
                        ? "pithos: no door is running on node " + node + " (" + runDir_ + "/node" +
                              node + ".sock)\n"
                        : "pithos: --watch takes a node as --nodes lists it, not " + node + "\n");
  }
}

TEST_F(NodeWatchTest, AWatcherSeesTheScreenAndTypesAsTheSysopASecondIsRefused) {
  TheLocalScreen().Print("Enter choice: ");
  OpenNodeWatch(3);
  Watcher sysop(Socket());
  // One call both accepts the watcher and sends it the screen, including text printed before the
  // node was opened.
  ServeNodeWatch();
  EXPECT_TRUE(NodeWatcherAttached());
  std::vector<WatchMessage> seen = sysop.Read();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(std::get<ScreenFrame>(seen[0]), ScreenFrame::Of(TheLocalScreen()));

  Watcher second(Socket());
  sysop.Press({0, 66, 0});
  // The same call refuses the second watcher and takes the first one's key, so a refusal does not
  // disturb the watcher already attached.
  ServeNodeWatch();
  const std::vector<WatchMessage> refusal = {WatchRefusal{"Node 3 is already being watched."}};
  EXPECT_EQ(second.Read(), refusal);
  EXPECT_TRUE(second.Closed());
  const std::deque<LocalKey> typed = {LocalKey{0, 66, 0}};
  EXPECT_EQ(TheKeyboard().Buffer(), typed);
  EXPECT_TRUE(sysop.Read(50).empty()) << "an unchanged screen is not sent again";

  TheLocalScreen().Print("Q");
  ServeNodeWatch();
  seen = sysop.Read();
  ASSERT_EQ(seen.size(), 1u);
  // The text before it is 14 characters long from the top left corner, so the Q lands in row 0 at
  // index 14, counted from zero.
  EXPECT_EQ(std::get<ScreenFrame>(seen[0]).cells[0][14].code, 'Q');
}

// After the first frame only the rows that changed go, or the screen whole
// where they would be no shorter; a watcher who comes later starts whole.
TEST_F(NodeWatchTest, AfterTheFirstFrameOnlyTheChangedRowsGo) {
  OpenNodeWatch(3);
  auto sysop = std::make_unique<Watcher>(Socket());
  LocalScreen& screen = TheLocalScreen();
  // The cases build on each other's screen, so their order matters. A frame costs 10 bytes, each
  // run of neighbouring rows 2 more, and a row 160. Two rows apart make 10 + 2 * 162 = 334 bytes,
  // side by side 332. All 25 rows as one run would take 4012, more than the 4010 of a whole
  // screen, so the whole screen goes.
  const struct {
    const char* name;
    std::function<void()> change;
    size_t bytes;
  } cases[] = {
      {"TheFirstFrame", [] {}, 4010},
      {"ALetter", [&screen] { screen.Print("Q"); }, 10 + 2 + 160},
      {"TheCursorAlone", [&screen] { screen.Locate(5, 5); }, 10},
      {"RowsApart",
       [&screen] {
         screen.WriteCell(1, 9, 'a', 7);
         screen.WriteCell(25, 1, 'b', 7);
       },
       10 + 2 * (2 + 160)},
      {"RowsSideBySide",
       [&screen] {
         screen.WriteCell(7, 1, 'c', 7);
         screen.WriteCell(8, 80, 'd', 7);
       },
       10 + 2 + 2 * 160},
      {"EveryRow",
       [&screen] {
         for (int row = 1; row <= LocalScreen::kRows; ++row) screen.WriteCell(row, 40, 'e', 7);
       },
       4010},
  };
  for (const auto& c : cases) {
    const size_t before = sysop->BytesRead();
    c.change();
    ServeNodeWatch();
    const std::vector<WatchMessage> seen = sysop->Read();
    ASSERT_EQ(seen.size(), 1u) << c.name;
    // The decoder lays the changed rows over the frame before, so even a 10-byte message must
    // yield the full current screen.
    EXPECT_EQ(std::get<ScreenFrame>(seen[0]), ScreenFrame::Of(screen)) << c.name;
    EXPECT_EQ(sysop->BytesRead() - before, c.bytes) << c.name;
  }
  sysop.reset();
  // The door has to notice that the first watcher is gone before the next one connects, or the
  // newcomer could be met as a second watcher.
  ServeNodeWatch();
  Watcher later(Socket());
  ServeNodeWatch();
  const std::vector<WatchMessage> seen = later.Read();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(std::get<ScreenFrame>(seen[0]), ScreenFrame::Of(screen));
  EXPECT_EQ(later.BytesRead(), 4010u);
}

TEST_F(NodeWatchTest, AWatcherThatStopsReadingNeverHoldsTheDoorUpAndGetsTheLatestScreen) {
  OpenNodeWatch(3);
  Watcher sysop(Socket());
  // Nothing is read during these turns, so the socket fills up. ServeNodeWatch has to return all
  // the same; a blocking write would hang the test here.
  for (int change = 0; change < 2000; ++change) {
    TheLocalScreen().Print("x");
    ServeNodeWatch();
  }
  TheLocalScreen().Print("END");
  // The watcher reads again: what was sent in part is finished, then the
  // screen as it is now goes whole.
  std::vector<WatchMessage> seen;
  // Reading comes first in each turn because it makes the room that ServeNodeWatch then fills. The
  // limit of 200 turns ends the loop with a failed check if the door never gets rid of what it
  // holds.
  for (int turn = 0; turn < 200 && NodeWatchWantsRoom(); ++turn) {
    const std::vector<WatchMessage> more = sysop.Read(20);
    seen.insert(seen.end(), more.begin(), more.end());
    ServeNodeWatch();
  }
  EXPECT_FALSE(NodeWatchWantsRoom());
  // The last ServeNodeWatch may have written after the last read, so one more read collects the
  // final frame.
  const std::vector<WatchMessage> last = sysop.Read(20);
  seen.insert(seen.end(), last.begin(), last.end());
  ASSERT_FALSE(seen.empty());
  // There were 2001 changes, 2000 letters and the END, so a message for each would make 2001.
  // Fewer shows that some screens were skipped, and the next check that the newest was not.
  EXPECT_LT(seen.size(), 2001u) << "frames the watcher could not take were dropped";
  EXPECT_EQ(std::get<ScreenFrame>(seen.back()), ScreenFrame::Of(TheLocalScreen()));
}

TEST_F(NodeWatchTest, AWatcherGoneLeavesTheDoorUnwatched) {
  OpenNodeWatch(3);
  {
    Watcher sysop(Socket());
    ServeNodeWatch();
    EXPECT_TRUE(NodeWatcherAttached());
  }
  // The watcher's close alone changes nothing on the door's side; it is found at the next call.
  ServeNodeWatch();
  EXPECT_FALSE(NodeWatcherAttached());
}

TEST_F(NodeWatchTest, AnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "connecting as another user needs root";
  OpenNodeWatch(3);
  // Past the directory's and the socket's modes, the peer's user is checked.
  ASSERT_EQ(chmod(runDir_.c_str(), 0711), 0);
  // Connecting needs write permission on the socket and search permission on its directory. Both
  // are opened on purpose, so that the refusal can come only from the check of the peer's user.
  ASSERT_EQ(chmod(Socket().c_str(), 0666), 0);
  const pid_t child = fork();
  if (child == 0) {
    // The order counts: the directory is entered while still root, as the other user may not be
    // able to pass the directories above it, and the group is changed before the user, after which
    // there would be no right to. The child leaves by _exit so that it does not run the test
    // program's own clean-up.
    if (chdir(runDir_.c_str()) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = AddressOf("node3.sock");
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) _exit(3);
    char bytes[256];
    pollfd readable{fd, POLLIN, 0};
    if (poll(&readable, 1, 5000) <= 0) _exit(4);
    const ssize_t n = read(fd, bytes, sizeof bytes);
    // Success is a message that begins with R followed by the end of the stream. The other exit
    // codes tell which step failed: 2 changing user, 3 connecting, 4 no answer within five
    // seconds, 5 a wrong answer.
    _exit(n > 0 && bytes[0] == 'R' && read(fd, bytes, sizeof bytes) == 0 ? 0 : 5);
  }
  // The child runs at its own pace, so the door waits for its connection first; serving too early
  // would find nobody to refuse.
  pollfd knock{NodeWatchListenHandle(), POLLIN, 0};
  EXPECT_EQ(poll(&knock, 1, 5000), 1);
  ServeNodeWatch();
  EXPECT_FALSE(NodeWatcherAttached());
  int status = 0;
  // Waited for only after serving, since the child does not exit before it is answered or its five
  // seconds are up.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A session watched from elsewhere.
class WatchedSession : public test::DoorSessionTest {
 protected:
  void SetUp() override {
    DoorSessionTest::SetUp();
    runDir_ = Dir() + "/run";
    setenv("APHORIUM_RUN_DIR", runDir_.c_str(), 1);
    OfferNodeWatch();
    ArmForSysopKeys();
    ClearScreen();
    ShowText("Enter choice: ", {.fore = 15, .row = 20, .column = 30});
    // The prompt's own writes are dropped, so what a test finds on the line was sent after this
    // point.
    serial_.ClearWrites();
  }
  void TearDown() override {
    CloseNodeWatch();
    // Both hooks outlast the fixture, so they are cleared here to keep them from reaching into the
    // next test.
    WhenCallerLineOpens(nullptr);
    SysopScreenElsewhere(nullptr);
    unsetenv("APHORIUM_RUN_DIR");
    DoorSessionTest::TearDown();
  }

  std::string runDir_;
  // Stands in for the real shell and counts its runs, so a test can show that none was started.
  test::FakeShell shell_;
};

// The shell would take the door's own terminal, which the sysop watching
// from elsewhere could neither see nor leave.
TEST_F(WatchedSession, WhileTheNodeIsWatchedF5OnlyBeeps) {
  OpenNodeWatch(1);
  Watcher sysop(NodeSocketPath(runDir_, 1));
  ASSERT_TRUE(sysop.Connected());
  ServeNodeWatch();
  ASSERT_TRUE(NodeWatcherAttached());
  const int beeps = TheLocalScreen().BeepCount();
  // The function keys' scan codes follow one another, so four past F1 is F5. The key is only
  // queued here; CheckPoint acts on it.
  PressLocal(scan::kF1 + 4);
  CheckPoint();
  EXPECT_EQ(shell_.Runs(), 0);
  EXPECT_EQ(TheLocalScreen().BeepCount(), beeps + 1);
  // The beep is for the sysop's screen; nothing goes out to the caller.
  EXPECT_EQ(serial_.Sent(), "");
}

// A screen sent whole or a long listing keeps the door from its waits: its
// check points meanwhile send the watcher a frame a tenth of a second apart,
// and take the watcher's keys.
TEST_F(WatchedSession, DuringAFloodTheWatcherGetsAFrameATenthOfASecondApartAndIsHeard) {
  OpenNodeWatch(1);
  Watcher sysop(NodeSocketPath(runDir_, 1));
  // The door's own wait serves the watch, so the watcher is attached here without a direct call of
  // ServeNodeWatch.
  WaitForKey(0);
  ASSERT_TRUE(NodeWatcherAttached());
  // The first frame is taken off the socket now, so that the loop counts only frames sent by check
  // points.
  ASSERT_EQ(sysop.Read().size(), 1u);
  sysop.Press({'z', 44, 0});
  // Seven steps of 1/64 s, exact in binary, first pass a tenth of a second.
  for (int step = 1; step <= 70; ++step) {
    // The screen differs at each step, so a step without a frame is down to the clock and not to
    // an unchanged screen.
    TheLocalScreen().Print("x");
    clock_.Advance(1.0 / 64);
    CheckPoint();
    const std::vector<WatchMessage> seen = sysop.Read(0);
    // Six steps make 0.094 s and the seventh 0.109 s, so a frame is due at steps 7, 14 and so on
    // up to 70: ten in all.
    ASSERT_EQ(seen.size(), step % 7 == 0 ? 1u : 0u) << "step " << step;
    if (!seen.empty()) {
      EXPECT_EQ(std::get<ScreenFrame>(seen[0]), ScreenFrame::Of(TheLocalScreen()));
    }
  }
  const std::deque<LocalKey> typed = {LocalKey{'z', 44, 0}};
  EXPECT_EQ(TheKeyboard().Buffer(), typed);
}

}  // namespace
}  // namespace aph
