#include "platform/serial_kit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

#include "platform/failure.h"
#include "platform/input_wait.h"
#include "tests/support/pty_pair.h"

namespace aph {
namespace {

constexpr size_t kCap = 64 * 1024;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The host kit on port 1, which is the slave of a fresh pty.
class SerialKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("APHORIUM_COM1", caller.SlavePath().c_str(), 1);
    kit.OpenComm(1, 0, 8, 0, 0, 3);
  }
  void TearDown() override {
    kit.CloseComm();
    unsetenv("APHORIUM_COM1");
  }

  // Bytes typed at the master reach the slave a moment later.
  int WaitForReceived(int count) {
    for (int i = 0; i < 200 && kit.CommWaiting() < count; ++i) usleep(2000);
    return kit.CommWaiting();
  }

  // Writes all of `flood` at the master, which does not block, while the kit
  // keeps taking bytes in; then lets the tail reach the kit.
  void Flood(std::string_view flood) {
    while (!flood.empty()) {
      const ssize_t n = ::write(caller.Master(), flood.data(), flood.size());
      if (n > 0) flood.remove_prefix(static_cast<size_t>(n));
      kit.CommWaiting();
    }
    usleep(50000);
  }

  std::string ReadAll() {
    std::string got;
    while (kit.CommWaiting() > 0) got += kit.ReadComm();
    return got;
  }

  test::PtyPair caller;
  SerialKit& kit = TheSerialKit();
};

TEST_F(SerialKitTest, OutputArrivesWholeAndUntranslated) {
  std::string big;
  for (int i = 0; i < 300000; ++i) big += static_cast<char>('a' + i % 26);
  std::string received;
  std::thread reader([&] { received = caller.Receive(big.size() + 5, 5000); });
  kit.WriteComm("a\nb\r\n");  // no output processing: LF stays LF
  kit.WriteComm(big);
  reader.join();
  EXPECT_EQ(received, "a\nb\r\n" + big);
  EXPECT_FALSE(kit.CarrierLost());
}

TEST_F(SerialKitTest, InputIsReadInOrderAndNulWhenNoneArrived) {
  EXPECT_EQ(kit.CommWaiting(), 0);
  EXPECT_EQ(kit.ReadComm(), '\0');
  caller.Send(std::string("ab\r\x1b\x03\x7f\xc8", 7));  // ^C is a byte, not a signal
  ASSERT_EQ(WaitForReceived(7), 7);
  EXPECT_EQ(ReadAll(), std::string("ab\r\x1b\x03\x7f\xc8", 7));
  EXPECT_EQ(kit.ReadComm(), '\0');
}

TEST_F(SerialKitTest, FlushDiscardsWhatWasTyped) {
  caller.Send("junk");
  ASSERT_EQ(WaitForReceived(4), 4);
  kit.FlushComm();
  EXPECT_EQ(kit.CommWaiting(), 0);
  caller.Send("[");
  ASSERT_EQ(WaitForReceived(1), 1);
  EXPECT_EQ(kit.ReadComm(), '[');
}

TEST_F(SerialKitTest, HangingUpLosesTheCarrierButKeepsWhatArrived) {
  caller.Send("q");
  ASSERT_EQ(WaitForReceived(1), 1);
  EXPECT_FALSE(kit.CarrierLost());
  caller.Hangup();
  EXPECT_TRUE(kit.CarrierLost());
  EXPECT_EQ(kit.ReadComm(), 'q');
  EXPECT_EQ(kit.WaitHandle(), -1);  // a dead line must not wake every wait
  kit.WriteComm("nobody hears this");
  EXPECT_TRUE(kit.CarrierLost());
}

TEST_F(SerialKitTest, AFloodIsCutAtTheBufferAndNeverBlocks) {
  std::string flood;
  for (int i = 0; i < (1 << 20); ++i) flood += static_cast<char>('A' + i % 7);
  Flood(flood);
  EXPECT_EQ(kit.CommWaiting(), static_cast<int>(kCap));
  EXPECT_EQ(ReadAll(), flood.substr(0, kCap));  // the oldest bytes are kept
  caller.Send("z");
  ASSERT_EQ(WaitForReceived(1), 1);  // room again after reading
  EXPECT_EQ(kit.ReadComm(), 'z');
}

