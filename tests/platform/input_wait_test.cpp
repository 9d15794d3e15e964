#include "platform/input_wait.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/end_signals.h"
#include "platform/serial_kit.h"
#include "terminal/local_keyboard.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_serial.h"
#include "tests/support/pty_pair.h"

namespace aph {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A keyboard whose host side is a pipe the test types into.
class PipeKeyboard final : public LocalKeyboard {
 public:
  PipeKeyboard() {
    if (pipe(ends_) != 0) ends_[0] = ends_[1] = -1;
    InstallKeyboard(this);
  }
  ~PipeKeyboard() override {
    InstallKeyboard(nullptr);
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  void Pump() override {}
  int WaitHandle() const override { return ends_[0]; }
  void Type() { [[maybe_unused]] ssize_t n = ::write(ends_[1], "k", 1); }

 private:
  int ends_[2];
};

// The host kit on a pty, so the wait has a real handle to watch.
class PtyWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("APHORIUM_COM1", caller.SlavePath().c_str(), 1);
    TheSerialKit().OpenComm(1, 0, 8, 0, 0, 3);
  }
  void TearDown() override {
    TheSerialKit().CloseComm();
    unsetenv("APHORIUM_COM1");
  }

  // How long WaitForInput(maxSeconds) took while `meanwhile` ran beside it.
  template <typename F>
  milliseconds TimedWait(double maxSeconds, F meanwhile) {
    std::thread side(meanwhile);
    const auto start = Clock::now();
    WaitForInput(maxSeconds);
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    side.join();
    return took;
  }

  test::PtyPair caller;
};

TEST_F(PtyWaitTest, TimesOutWhenNothingArrives) {
  const milliseconds took = TimedWait(0.1, [] {});
  EXPECT_GE(took, milliseconds(95));
  EXPECT_LT(took, milliseconds(1000));
}

TEST_F(PtyWaitTest, ReturnsWhenTheCallerTypes) {
  const milliseconds took = TimedWait(5, [this] {
    usleep(30000);
    caller.Send("x");
  });
  EXPECT_LT(took, milliseconds(1000));
  EXPECT_EQ(TheSerialKit().ReadComm(), 'x');
}

TEST_F(PtyWaitTest, ReturnsWhenTheSysopTypes) {
  PipeKeyboard keyboard;
  const milliseconds took = TimedWait(5, [&keyboard] {
    usleep(30000);
    keyboard.Type();
  });
  EXPECT_LT(took, milliseconds(1000));
}

TEST_F(PtyWaitTest, ReturnsWhenTheCallerHangsUp) {
  const milliseconds took = TimedWait(5, [this] {
    usleep(30000);
    caller.Hangup();
  });
  EXPECT_LT(took, milliseconds(1000));
  EXPECT_TRUE(TheSerialKit().CarrierLost());
}

// The hang-up is found by the wait's own look for input, not by its poll:
// that wait ends at once, and later ones wait their time again.
TEST_F(PtyWaitTest, AHangUpBeforeTheWaitEndsItAtOnce) {
  caller.Hangup();
  EXPECT_LT(TimedWait(5, [] {}), milliseconds(1000));
  EXPECT_TRUE(TheSerialKit().CarrierLost());
  EXPECT_GE(TimedWait(0.1, [] {}), milliseconds(95));
}

// Found by whatever touched the line first, the hang-up still ends the next
// wait at once, and only that one.
TEST_F(PtyWaitTest, AHangUpFoundOutsideTheWaitEndsTheNextOneAtOnce) {
  const std::pair<const char*, void (*)()> finders[] = {
      {"read", [] { TheSerialKit().ReadComm(); }},
      {"write", [] { TheSerialKit().WriteComm("gone"); }},
      {"flush", [] { TheSerialKit().FlushComm(); }},
  };
  for (const auto& [found, find] : finders) {
    test::PtyPair line;
    setenv("APHORIUM_COM1", line.SlavePath().c_str(), 1);
    TheSerialKit().OpenComm(1, 0, 8, 0, 0, 3);
    line.Hangup();
    find();
    EXPECT_LT(TimedWait(5, [] {}), milliseconds(1000)) << found;
    EXPECT_TRUE(TheSerialKit().CarrierLost()) << found;
    EXPECT_GE(TimedWait(0.1, [] {}), milliseconds(95)) << found;
  }
}

// Between two waits nothing looks at the line: the next wait finds the
// hang-up, at once.
TEST_F(PtyWaitTest, AHangUpIsFoundByTheNextWait) {
  caller.Hangup();
  EXPECT_FALSE(TheSerialKit().CarrierFoundLost());
  EXPECT_LT(TimedWait(5, [] {}), milliseconds(1000));
  EXPECT_TRUE(TheSerialKit().CarrierFoundLost());
}

