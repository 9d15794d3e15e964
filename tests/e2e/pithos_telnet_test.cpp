#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <ostream>
#include <string>

#include "tests/e2e/pithos_e2e.h"

namespace aph::test {
namespace {

using namespace std::string_literals;

const std::string kWillEcho = "\xff\xfb\x01";
// What telnet clients send at connect, asked or not: the window size, the
// terminal type and the user's environment.
const std::string kClientOpening =
    "\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"
    "\xff\xfb\x18\xff\xfa\x18\x00"
    "ANSI\xff\xf0"
    "\xff\xfb\x27\xff\xfa\x27\x00\x00USER\x01jane\xff\xf0"s;

// The door behind a TCP socket on 127.0.0.1, as a BBS host runs it for a
// telnet caller: the caller is a scripted telnet client.
class TelnetCaller : public PithosRun {
 protected:
  ScriptedEnd client_{FarEnd::OverTcp{}};

  void StartOnSocket(DoorStart start) {
    start.socket = client_.DoorSocket();
    start.com1 = "/dev/null";
    Start(start);
  }

  // The socket handed over by number, with DOOR.SYS written back at the end.
  void StartOnGivenSocket() {
    DoorStart start;
    start.env = {{"APHORIUM_CALLER", "fd:" + std::to_string(client_.DoorSocket())},
                 {"APHORIUM_PROTOCOL", "telnet"}};
    StartOnSocket(start);
  }

  // Through the opening, the probe and the title to the menu.
  void ClientToMenu() {
    ASSERT_TRUE(client_.Await(kWillEcho, kPatience)) << client_.Seen();
    client_.Type(kClientOpening);
    ASSERT_TRUE(client_.Await("\x1b[6n", kPatience)) << client_.Seen();
    client_.Type("\x1b[24;80R");
    ASSERT_TRUE(client_.Await("to Continue", kPatience)) << client_.Seen();
    client_.Type("\r\0"s);
    ASSERT_TRUE(client_.Await("Enter choice: ", kPatience)) << client_.Unawaited();
  }

  // Adds a quote of the three lines `typed` holds, with their Enters.
  void AddQuote(const std::string& typed) {
    client_.Type("A");
    ASSERT_TRUE(client_.Await("\x1b[13;1f", kPatience)) << client_.Unawaited();
    client_.Type(typed);
    ASSERT_TRUE(client_.Await("Thanks for the quote", kPatience)) << client_.Unawaited();
    client_.Type("\r\0q"s);
  }

  DoorEnd ClientEnd() {
    const DoorEnd end = End();
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0);
    return end;
  }