// A protocol of its own here: what lies between '<' and '>' is a command.
// However much the flood overflows the buffer, every byte reaches the filter,
// so the command the flood ends in ends, and the next key is typed.
TEST_F(SerialKitTest, AFilteredFloodLosesOnlyWholeTypedBytes) {
  bool inCommand = false;
  kit.FilterReceived([&inCommand](unsigned char byte, unsigned char& data) {
    if (byte == '<' || byte == '>') {
      inCommand = byte == '<';
      return false;
    }
    data = byte;
    return !inCommand;
  });
  const std::string typed(kCap + 1000, 'a');
  Flood(typed + "<" + std::string(1 << 20, 'x') + ">");
  EXPECT_EQ(ReadAll(), typed.substr(0, kCap));
  caller.Send("z");
  ASSERT_EQ(WaitForReceived(1), 1);
  EXPECT_EQ(kit.ReadComm(), 'z');
}

TEST_F(SerialKitTest, XoffHoldsOutputUntilXon) {
  caller.Send("\x13");
  usleep(20000);
  std::thread xon([&] {
    usleep(100000);
    caller.Send("\x11");
  });
  const auto start = std::chrono::steady_clock::now();
  kit.WriteComm("held");
  kit.FlushOutput();  // waits for XON rather than dropping the text
  const auto waited = std::chrono::steady_clock::now() - start;
  xon.join();
  EXPECT_GE(waited, std::chrono::milliseconds(50));
  EXPECT_EQ(caller.Receive(4, 2000), "held");
}

// A caller who holds the output and never lets it go: the write gives up
// at the limit, and so does every write after it, at once.
TEST_F(SerialKitTest, OutputHeldPastItsLimitGivesUp) {
  LimitHeldOutput(0.3);
  caller.Send("\x13");
  usleep(20000);
  const auto start = std::chrono::steady_clock::now();
  kit.WriteComm(std::string(1 << 20, 'x'));
  const auto held = std::chrono::steady_clock::now() - start;
  kit.WriteComm(std::string(1 << 20, 'y'));
  const auto again = std::chrono::steady_clock::now() - start - held;
  const bool tooLong = kit.OutputHeldTooLong();
  LimitHeldOutput(0);
  EXPECT_TRUE(tooLong);
  EXPECT_GE(held, std::chrono::milliseconds(250));
  EXPECT_LT(held, std::chrono::seconds(3));
  EXPECT_LT(again, std::chrono::milliseconds(100));
  EXPECT_FALSE(kit.CarrierLost());
}

TEST_F(SerialKitTest, AWriteStalledByTheLineEndsWhenTheCallerHangsUp) {
  std::thread hangup([&] {
    usleep(100000);
    caller.Hangup();
  });
  const double cpuBefore = CpuSeconds();
  kit.WriteComm(std::string(1 << 20, 'x'));  // nobody reads: the line fills and stalls
  const double cpu = CpuSeconds() - cpuBefore;
  hangup.join();
  EXPECT_TRUE(kit.CarrierLost());
  EXPECT_LT(cpu, 0.02);  // the stall waits in poll(), it does not spin
}

TEST(SerialKit, RawWhileOpenAndRestoredAfterClose) {
  test::PtyPair caller;
  setenv("APHORIUM_COM1", caller.SlavePath().c_str(), 1);
  const int probe = ::open(caller.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(probe, 0);
  termios before;
  ASSERT_EQ(tcgetattr(probe, &before), 0);
  const speed_t speed = cfgetospeed(&before);

  SerialKit& kit = TheSerialKit();
  kit.OpenComm(1, 0, 8, 0, 0, 3);
  termios raw;
  tcgetattr(probe, &raw);
  kit.CloseComm();
  termios after;
  tcgetattr(probe, &after);
  ::close(probe);
  unsetenv("APHORIUM_COM1");

  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  EXPECT_TRUE(raw.c_cflag & CRTSCTS);
  EXPECT_EQ(cfgetospeed(&raw), speed);  // speed 0 leaves the line's speed alone
  EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB | HUPCL), before.c_cflag & (CSIZE | PARENB | HUPCL));
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_FALSE(kit.IsOpen());
}