// What is sent between two waits reaches the caller when the next wait
// begins, in order; a screenful does not wait for it.
TEST_F(PtyWaitTest, OutputLeavesAtTheNextWaitOrAtItsBound) {
  SerialKit& line = TheSerialKit();
  line.WriteComm("one ");
  line.WriteComm("two");
  EXPECT_EQ(caller.Receive(7, 100), "");
  WaitForInput(0);
  EXPECT_EQ(caller.Receive(7, 1000), "one two");

  const std::string piece(100, 'x');
  std::string sent;
  while (sent.size() < kOutputBound) {
    line.WriteComm(piece);
    sent += piece;
  }
  EXPECT_EQ(caller.Receive(sent.size(), 1000), sent);
}

TEST_F(PtyWaitTest, ReturnsAtOnceWhenInputIsAlreadyBuffered) {
  caller.Send("ab");
  for (int i = 0; i < 200 && TheSerialKit().CommWaiting() < 2; ++i) usleep(1000);
  TheSerialKit().ReadComm();  // one still waits in the kit, none in the kernel
  EXPECT_LT(TimedWait(5, [] {}), milliseconds(100));
}

// The handlers stay installed and the flag stays set for the rest of the
// process, so each case runs in a child of its own. Taken on the waiting
// thread the signal breaks the poll; taken elsewhere, only the handler's
// wake-up can end the wait.
TEST_F(PtyWaitTest, SigtermWakesTheWaitAndIsNoted) {
  for (bool elsewhere : {false, true}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstallEndSignals();
      sigset_t term;
      sigemptyset(&term);
      sigaddset(&term, SIGTERM);
      if (elsewhere) pthread_sigmask(SIG_BLOCK, &term, nullptr);
      std::thread sender([&] {
        pthread_sigmask(elsewhere ? SIG_UNBLOCK : SIG_BLOCK, &term, nullptr);
        usleep(30000);
        kill(getpid(), SIGTERM);
      });
      const auto start = Clock::now();
      WaitForInput(5);
      const bool quick = Clock::now() - start < milliseconds(1000);
      sender.join();
      WaitForInput(5);  // once noted, every wait returns at once
      const bool quickAgain = Clock::now() - start < milliseconds(1000);
      _exit(quick && quickAgain && EndSignalled() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << (elsewhere ? "other thread" : "waiting thread");
  }
}

TEST(InputWait, WithFakesTheClockStandsInForTheWait) {
  struct Case {
    const char* buffered;
    bool localKey;
    double expectMoved;
  } cases[] = {
      {"", false, 2.5},
      {"x", false, 0},
      {"", true, 0},
  };
  for (const Case& c : cases) {
    test::FakeClock clock;
    test::FakeSerial line(true);
    line.QueueInput(c.buffered);
    if (c.localKey) TheKeyboard().Buffer().push_back({'k', 0, 0});
    const double before = clock.Now().secondsSinceMidnight;
    WaitForInput(2.5);
    EXPECT_DOUBLE_EQ(clock.Now().secondsSinceMidnight - before, c.expectMoved)
        << "buffered '" << c.buffered << "' local key " << c.localKey;
    TheKeyboard().Buffer().clear();
  }
}

// A source on one end of a pipe, counting what the wait did with it.
struct SourceCase {
  const char* name;
  WaitSource::Kind kind;
  bool forInput;  // WaitForInput, else WaitForKey
  bool readable;  // a byte waits in the pipe
  bool room;      // the source is the write end and wants room
  bool ready;     // the source has something already
  bool served;
  double clockMoved;  // the clock's sleep stood in for the wait
};

void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name; }

class WaitSources : public ::testing::TestWithParam<SourceCase> {};

TEST_P(WaitSources, AreWatchedAsTheirKindSays) {
  const SourceCase& c = GetParam();
  test::FakeClock clock;
  test::FakeSerial line(true);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  if (c.readable) {
    ASSERT_EQ(write(ends[1], "x", 1), 1);
  }
  const int fd = c.room ? ends[1] : ends[0];
  int served = 0;
  int shown = 0;
  const int id = AddWaitSource({.kind = c.kind,
                                .handle = [fd] { return fd; },
                                .wantsRoom = [&c] { return c.room; },
                                .ready = [&c] { return c.ready; },
                                .serve = [&served] { ++served; },
                                .shown = [&shown] { ++shown; }});
  const double before = clock.Now().secondsSinceMidnight;
  c.forInput ? WaitForInput(0.05) : WaitForKey(0.05);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(served, c.served ? 1 : 0);
  EXPECT_NEAR(clock.Now().secondsSinceMidnight - before, c.clockMoved, 1e-6);
  RemoveWaitSource(id);
  WaitForInput(0.05);
  EXPECT_EQ(shown, 1) << "a source removed is no longer shown";
  close(ends[0]);
  close(ends[1]);
}