  // The host's socket outlives the door: what the host sends still arrives.
  void ExpectSocketStillTheHosts() {
    ASSERT_EQ(write(client_.DoorSocket(), "host", 4), 4);
    EXPECT_TRUE(client_.Await("host", kPatience));
  }
};

TEST_F(TelnetCaller, Door32SysHandsTheSocketAndTelnetIsSpokenAndTakenOut) {
  const int socket = client_.DoorSocket();
  WriteFile("PITHOS.CNF", "DOOR32.SYS\r\nNight Owl BBS\r\nJo\r\nSmith\r\n");
  WriteFile("DOOR32.SYS",
            "2\r\n" + std::to_string(socket) +
                "\r\n38400\r\nSynchronet 3.20\r\n7\r\nJane Doe\r\nJane\r\n50\r\n45\r\n"
                "1\r\n2\r\n");
  StartOnSocket({});
  ClientToMenu();
  // The caller's Enter is CR NUL or CR LF; commands inside the text vanish.
  AddQuote(
      "on\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"
      "e\r\0two\r\nthree\r\0"s);
  ClientEnd();
  EXPECT_EQ(ReadFile("QUOTES.ADD"), "one\r\ntwo\r\nthree\r\n+\r\n");
  ExpectSocketStillTheHosts();
}

// ENiGMA½ and Mystic write DOOR32.SYS type 2 (telnet) while they run the
// door on a pty and take telnet off the caller's bytes themselves: the door
// sends no telnet command there, and a typed 0xFF is a byte, not a command
// that takes the next key with it.
TEST_F(PithosRun, Door32SysTelnetOverAPtyIsPlainBytes) {
  const int line = open(caller_.Device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(line, 0);
  WriteFile("PITHOS.CNF", "DOOR32.SYS\r\nNight Owl BBS\r\nJo\r\nSmith\r\n");
  WriteFile("DOOR32.SYS",
            "2\r\n" + std::to_string(line) +
                "\r\n38400\r\nMystic BBS\r\n7\r\nJane Doe\r\nJane\r\n50\r\n45\r\n1\r\n2\r\n");
  DoorStart start;
  start.com1 = "/dev/null";
  start.socket = line;
  Start(start);
  close(line);
  ToMenu();
  EXPECT_EQ(caller_.Seen().find('\xff'), std::string::npos) << caller_.Seen();
  ASSERT_NO_FATAL_FAILURE(ToQuoteEntry());
  caller_.Type("x\xffy\r\r\r");
  ASSERT_NO_FATAL_FAILURE(QuitAfterTheQuote());
  const DoorEnd end = End();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(caller_.Seen().find('\xff'), std::string::npos) << "nothing answered a command";
  std::string stored = LineOf(ReadFile("QUOTES.ADD"), 1);
  // Whether the line takes 0xFF as a character is the line editor's rule.
  std::erase(stored, '\xff');
  EXPECT_EQ(stored, "xy");
}

TEST_F(TelnetCaller, ByteFfInTheDoorsTextIsDoubledOnTheLine) {
  WriteFile("QUOTES", "One \xff byte\r\n \r\n   -- Anon\r\n+\r\n");
  DoorStart start;
  start.socketOnStdio = true;
  start.env = {{"APHORIUM_CALLER", "stdio"}, {"APHORIUM_PROTOCOL", "telnet"}};
  StartOnSocket(start);
  ClientToMenu();
  client_.Type("L");
  EXPECT_TRUE(client_.Await("One \xff\xff byte", kPatience)) << client_.Unawaited();
}

// A host that runs its telnet nodes with a local marker in the drop file:
// the setting puts the caller on standard input and output all the same.
TEST_F(TelnetCaller, AUtf8CallerOnALocalMarkedNodeReadsAndTypesTheirCharacters) {
  WriteFile("DOOR.SYS", DoorSys({{1, "COM0:"}}));
  DoorStart start;
  start.socketOnStdio = true;
  start.env = {
      {"APHORIUM_CALLER", "stdio"}, {"APHORIUM_PROTOCOL", "telnet"}, {"APHORIUM_CHARSET", "utf-8"}};
  StartOnSocket(start);
  ClientToMenu();
  // The title's bar of upper half blocks, each three bytes of UTF-8.
  EXPECT_NE(client_.Seen().find("\xe2\x96\x80\xe2\x96\x80\xe2\x96\x80"), std::string::npos);
  AddQuote("Caf\xc3\xa9\r\0\r\0\r\0"s);
  ClientEnd();
  EXPECT_EQ(ReadFile("QUOTES.ADD"), "Caf\x82\r\n \r\n \r\n+\r\n");
}

// A host that waits for its door to connect (ENiGMA½'s "io: socket"):
// DOOR32.SYS names no descriptor, the setting names where the host listens,
// and the caller is on that connection, telnet or not as the settings and
// the drop file say.
struct WaitingCase {
  std::string name;
  const char* protocol;  // APHORIUM_PROTOCOL; nullptr: unset
  bool telnet;
};

void PrintTo(const WaitingCase& c, std::ostream* out) { *out << c.name; }

class WaitingHost : public PithosRun, public ::testing::WithParamInterface<WaitingCase> {
 protected:
  void SetUp() override {
    PithosRun::SetUp();
    WriteFile("PITHOS.CNF", "DOOR32.SYS\r\nNight Owl BBS\r\nJo\r\nSmith\r\n");
    WriteFile("DOOR32.SYS",
              "2\r\n-1\r\n38400\r\nENiGMA 0.0.14\r\n7\r\nJane Doe\r\nJane\r\n50\r\n45\r\n"
              "1\r\n2\r\n");
  }

  void StartToward(int port, const char* protocol) {
    DoorStart start;
    start.com1 = "/dev/null";
    start.env = {{"APHORIUM_CALLER", "tcp:127.0.0.1:" + std::to_string(port)}};
    if (protocol) start.env.emplace_back("APHORIUM_PROTOCOL", protocol);
    Start(start);
  }

  FarEnd host_{FarEnd::Awaiting{}};
};

TEST_P(WaitingHost, TheDoorConnectsAndTheCallerIsOnTheConnection) {
  const WaitingCase& c = GetParam();
  StartToward(host_.Port(), c.protocol);
  ASSERT_TRUE(host_.Accept(kPatience)) << "the door connects";
  ASSERT_TRUE(host_.Await("\x1b[6n", kPatience)) << host_.Seen();
  EXPECT_EQ(host_.Seen().starts_with(kWillEcho), c.telnet) << host_.Seen();
  EXPECT_EQ(host_.Seen().find('\xff') != std::string::npos, c.telnet) << host_.Seen();
  host_.Type("\x1b[24;80R");
  ASSERT_TRUE(host_.Await("to Continue", kPatience)) << host_.Seen();
  host_.Type("\r");
  ASSERT_TRUE(host_.Await("Enter choice: ", kPatience)) << host_.Unawaited();
  host_.Type("q");
  const DoorEnd end = End();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  EXPECT_FALSE(Exists("LINTEL.ERR")) << ReadFile("LINTEL.ERR");
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitingHost,
                         ::testing::Values(
                             // As the host guide's script sets it: the host speaks no telnet.
                             WaitingCase{"Raw", "raw", false},
                             // A DOOR32.SYS of type 2 on a socket, as a socket is one.
                             WaitingCase{"AsTheDropFileSays", nullptr, true}),
                         [](const auto& test) { return test.param.name; });

// Nobody listens: the door names where it tried, and ends.
TEST_F(WaitingHost, ARefusedConnectionIsAFailureNamingTheAddress) {
  const int port = host_.Port();
  host_.HangUp();
  StartToward(port, "raw");
  const DoorEnd end = End();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  const std::string log = ReadFile("LINTEL.ERR");
  EXPECT_TRUE(log.starts_with("Lintel: ERROR #  68  in Line 9901  ON ")) << log;
  EXPECT_TRUE(
      log.ends_with(" - tcp:127.0.0.1:" + std::to_string(port) + ": Connection refused\r\n"))
      << log;
}

// The hang-up is found by the read that takes the flood in, not by a wait:
// the wait after it must still end, not sleep to the next status tick.
TEST_F(TelnetCaller, AHangUpAfterASubnegotiationFloodEndsTheDoorAtOnce) {
  StartOnGivenSocket();
  ClientToMenu();
  client_.Type("\xff\xfa\x1f"s + std::string(2 << 20, 'x'));
  client_.HangUp();
  const auto hungUp = std::chrono::steady_clock::now();
  const DoorEnd end = End();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - hungUp;
  ASSERT_TRUE(end.ended);
  EXPECT_LT(took.count(), 1.0);
  EXPECT_EQ(end.status, 0);
  ExpectDropFileWrittenBack();
  EXPECT_EQ(ReadFile("PITHOS.LOG").find("---"), std::string::npos);
}

// A caller streaming keys at the menu adds quotes as fast as the door takes
// them; one call adds 20 at most, and is told so.
TEST_F(TelnetCaller, OneCallAddsTwentyQuotesAtMost) {
  StartOnGivenSocket();
  ClientToMenu();
  std::string typed;
  for (int n = 0; n < 21; ++n) typed += "Aone\r\0two\r\0three\r\0\r\0"s;
  client_.Type(typed);
  ASSERT_TRUE(client_.Await("You have added as many quotes as one call may. Thank you!", kPatience))
      << client_.Unawaited();
  ASSERT_TRUE(client_.Await("Enter choice: ", kPatience));
  client_.Type("q");
  ClientEnd();
  std::string twenty;
  for (int n = 0; n < 20; ++n) twenty += "one\r\ntwo\r\nthree\r\n+\r\n";
  EXPECT_EQ(ReadFile("QUOTES.ADD"), twenty);
}

struct CommandFlood {
  std::string name;
  std::string flood;
};

void PrintTo(const CommandFlood& c, std::ostream* out) { *out << c.name; }

std::string Repeated(const std::string& piece, size_t bytes) {
  std::string all;
  while (all.size() < bytes) all += piece;
  return all;
}

// Far more than the receive buffer holds, all of it telnet: nothing the
// caller typed is lost, and the command the flood ends in ends whole.
class FloodOfCommands : public TelnetCaller, public ::testing::WithParamInterface<CommandFlood> {};

TEST_P(FloodOfCommands, TheFirstKeyAfterItArrives) {
  StartOnGivenSocket();
  ClientToMenu();
  client_.Type(GetParam().flood);
  client_.Type("L");
  EXPECT_TRUE(client_.Await("The only thing we have to fear", kPatience)) << client_.Unawaited();
}

INSTANTIATE_TEST_SUITE_P(
    Pithos, FloodOfCommands,
    ::testing::Values(CommandFlood{"Subnegotiation",
                                   "\xff\xfa\x1f"s + std::string(2 << 20, 'x') + "\xff\xf0"},
                      CommandFlood{"NoOperations", Repeated("\xff\xf1", 2 << 20)},
                      CommandFlood{"Negotiations", Repeated("\xff\xfb\x05\xff\xfc\x05", 2 << 20)}),
    [](const ::testing::TestParamInfo<CommandFlood>& tested) { return tested.param.name; });

// A host that runs its node's door on the caller's pty as standard input and
// output, with a drop file that calls the caller local.
class LocalMarkedNode : public PithosRun {
 protected:
  void SetUp() override {
    PithosRun::SetUp();
    WriteFile("DOOR.SYS", DoorSys({{1, "COM0:"}}));
    line_ = open(caller_.Device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  void TearDown() override {
    close(line_);
    PithosRun::TearDown();
  }

  DoorStart OnTheCallersPty() {
    DoorStart start;
    start.com1 = "stdio";
    start.console = "";
    start.socket = line_;
    start.socketOnStdio = true;
    return start;
  }

  int line_ = -1;
};

TEST_F(LocalMarkedNode, TheCallersLineIsNeverTheSysopsConsole) {
  Start(OnTheCallersPty());
  caller_.Drain(1.5);
  EXPECT_EQ(caller_.Seen().find("\x1b[?1049h"), std::string::npos) << caller_.Seen();
  EXPECT_EQ(caller_.Seen().find("Aphorium"), std::string::npos) << caller_.Seen();
}

TEST_F(LocalMarkedNode, TheSettingPutsTheCallerOnStandardInputAndOutput) {
  DoorStart start = OnTheCallersPty();
  // No COM port names the line: the setting alone does.
  start.com1 = "/dev/null";
  start.env = {{"APHORIUM_CALLER", "stdio"}};
  Start(start);
  ToMenu();
  caller_.Type("q");
  const DoorEnd end = End();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(caller_.Seen().find("\x1b[?1049h"), std::string::npos);
}

// How the host hands the caller's line over.
enum class Handed { SocketByNumber, SocketOnStdio, PtyOnStdio };

struct HandedCase {
  std::string name;
  Handed how;
};

void PrintTo(const HandedCase& c, std::ostream* out) { *out << c.name; }

// The host shares the open file of the line it hands over, and the flags
// with it: a door killed outright, which puts nothing back, must leave them
// as they were.
class KilledDoor : public TelnetCaller, public ::testing::WithParamInterface<HandedCase> {
 protected:
  void TearDown() override {
    if (pty_ >= 0) close(pty_);
    TelnetCaller::TearDown();
  }

  int pty_ = -1;
};

TEST_P(KilledDoor, LeavesTheHostsLineFlagsAsTheyWere) {
  DoorStart start;
  int hosts = client_.DoorSocket();
  ScriptedEnd* far = &client_;
  switch (GetParam().how) {
    case Handed::SocketByNumber:
      start.env = {{"APHORIUM_CALLER", "fd:" + std::to_string(hosts)}};
      break;
    case Handed::SocketOnStdio:
      start.socketOnStdio = true;
      start.env = {{"APHORIUM_CALLER", "stdio"}};
      break;
    case Handed::PtyOnStdio:
      pty_ = open(caller_.Device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      hosts = pty_;
      far = &caller_;
      start.socketOnStdio = true;
      start.env = {{"APHORIUM_CALLER", "stdio"}};
      break;
  }
  const int flags = fcntl(hosts, F_GETFL);
  start.socket = hosts;
  start.com1 = "/dev/null";
  Start(start);
  ASSERT_TRUE(far->Await("\x1b[6n", kPatience)) << "the line is open";
  EXPECT_EQ(fcntl(hosts, F_GETFL), flags) << "while the door runs";
  door_->Signal(SIGKILL);
  ASSERT_TRUE(door_->Wait(kPatience).ended);
  EXPECT_EQ(fcntl(hosts, F_GETFL), flags) << "after the door was killed";
}

INSTANTIATE_TEST_SUITE_P(Pithos, KilledDoor,
                         ::testing::Values(HandedCase{"SocketByNumber", Handed::SocketByNumber},
                                           HandedCase{"SocketOnStdio", Handed::SocketOnStdio},
                                           HandedCase{"PtyOnStdio", Handed::PtyOnStdio}),
                         [](const ::testing::TestParamInfo<HandedCase>& tested) {
                           return tested.param.name;
                         });

}  // namespace
}  // namespace aph::test