// The BBS sets up the line; only a speed given with the open changes it. (A
// pty forces 8 bits without parity, so only the speed can be seen here.)
TEST(SerialKit, SpeedZeroKeepsTheLineSpeed) {
  struct Case {
    long speed;
    speed_t expect;
  } cases[] = {{0, B1200}, {9600, B9600}, {2400, B2400}, {14400, B1200}};
  for (const Case& c : cases) {
    test::PtyPair caller;
    setenv("APHORIUM_COM1", caller.SlavePath().c_str(), 1);
    const int probe = ::open(caller.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe, 0);
    termios bbs;
    tcgetattr(probe, &bbs);
    cfsetspeed(&bbs, B1200);
    tcsetattr(probe, TCSANOW, &bbs);

    TheSerialKit().OpenComm(1, 0, 8, 0, c.speed, 3);
    termios open;
    tcgetattr(probe, &open);
    TheSerialKit().CloseComm();
    termios closed;
    tcgetattr(probe, &closed);
    ::close(probe);
    unsetenv("APHORIUM_COM1");

    EXPECT_EQ(cfgetospeed(&open), c.expect) << "speed " << c.speed;
    EXPECT_EQ(cfgetospeed(&closed), B1200) << "speed " << c.speed;
  }
}

TEST(SerialKit, ExitWithoutCloseStillRestoresTheLine) {
  test::PtyPair caller;
  const int probe = ::open(caller.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(probe, 0);
  termios before;
  tcgetattr(probe, &before);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("APHORIUM_COM1", caller.SlavePath().c_str(), 1);
    TheSerialKit().OpenComm(1, 0, 8, 0, 0, 3);
    exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  termios after;
  tcgetattr(probe, &after);
  ::close(probe);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST(SerialKit, DevicePathDefaultsToTheHostSerialPort) {
  unsetenv("APHORIUM_COM3");
  setenv("APHORIUM_COM2", "/srv/bbs/line2", 1);
  EXPECT_EQ(ComDevicePath(3), "/dev/ttyS2");
  EXPECT_EQ(ComDevicePath(2), "/srv/bbs/line2");
  unsetenv("APHORIUM_COM2");
}

TEST(SerialKit, APortThatCannotBeOpenedIsAFailure) {
  setenv("APHORIUM_COM3", "/nonexistent/ttyS2", 1);
  try {
    TheSerialKit().OpenComm(3, 0, 8, 0, 0, 3);
    ADD_FAILURE() << "opened";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number, 68);  // Device unavailable
  }
  unsetenv("APHORIUM_COM3");
  EXPECT_FALSE(TheSerialKit().IsOpen());
  TheSerialKit().WriteComm("ignored");  // no port: nothing happens
  EXPECT_FALSE(TheSerialKit().CarrierLost());
}

// A native door's line is its own stdin and stdout: one socket, or a pipe
// each way, stands in for the BBS's connection. GoogleTest writes to stdout
// too, so nothing is checked until the descriptors are back.
struct StdioCase {
  const char* name;
  bool socket;
};

void PrintTo(const StdioCase& c, std::ostream* out) { *out << c.name; }

class StdioLine : public ::testing::TestWithParam<StdioCase> {};

TEST_P(StdioLine, CarriesTheLineAndLeavesTheHostsFlagsAlone) {
  // The BBS's ends: what it reads the door's output from, what it types into.
  int bbsReads = -1;
  int bbsTypes = -1;
  int doorIn = -1;
  int doorOut = -1;
  if (GetParam().socket) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    doorIn = doorOut = ends[0];
    bbsReads = bbsTypes = ends[1];
  } else {
    int typed[2];
    int shown[2];
    ASSERT_EQ(pipe(typed), 0);
    ASSERT_EQ(pipe(shown), 0);
    doorIn = typed[0];
    bbsTypes = typed[1];
    doorOut = shown[1];
    bbsReads = shown[0];
  }
  fflush(stdout);
  const int savedIn = dup(STDIN_FILENO);
  const int savedOut = dup(STDOUT_FILENO);
  dup2(doorIn, STDIN_FILENO);
  dup2(doorOut, STDOUT_FILENO);
  setenv("APHORIUM_COM1", "stdio", 1);
  const int inFlags = fcntl(STDIN_FILENO, F_GETFL);
  const int outFlags = fcntl(STDOUT_FILENO, F_GETFL);

  SerialKit& kit = TheSerialKit();
  kit.OpenComm(1, 0, 8, 0, 0, 3);
  const bool untouched =
      fcntl(STDIN_FILENO, F_GETFL) == inFlags && fcntl(STDOUT_FILENO, F_GETFL) == outFlags;
  kit.WriteComm("hello");
  kit.FlushOutput();
  std::string sent;
  char got[5];
  for (ssize_t n = 0; sent.size() < 5 && (n = read(bbsReads, got, 5 - sent.size())) > 0;) {
    sent.append(got, static_cast<size_t>(n));
  }
  [[maybe_unused]] const ssize_t typedCount = ::write(bbsTypes, "hi", 2);
  int waiting = 0;
  for (int i = 0; i < 200 && waiting < 2; ++i, usleep(1000)) waiting = kit.CommWaiting();
  const std::string typed = {kit.ReadComm(), kit.ReadComm()};
  const bool lostBefore = kit.CarrierLost();
  // Over a pipe each way, only the door's output loses its reader: an idle
  // door's wait finds that too.
  ::close(bbsReads);
  const auto idle = std::chrono::steady_clock::now();
  WaitForInput(5);
  const bool foundByTheWait =
      std::chrono::steady_clock::now() - idle < std::chrono::seconds(1) && kit.CarrierFoundLost();
  if (bbsTypes != bbsReads) ::close(bbsTypes);
  kit.WriteComm("into the void");  // EPIPE, never SIGPIPE
  const bool lostAfter = kit.CarrierLost();
  kit.CloseComm();
  const bool restored =
      fcntl(STDIN_FILENO, F_GETFL) == inFlags && fcntl(STDOUT_FILENO, F_GETFL) == outFlags;

  dup2(savedIn, STDIN_FILENO);
  dup2(savedOut, STDOUT_FILENO);
  ::close(savedIn);
  ::close(savedOut);
  ::close(doorIn);
  if (doorOut != doorIn) ::close(doorOut);
  unsetenv("APHORIUM_COM1");

  EXPECT_TRUE(untouched);
  EXPECT_EQ(inFlags & O_NONBLOCK, 0);
  EXPECT_EQ(sent, "hello");
  EXPECT_EQ(typed, "hi");
  EXPECT_FALSE(lostBefore);
  EXPECT_TRUE(foundByTheWait);
  EXPECT_TRUE(lostAfter);
  EXPECT_TRUE(restored);
}