using Kind = WaitSource::Kind;
INSTANTIATE_TEST_SUITE_P(
    Kinds, WaitSources,
    ::testing::Values(
        SourceCase{"SysopSourceWakesWaitForInput", Kind::Sysop, true, true, false, false, true, 0},
        SourceCase{"SysopSourceWakesWaitForKey", Kind::Sysop, false, true, false, false, true, 0},
        SourceCase{"QuietSourceIsPolledNotSlept", Kind::Sysop, true, false, false, false, false, 0},
        SourceCase{"RoomWakesWhatWantsIt", Kind::Sysop, false, false, true, false, true, 0},
        SourceCase{"CallerInputWakesWaitForInput", Kind::CallerInput, true, true, false, false,
                   true, 0},
        SourceCase{"CallerInputIsNotWatchedByWaitForKey", Kind::CallerInput, false, true, false,
                   true, false, 0.05},
        SourceCase{"ReadyEndsTheWaitAtOnce", Kind::CallerInput, true, false, false, true, false, 0},
        SourceCase{"AWakeUpAloneLetsTheClockSleep", Kind::WakeUp, true, true, false, false, false,
                   0.05}),
    [](const auto& tested) { return std::string(tested.param.name); });

// A source's step may remove itself or another, or add one: the wait goes
// on with the sources still there, and one added meanwhile waits for the
// next wait.
TEST(InputWait, ASourceMayChangeTheListWhileItIsShown) {
  enum class Change { RemoveItself, RemoveTheNext, AddOne };
  const struct {
    Change change;
    std::vector<int> shownFirst;  // times each of the four sources was shown
    std::vector<int> shownAgain;
  } cases[] = {
      {Change::RemoveItself, {1, 1, 1, 0}, {1, 2, 2, 0}},
      {Change::RemoveTheNext, {1, 0, 1, 0}, {2, 0, 2, 0}},
      {Change::AddOne, {1, 1, 1, 0}, {2, 2, 2, 1}},
  };
  for (const auto& c : cases) {
    test::FakeClock clock;
    test::FakeSerial line(true);
    std::vector<int> shown(4, 0);
    std::vector<int> ids(4, -1);
    const auto counted = [&shown](int which) {
      return WaitSource{.handle = [] { return -1; }, .shown = [&shown, which] { ++shown[which]; }};
    };
    WaitSource first = counted(0);
    first.shown = [&, which = 0] {
      ++shown[which];
      if (shown[which] > 1) return;
      switch (c.change) {
        case Change::RemoveItself:
          RemoveWaitSource(ids[0]);
          break;
        case Change::RemoveTheNext:
          RemoveWaitSource(ids[1]);
          break;
        case Change::AddOne:
          ids[3] = AddWaitSource(counted(3));
          break;
      }
    };
    ids[0] = AddWaitSource(std::move(first));
    ids[1] = AddWaitSource(counted(1));
    const int unshown = AddWaitSource({.handle = [] { return -1; }});
    ids[2] = AddWaitSource(counted(2));
    WaitForKey(0);
    EXPECT_EQ(shown, c.shownFirst) << static_cast<int>(c.change);
    WaitForKey(0);
    EXPECT_EQ(shown, c.shownAgain) << static_cast<int>(c.change);
    for (int id : ids) RemoveWaitSource(id);
    RemoveWaitSource(unshown);
  }
}

// Between waits the sources the sysop's waits watch are looked at only a
// tenth of a second after the last poll, a wait's or their own, and only
// those ready are served; the caller's line is left to the door's reads.
TEST(InputWait, BetweenWaitsTheSysopsSourcesAreServedATenthOfASecondApart) {
  test::FakeClock clock;
  test::FakeSerial line(true);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "x", 1), 1);
  int sysop = 0;
  int caller = 0;
  int shown = 0;
  const int sysopSource = AddWaitSource({.handle = [&ends] { return ends[0]; },
                                         .serve = [&sysop] { ++sysop; },
                                         .shown = [&shown] { ++shown; }});
  const int callerSource = AddWaitSource({.kind = WaitSource::Kind::CallerInput,
                                          .handle = [&ends] { return ends[0]; },
                                          .serve = [&caller] { ++caller; }});
  WaitForKey(0);
  ASSERT_EQ(sysop, 1);
  const struct {
    double after;  // seconds on the clock before the look
    bool wait;     // a wait comes first instead
    int served;
  } steps[] = {{0.0625, false, 0},  {0.0625, false, 1},  {0, false, 0},   {0.09375, true, 1},
               {0.03125, false, 0}, {0.09375, false, 1}, {0.25, false, 1}};
  int expected = 1;
  for (const auto& step : steps) {
    clock.Advance(step.after);
    step.wait ? WaitForKey(0) : ServeBetweenWaits(clock.Now());
    expected += step.served;
    EXPECT_EQ(sysop, expected) << "after " << step.after << (step.wait ? " and a wait" : "");
  }
  EXPECT_EQ(caller, 0);
  EXPECT_EQ(shown, 2) << "only a wait shows the screen";
  RemoveWaitSource(sysopSource);
  RemoveWaitSource(callerSource);
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace aph