INSTANTIATE_TEST_SUITE_P(SerialKit, StdioLine,
                         ::testing::Values(StdioCase{"OverASocket", true},
                                           StdioCase{"OverAPipeEachWay", false}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// A descriptor the host gave: a socket, or a terminal the kit opens again
// (or, when its user may not, looks at before each call). Whichever, the
// host's file status flags never change, and a write nobody reads still
// gives up at its limit instead of blocking.
struct GivenCase {
  const char* name;
  bool socket;
  // The door runs as a user who may not open the terminal again.
  bool asAnotherUser;
};

void PrintTo(const GivenCase& c, std::ostream* out) { *out << c.name; }

class GivenLine : public ::testing::TestWithParam<GivenCase> {};

void ExpectNeverBlocksAndLeavesTheFlags(int given, int far) {
  const int flags = fcntl(given, F_GETFL);
  UseCallerDevice("fd:" + std::to_string(given));
  SerialKit& kit = TheSerialKit();
  kit.OpenComm(1, 0, 8, 0, 0, 0);
  const int flagsOpen = fcntl(given, F_GETFL);
  ASSERT_EQ(::write(far, "hi", 2), 2);
  int waiting = 0;
  for (int i = 0; i < 200 && waiting < 2; ++i, usleep(1000)) waiting = kit.CommWaiting();
  const std::string typed = {kit.ReadComm(), kit.ReadComm()};
  LimitHeldOutput(0.3);
  const auto start = std::chrono::steady_clock::now();
  kit.WriteComm(std::string(4 << 20, 'x'));  // far more than the line holds
  const auto held = std::chrono::steady_clock::now() - start;
  const bool tooLong = kit.OutputHeldTooLong();
  LimitHeldOutput(0);
  kit.CloseComm();
  UseCallerDevice("");

  EXPECT_EQ(flagsOpen, flags);
  EXPECT_EQ(fcntl(given, F_GETFL), flags);
  EXPECT_EQ(typed, "hi");
  EXPECT_TRUE(tooLong);
  EXPECT_LT(held, std::chrono::seconds(3));
}

TEST_P(GivenLine, NeverBlocksAndLeavesTheHostsFlagsAlone) {
  const GivenCase& c = GetParam();
  if (c.asAnotherUser && geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  test::PtyPair pty;
  int given = -1;
  int far = -1;
  if (c.socket) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    given = ends[0];
    far = ends[1];
  } else {
    given = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    far = pty.Master();
  }
  ASSERT_GE(given, 0);
  if (!c.asAnotherUser) {
    ExpectNeverBlocksAndLeavesTheFlags(given, far);
  } else {
    // The terminal is root's, mode 0620: nobody may open it again.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
      ExpectNeverBlocksAndLeavesTheFlags(given, far);
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  ::close(given);
  if (c.socket) ::close(far);
}

INSTANTIATE_TEST_SUITE_P(SerialKit, GivenLine,
                         ::testing::Values(GivenCase{"Socket", true, false},
                                           GivenCase{"Terminal", false, false},
                                           GivenCase{"TerminalItsUserMayNotOpen", false, true}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// A host's telnet socket handed over as a descriptor: the line runs on it,
// no child program inherits it, and closing the line leaves it open.
TEST(SerialKit, AGivenDescriptorIsTheLineAndStaysTheHosts) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  UseCallerDevice("fd:" + std::to_string(ends[0]));
  SerialKit& kit = TheSerialKit();
  kit.OpenComm(1, 0, 8, 0, 0, 3);
  const bool closedOnExec = fcntl(ends[0], F_GETFD) & FD_CLOEXEC;
  kit.WriteComm("hello");
  kit.FlushOutput();
  char sent[5] = {};
  const ssize_t sentCount = recv(ends[1], sent, sizeof sent, MSG_WAITALL);
  kit.CloseComm();
  const bool stillOpen = fcntl(ends[0], F_GETFD) >= 0 && ::send(ends[0], "!", 1, 0) == 1;
  UseCallerDevice("");
  ::close(ends[0]);
  ::close(ends[1]);

  EXPECT_TRUE(closedOnExec);
  EXPECT_EQ(std::string(sent, static_cast<size_t>(sentCount > 0 ? sentCount : 0)), "hello");
  EXPECT_TRUE(stillOpen);
}

// `pithos --check` asks what OpenComm would meet, and the line stays as the
// host left it.
TEST(SerialKit, CheckingTheCallersDeviceFailsAsOpeningItWouldAndChangesNothing) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  UseCallerDevice("fd:" + std::to_string(ends[0]));
  CheckCallerDevice(1);
  EXPECT_EQ(fcntl(ends[0], F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_FALSE(TheSerialKit().IsOpen());
  UseCallerDevice("stdio");
  EXPECT_NO_THROW(CheckCallerDevice(1));

  const test::PtyPair pty;
  const struct {
    std::string device;
    int number;  // 0: it opens
    std::string detail;
  } cases[] = {
      {"fd:" + std::to_string(ends[0]), 0, ""},
      {pty.SlavePath(), 0, ""},
      {"fd:-1", 68, "fd:-1 is not an open descriptor"},
      {"fd:987", 68, "fd:987 is not an open descriptor"},
      {"/nonexistent/ttyS0", 68, "/nonexistent/ttyS0"},
  };
  for (const auto& c : cases) {
    UseCallerDevice(c.device);
    for (const bool opening : {false, true}) {
      int number = 0;
      std::string detail;
      try {
        if (opening) {
          TheSerialKit().OpenComm(1, 0, 8, 0, 0, 3);
          TheSerialKit().CloseComm();
        } else {
          CheckCallerDevice(1);
        }
      } catch (const Failure& failure) {
        number = failure.number;
        detail = failure.detail;
      }
      EXPECT_EQ(number, c.number) << c.device << (opening ? " opened" : " checked");
      EXPECT_EQ(detail, c.detail) << c.device << (opening ? " opened" : " checked");
    }
  }
  UseCallerDevice("");
  ::close(ends[0]);
  ::close(ends[1]);
}

// A listener on a port of the loopback address that the system chose.
struct LoopbackListener {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  socklen_t length = sizeof address;

  LoopbackListener() {
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no loopback listener";
    }
  }
  ~LoopbackListener() { ::close(fd); }
  std::string Place() const { return "tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port)); }
};

// A host that waits for the door: the line is a connection the door makes
// (the check makes none), its own to close, and no child program inherits it.
TEST(SerialKit, ATcpPlaceIsAConnectionTheDoorMakesAndCloses) {
  const LoopbackListener listener;
  UseCallerDevice(listener.Place());
  CheckCallerDevice(1);
  pollfd knock{listener.fd, POLLIN, 0};
  EXPECT_EQ(poll(&knock, 1, 50), 0) << "the check connected";
  SerialKit& kit = TheSerialKit();
  kit.OpenComm(1, 0, 8, 0, 0, 3);
  const int host = accept(listener.fd, nullptr, nullptr);
  ASSERT_GE(host, 0);
  const bool closedOnExec = fcntl(kit.WaitHandle(), F_GETFD) & FD_CLOEXEC;
  kit.WriteComm("hello");
  kit.FlushOutput();
  char sent[5] = {};
  const ssize_t sentCount = recv(host, sent, sizeof sent, MSG_WAITALL);
  ASSERT_EQ(::send(host, "hi", 2, 0), 2);
  std::string typed;
  for (int i = 0; i < 200 && typed.size() < 2; ++i) {
    if (kit.CommWaiting() > 0) {
      typed += kit.ReadComm();
    } else {
      usleep(2000);
    }
  }
  kit.CloseComm();
  char after = 0;
  const ssize_t afterClose = recv(host, &after, 1, 0);
  UseCallerDevice("");
  ::close(host);

  EXPECT_TRUE(closedOnExec);
  EXPECT_EQ(std::string(sent, static_cast<size_t>(sentCount > 0 ? sentCount : 0)), "hello");
  EXPECT_EQ(typed, "hi");
  EXPECT_EQ(afterClose, 0) << "the host sees the connection end";
}

// A gathered write is a whole screen: on a TCP socket Nagle's algorithm
// would hold the next one back. The host's socket gets its setting back.
TEST(SerialKit, ATcpSocketSendsAtOnceAndGetsTheHostsSettingBack) {
  const LoopbackListener listener;
  const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&listener.address), listener.length),
            0);
  const int host = accept(listener.fd, nullptr, nullptr);
  ASSERT_GE(host, 0);
  const auto noDelay = [host] {
    int value = -1;
    socklen_t size = sizeof value;
    getsockopt(host, IPPROTO_TCP, TCP_NODELAY, &value, &size);
    return value;
  };
  const int before = noDelay();
  UseCallerDevice("fd:" + std::to_string(host));
  SerialKit& kit = TheSerialKit();
  kit.OpenComm(1, 0, 8, 0, 0, 3);
  const int open = noDelay();
  kit.CloseComm();
  const int after = noDelay();
  UseCallerDevice("");
  ::close(host);
  ::close(client);

  EXPECT_EQ(before, 0);
  EXPECT_NE(open, 0);
  EXPECT_EQ(after, 0);
}

TEST(SerialKit, ADescriptorTheHostDidNotGiveIsAnAbsentLine) {
  for (const std::string device : {"fd:987", "fd:x", "fd:"}) {
    UseCallerDevice(device);
    try {
      TheSerialKit().OpenComm(1, 0, 8, 0, 0, 3);
      ADD_FAILURE() << device << " opened";
      TheSerialKit().CloseComm();
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number, 68) << device;
    }
  }
  UseCallerDevice("");
}

}  // namespace
}  // namespace aph
