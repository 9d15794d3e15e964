/*
 * Runs StartSession on a configuration file, a drop file and environment variables, and reads the
 * outcome from Session(), Framework(), the recorded serial line, the local screen and LINTEL.ERR.
 * Files and variables must be in place before the call, since start-up reads them then. A start
 * that is refused or fails ends in ProgramEnd with a line in the log and no port opened. Some
 * tests go on to WriteDropFile, to show that settings which win for the session do not replace the
 * host's own lines. The last ones run DetectAnsi against a clock that plays the terminal.
 */
#include "framework/start_up.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dropfile/drop_file.h"
#include "dropfile/session_info.h"
#include "framework/framework_state.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/serial_kit.h"
#include "terminal/local_screen.h"
#include "tests/framework/door_session.h"

namespace aph {
namespace {

class StartUpTest : public test::DoorSessionTest {
 protected:
  void SetUp() override {
    DoorSessionTest::SetUp();
    // Start-up substitutes these into paths and the command tail, so values from the surrounding
    // environment would change the results. TearDown clears them again for the tests that follow.
    for (const char* name : {"IRQ", "PCBDRIVE", "PCBDIR"}) unsetenv(name);
    WriteFile("DOOR.SYS", DoorSysText());
  }
  void TearDown() override {
    for (const char* name : {"IRQ", "PCBDRIVE", "PCBDIR"}) unsetenv(name);
    DoorSessionTest::TearDown();
  }

  // Writes the file in the order start-up reads it: the drop file's path, the BBS name, then the
  // sysop's first and last name.
  void Configure(const std::string& dropFileLine,
                 const std::string& rest = "Test BBS\r\nJo\r\nSmith\r\n") {
    WriteFile("PITHOS.CNF", dropFileLine + "\r\n" + rest);
  }
};

// A comIrq of 0 is what a tail without a usable IRQ gives.
struct TailCase {
  const char* name;
  const char* tail;
  const char* irqVariable;  // nullptr: unset
  int comIrq;
};

class CommandTails : public StartUpTest, public ::testing::WithParamInterface<TailCase> {};

TEST_P(CommandTails, GiveTheConfigurationAndTheIrq) {
  if (GetParam().irqVariable != nullptr) setenv("IRQ", GetParam().irqVariable, 1);
  Configure("DOOR.SYS");
  StartSession(GetParam().tail);
  EXPECT_EQ(Framework().ComIrq, GetParam().comIrq);
  ASSERT_EQ(serial_.Opens().size(), 1u);
  // The IRQ from the tail has to reach the opening of the port as well, as its second value, not
  // just the framework state.
  EXPECT_EQ(serial_.Opens()[0], (test::FakeSerial::OpenCall{1, GetParam().comIrq, 8, 0, 0, 3}));
  EXPECT_EQ(Session().BbsName, "Test BBS");
}

// Only the first character after the slash counts, so /12 gives 1, and one that is no digit gives
// 0. The %IRQ% token is matched in any case and gives 0 when the variable is unset. Blanks around
// the parts are skipped, and a lower-case name still finds PITHOS.CNF.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandTails,
    ::testing::Values(TailCase{"PathAlone", "PITHOS.CNF", nullptr, 0},
                      TailCase{"IrqDigit", "PITHOS.CNF /5", nullptr, 5},
                      TailCase{"IrqFromTheEnvironment", "PITHOS.CNF /%IRQ%", "7", 7},
                      TailCase{"IrqVariableUnset", "PITHOS.CNF /%irq%", nullptr, 0},
                      TailCase{"NotADigit", "PITHOS.CNF /X", nullptr, 0},
                      TailCase{"OneCharacterOnly", "PITHOS.CNF /12", nullptr, 1},
                      TailCase{"LowerCaseAndBlanks", "  pithos.cnf   /3 ", nullptr, 3}),
    test::CaseName());

// The refusal's one line in LINTEL.ERR is all it leaves.
TEST_F(StartUpTest, EmptyTailShowsTheBannerAndTouchesNothingElse) {
  // The fixture's drop file has to go, or the directory could not be empty at the end.
  std::filesystem::remove("DOOR.SYS");
  // A tail of blanks counts as no tail.
  EXPECT_THROW(StartSession("   "), ProgramEnd);
  const LocalScreen& screen = TheLocalScreen();
  // RowText gives a string counted from 0 while Cell counts columns from 1, so offset 19 here is
  // column 20, where the banner starts too.
  EXPECT_EQ(screen.RowText(20).substr(19, 41), "No Configuration file has been specified!");
  EXPECT_EQ(screen.Cell(8, 19).code, ' ');
  // Counts solid blocks, code 219 in the PC character set, within the banner's area of 8 rows by
  // 48 columns. A lower bound is enough to show the banner without fixing its exact shape.
  int blocks = 0;
  for (int row = 8; row <= 15; ++row) {
    for (int column = 20; column <= 67; ++column) blocks += screen.Cell(row, column).code == 219;
  }
  EXPECT_GT(blocks, 100);
  EXPECT_EQ(screen.BeepCount(), 1);
  EXPECT_EQ(ReadFile("LINTEL.ERR"),
            "Lintel: REFUSED ON 03-05-1996 AT 21:07:09 - No Configuration file has been "
            "specified!\r\n");
  // With the log line checked and removed, an empty directory proves that the refusal wrote no
  // other file.
  std::filesystem::remove("LINTEL.ERR");
  EXPECT_TRUE(std::filesystem::is_empty(Dir()));
  EXPECT_TRUE(serial_.Opens().empty());
  EXPECT_TRUE(serial_.Writes().empty());
}

// Each refusal to start is one line in LINTEL.ERR and, with no console to
// show it, on standard error for the host's log; the path it names is the
// host's.
struct RefusalCase {
  const char* name;
  const char* dropFileLine;
  const char* file;  // written in a lower-case node directory
  const char* bytes;
  // The text after the fixed prefix with date and time, which the test puts in front itself.
  std::string logged;
};

class Refusals : public StartUpTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, AreLoggedInLintelErrAndOnStandardError) {
  const RefusalCase& c = GetParam();
  // The directory must exist before WriteFile puts the case's drop file into it.
  std::filesystem::create_directory("node3");
  WriteFile(c.file, c.bytes);
  Configure(c.dropFileLine);
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(StartSession("PITHOS.CNF"), ProgramEnd);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  // The same line is expected in both places; only its end differs, CR LF in LINTEL.ERR and a bare
  // LF on standard error.
  const std::string line = "Lintel: REFUSED ON 03-05-1996 AT 21:07:09 - " + c.logged;
  EXPECT_EQ(ReadFile("LINTEL.ERR"), line + "\r\n");
  EXPECT_EQ(errors, line + "\n");
  EXPECT_TRUE(serial_.Opens().empty());
}

// The first file exists but is refused for its name alone, before its contents could matter. The
// second has a known name but ends after one line. Both messages repeat the path in the case the
// configuration gave it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        RefusalCase{"UnknownName", "node3/exitinfo.bbs", "node3/exitinfo.bbs", "",
                    "Configuration error! \"node3/exitinfo.bbs\" names none of USER.SYS, "
                    "PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT, DORINFOx.DEF, "
                    "SFDOORS.DAT or CHAIN.TXT"},
        RefusalCase{"TooShort", "node3/door.sys", "node3/door.sys", "COM1:\r\n",
                    "Error reading node3/door.sys: node3/door.sys is too short"}),
    test::CaseName());

// A null drive or directory leaves that variable unset, as the fixture made it.
struct PathCase {
  const char* name;
  const char* line;
  const char* pcbDrive;
  const char* pcbDir;
  const char* path;
};

class DropFilePaths : public StartUpTest, public ::testing::WithParamInterface<PathCase> {};

// As written, so that the file named is the one found first; a token counts
// in any case.
TEST_P(DropFilePaths, KeepTheirCaseAndTakeTheSubstitutions) {
  if (GetParam().pcbDrive != nullptr) setenv("PCBDRIVE", GetParam().pcbDrive, 1);
  if (GetParam().pcbDir != nullptr) setenv("PCBDIR", GetParam().pcbDir, 1);
  Configure(GetParam().line);
  // Some of these paths name no file, so start-up may end in ProgramEnd. That is accepted here,
  // because DropFilePath is already set by then and is all the test looks at.
  try {
    StartSession("PITHOS.CNF");
  } catch (const ProgramEnd&) {
  }
  EXPECT_EQ(Session().DropFilePath, GetParam().path);
}

// Blanks around the line are dropped and the variables' values go in unchanged. Only the first
// occurrence of a token is replaced: with PCBDIR set to x, %PCBDIR%%PCBDIR%DOOR.SYS becomes
// x%PCBDIR%DOOR.SYS.
INSTANTIATE_TEST_SUITE_P(
    Cases, DropFilePaths,
    ::testing::Values(PathCase{"DriveInsertedAsSet", "  %pcbdrive%\\pcb\\pcboard.sys ",
                               "d:", nullptr, "d:\\pcb\\pcboard.sys"},
                      PathCase{"DriveThenDirectory", "%PCBDRIVE%%PCBDIR%PCBOARD.SYS",
                               "C:", "\\PCB\\", "C:\\PCB\\PCBOARD.SYS"},
                      PathCase{"UnsetVariablesInsertNothing", "%PCBDRIVE%%PCBDIR%DOOR.SYS", nullptr,
                               nullptr, "DOOR.SYS"},
                      PathCase{"SecondTokenStays", "%PCBDIR%%PCBDIR%DOOR.SYS", nullptr, "x",
                               "x%PCBDIR%DOOR.SYS"}),
    test::CaseName());

// Two nodes' directories that differ only in case: the one the
// configuration names is read and written back, the other is left alone;
// only a name that matches neither exactly is found without regard to case.
TEST_F(StartUpTest, TheDropFileIsLookedForAsWrittenFirst) {
  // This needs a file system that tells case apart; elsewhere both names would be one directory.
  std::filesystem::create_directory("node3");
  std::filesystem::create_directory("Node3");
  const std::string lower = DoorSysText({{10, "LOWER CALLER"}});
  const std::string upper = DoorSysText({{10, "UPPER CALLER"}});
  // The third path becomes Node3/door.sys. Its directory matches exactly and only the file's name
  // differs in case, so the exact directory decides and the upper-case file is read.
  const struct {
    const char* line;
    const char* userName;
  } cases[] = {
      {"node3/door.sys", "LOWER CALLER"},
      {"Node3/DOOR.SYS", "UPPER CALLER"},
      {"%PCBDIR%door.sys", "UPPER CALLER"},
  };
  setenv("PCBDIR", "Node3/", 1);
  for (const auto& c : cases) {
    // The previous round left its session in the global state and rewrote one of the files, so
    // both states and both files start afresh.
    ResetSession();
    ResetFramework();
    WriteFile("node3/door.sys", lower);
    WriteFile("Node3/DOOR.SYS", upper);
    Configure(c.line);
    StartSession("PITHOS.CNF");
    EXPECT_EQ(Session().UserName, c.userName) << c.line;
    // A value other than the one in the file, so that the write-back is sure to change the text.
    Session().MinutesLeft = 44;
    WriteDropFile();
    // The file that was read must now differ from its original text, and the other must still
    // equal it byte for byte.
    const bool lowerRead = std::string(c.userName) == "LOWER CALLER";
    EXPECT_EQ(ReadFile("node3/door.sys") == lower, !lowerRead) << c.line;
    EXPECT_EQ(ReadFile("Node3/DOOR.SYS") == upper, lowerRead) << c.line;
  }
  ResetSession();
  ResetFramework();
  // This spelling matches neither directory, and either may be the one found, so only a non-empty
  // name is expected.
  Configure("NODE3/Door.Sys");
  StartSession("PITHOS.CNF");
  EXPECT_NE(Session().UserName, "");
}

// The sysop's two names are trimmed separately and joined by one blank, and a line after the
// fourth has no effect.
TEST_F(StartUpTest, ConfigurationNamesAreTrimmed) {
  Configure("DOOR.SYS", "  Test BBS  \r\n  Jo \r\n Smith  \r\nignored\r\n");
  StartSession("PITHOS.CNF");
  EXPECT_EQ(Session().BbsName, "Test BBS");
  EXPECT_EQ(Session().SysopName, "Jo Smith");
}

TEST_F(StartUpTest, SetsTheClockMarksAndClearsBothScreens) {
  Configure("DOOR.SYS");
  // A leftover value, to show that start-up sets it back to 0 rather than finding it so.
  Session().TimeAdjust = 9;
  StartSession("PITHOS.CNF");
  const FrameworkState& state = Framework();
  EXPECT_EQ(Session().TimeAdjust, 0);
  // Minutes since midnight by the test clock, which stands at 21:07:09: 1267, the seconds dropped.
  EXPECT_EQ(state.SessionStartMinute, 21 * 60 + 7);
  EXPECT_TRUE(state.KeyTrapsEnabled);
  EXPECT_TRUE(state.StatusTimerRunning);
  EXPECT_TRUE(state.CarrierEventArmed);
  EXPECT_EQ(Session().LocalMode, 0);
  // The caller's screen is cleared by a single write that sets the colours first; the local screen
  // shows its own attribute, 0x4E, in row 24.
  EXPECT_EQ(serial_.Writes(), std::vector<std::string>{"\x1b[1;37;40m\x1b[2J"});
  EXPECT_EQ(Session().MinutesLeft, 45);
  EXPECT_EQ(TheLocalScreen().Cell(24, 1).attribute, 0x4E);
}

TEST_F(StartUpTest, LocalSessionOpensNoPortAndSkipsTheProbe) {
  WriteFile("DOOR.SYS", DoorSysText({{1, "COM0:"}}));
  Configure("DOOR.SYS");
  Session().AnsiDetected = 0;
  StartSession("PITHOS.CNF");
  DetectAnsi();
  EXPECT_EQ(Session().LocalMode, 1);
  EXPECT_EQ(Session().AnsiDetected, -1);
  EXPECT_TRUE(serial_.Opens().empty());
  EXPECT_TRUE(serial_.Writes().empty());
  EXPECT_FALSE(Framework().CarrierEventArmed);
}

// What the door adds (its node watch) runs once the caller's line is open
// and its carrier watched; a local session has no line.
TEST_F(StartUpTest, WhatTheDoorAddsRunsOnceTheCallersLineIsOpen) {
  const struct {
    const char* portLine;
    bool runs;
  } cases[] = {{"COM1:", true}, {"COM0:", false}};
  for (const auto& c : cases) {
    WriteFile("DOOR.SYS", DoorSysText({{1, c.portLine}}));
    Configure("DOOR.SYS");
    std::vector<int> nodes;
    // The checks inside run at the moment of the call, so they prove the order: the port is
    // already open and the carrier watch armed. The node is collected to show later that the call
    // came once, with the session's own number.
    WhenCallerLineOpens([this, &nodes](int node) {
      EXPECT_EQ(serial_.Opens().size(), 1u);
      EXPECT_TRUE(Framework().CarrierEventArmed);
      nodes.push_back(node);
    });
    StartSession("PITHOS.CNF");
    // The callback holds a reference to nodes, which ends with this round, so it must be removed
    // before then.
    WhenCallerLineOpens(nullptr);
    EXPECT_EQ(nodes, c.runs ? std::vector<int>{Session().NodeNumber} : std::vector<int>{})
        << c.portLine;
  }
}

// The sysop's settings say where the caller is and how the line speaks,
// whatever the drop file's line says.
struct PlaceCase {
  const char* name;
  const char* portLine;  // DOOR.SYS line 1
  const char* caller;    // APHORIUM_CALLER; nullptr: unset
  const char* protocol;  // APHORIUM_PROTOCOL; nullptr: unset
  std::int16_t localMode;
  std::int16_t port;
  const char* device;      // the line the host kit would open
  std::string firstWrite;  // what the caller gets first
};

class CallerPlaces : public StartUpTest, public ::testing::WithParamInterface<PlaceCase> {
 protected:
  void TearDown() override {
    // These variables outlive a test, so they are cleared even when an expectation has failed;
    // otherwise the next session would take its caller from here.
    for (const char* name : {"APHORIUM_CALLER", "APHORIUM_PROTOCOL", "APHORIUM_COM2"}) {
      unsetenv(name);
    }
    StartUpTest::TearDown();
  }
};

TEST_P(CallerPlaces, WinOverTheDropFile) {
  const PlaceCase& c = GetParam();
  if (c.caller) setenv("APHORIUM_CALLER", c.caller, 1);
  if (c.protocol) setenv("APHORIUM_PROTOCOL", c.protocol, 1);
  // Gives COM2 a device in each case, so the expected path shows whether port 2 was really the one
  // chosen.
  setenv("APHORIUM_COM2", "/dev/ttyUSB7", 1);
  WriteFile("DOOR.SYS", DoorSysText({{1, c.portLine}}));
  Configure("DOOR.SYS");
  StartSession("PITHOS.CNF");
  EXPECT_EQ(Session().LocalMode, c.localMode);
  EXPECT_EQ(Session().ComPortNumber, c.port);
  EXPECT_EQ(CallerDevicePath(Session().ComPortNumber), c.device);
  // A local session opens no port at all, whatever port number it keeps.
  EXPECT_EQ(serial_.Opens().size(), c.localMode == 0 ? 1u : 0u);
  if (c.localMode == 0) {
    // Stops here if nothing was sent, since reading element 0 of an empty vector is undefined.
    ASSERT_FALSE(serial_.Writes().empty());
    EXPECT_EQ(serial_.Writes()[0], c.firstWrite);
  }
  // A remote caller must not carry the speed LOCAL, even if the drop file marked a local session.
  // For a local caller the check is only that the speed is not empty.
  EXPECT_NE(Session().ConnectSpeed, c.localMode == 0 ? "LOCAL" : "");
}

// The length is given because the text contains zero bytes: built from the bare literal, the
// string would end before the first one, after 11 of its 15 bytes.
const std::string kTelnetOpening =
    std::string("\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00", 15);

// A caller placed on stdio, a descriptor or TCP keeps the drop file's port number, or gets 1 where
// the file said COM0:. Keywords are taken in any case and come back in lower case, while a host
// name keeps its own. A local caller is sent nothing, even with telnet set.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallerPlaces,
    ::testing::Values(PlaceCase{"DropFileAlone", "COM2:", nullptr, nullptr, 0, 2, "/dev/ttyUSB7",
                                "\x1b[1;37;40m\x1b[2J"},
                      PlaceCase{"StdioOverALocalMarker", "COM0:", "stdio", nullptr, 0, 1, "stdio",
                                "\x1b[1;37;40m\x1b[2J"},
                      PlaceCase{"GivenDescriptorWithTelnet", "COM0:", "FD:5", "telnet", 0, 1,
                                "fd:5", kTelnetOpening},
                      PlaceCase{"AnotherPort", "COM1:", "com2", "raw", 0, 2, "/dev/ttyUSB7",
                                "\x1b[1;37;40m\x1b[2J"},
                      PlaceCase{"LocalOverARemoteLine", "COM2:", "local", "telnet", 1, 2,
                                "/dev/ttyUSB7", ""},
                      // A host that waits for the door to connect.
                      PlaceCase{"TcpOverALocalMarker", "COM0:", "TCP:127.0.0.1:2323", nullptr, 0, 1,
                                "tcp:127.0.0.1:2323", "\x1b[1;37;40m\x1b[2J"},
                      PlaceCase{"TcpByNameWithTelnet", "COM2:", "tcp:BBS.example.org:23", "telnet",
                                0, 2, "tcp:BBS.example.org:23", kTelnetOpening}),
    test::CaseName());

// DOOR32.SYS type 2 says telnet; the door speaks it only on a socket. A host
// that runs the door on a pty or a pipe speaks telnet to the caller itself.
TEST_F(StartUpTest, Door32SysTelnetIsSpokenOnlyOnASocketUnlessTheSettingSays) {
  const struct {
    const char* name;
    bool socket;
    const char* protocol;  // nullptr: unset
    bool telnet;
  } cases[] = {{"Socket", true, nullptr, true},
               {"Pipe", false, nullptr, false},
               {"PipeTheSettingCallsTelnet", false, "telnet", true},
               {"SocketTheSettingCallsRaw", true, "raw", false}};
  for (const auto& c : cases) {
    // Real descriptors are needed, because start-up has to find out whether the number in the drop
    // file is a socket. What the door sends still goes to the recorded line, not into these.
    int ends[2];
    ASSERT_EQ(c.socket ? socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends)
                       : pipe2(ends, O_CLOEXEC),
              0);
    if (c.protocol) setenv("APHORIUM_PROTOCOL", c.protocol, 1);
    WriteFile("DOOR32.SYS",
              "2\r\n" + std::to_string(ends[0]) +
                  "\r\n38400\r\nBBS\r\n7\r\nJane Doe\r\nJane\r\n50\r\n45\r\n1\r\n2\r\n");
    Configure("DOOR32.SYS");
    // The recorded line keeps its writes from round to round, and the first write checked below
    // must be this session's.
    serial_.ClearWrites();
    StartSession("PITHOS.CNF");
    // Cleared and closed before the assertion, which leaves the test on failure and would skip the
    // cleanup.
    unsetenv("APHORIUM_PROTOCOL");
    close(ends[0]);
    close(ends[1]);
    ASSERT_FALSE(serial_.Writes().empty()) << c.name;
    EXPECT_EQ(serial_.Writes()[0] == kTelnetOpening, c.telnet) << c.name;
    // Looks through all that was sent, since a raw line must not carry a telnet byte after the
    // first write either.
    EXPECT_EQ(serial_.Sent().find('\xff') != std::string::npos, c.telnet) << c.name;
  }
}

// A local session's file as the host writes it: `count` lines of 0 but for
// `lines`.
std::string HostFile(int count, const std::map<int, std::string>& lines) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    const auto line = lines.find(n);
    text += (line == lines.end() ? "0" : line->second) + "\r\n";
  }
  return text;
}

// The hosts' own markers of a caller at the keyboard, for a caller the
// setting puts on standard I/O.
struct HostMarkerCase {
  const char* name;
  const char* file;
  std::string bytes;
  std::map<int, std::string> written;  // lines of the write-back
};

class HostMarkers : public StartUpTest, public ::testing::WithParamInterface<HostMarkerCase> {
 protected:
  void TearDown() override {
    unsetenv("APHORIUM_CALLER");
    StartUpTest::TearDown();
  }
};

// The setting places the caller for this session; the host reads back the
// markers it wrote.
TEST_P(HostMarkers, GoBackAsTheHostWroteThemWhenTheSettingMovesTheCaller) {
  const HostMarkerCase& c = GetParam();
  // Moves the caller to standard I/O, so that the session is remote although the file's markers
  // say local.
  setenv("APHORIUM_CALLER", "stdio", 1);
  WriteFile(c.file, c.bytes);
  Configure(c.file);
  StartSession("PITHOS.CNF");
  EXPECT_EQ(Session().LocalMode, 0);
  EXPECT_EQ(serial_.Opens().size(), 1u);
  // Kept for comparison: WriteDropFile puts the host's local markers into the file, but the
  // session itself must come out with the same speed and still be remote.
  const std::string speed = Session().ConnectSpeed;
  WriteDropFile();
  const std::string written = ReadFile(c.file);
  for (const auto& [line, text] : c.written) {
    EXPECT_EQ(LineOf(written, line), text) << "line " << line << "\n" << written;
  }
  EXPECT_EQ(Session().LocalMode, 0);
  EXPECT_EQ(Session().ConnectSpeed, speed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostMarkers,
    ::testing::Values(
        // WWIV: a 9600 code on line 2, but no COM port on line 29. The
        // local session goes back with the format's local code, as it does
        // without the setting, not with the port's speed.
        HostMarkerCase{"CallInfoBbs",
                       "CALLINFO.BBS",
                       HostFile(36, {{1, "ADA QUILL"}, {2, "3"}, {29, "COM0"}, {31, "38400"}}),
                       {{2, "5"}, {29, "COM0"}, {31, "38400"}}},
        HostMarkerCase{"ChainTxt",
                       "CHAIN.TXT",
                       HostFile(30, {{3, "ADA QUILL"}, {15, "0"}, {20, "KB"}, {21, "0"}}),
                       {{15, "0"}, {20, "KB"}, {21, " 0"}}},
        HostMarkerCase{"SfDoorsDat",
                       "SFDOORS.DAT",
                       HostFile(32, {{2, "ADA QUILL"}, {5, "0"}, {6, "0"}}),
                       {{5, "0"}, {6, "0"}}},
        HostMarkerCase{"DorInfoDef",
                       "DORINFO1.DEF",
                       HostFile(12, {{4, "COM0"}, {5, "0 BAUD,N,8,1"}, {7, "ADA"}}),
                       {{4, "COM0"}, {5, "0 BAUD,N,8,1"}}}),
    test::CaseName());

// The variable would otherwise set the node of the sessions in later tests.
class NodeSetting : public StartUpTest {
 protected:
  void TearDown() override {
    unsetenv("APHORIUM_NODE");
    StartUpTest::TearDown();
  }
};

// The sysop's node wins over what any file's name or line says, for the
// session; the host's own line goes back as it wrote it.
TEST_F(NodeSetting, WinsOverTheDropFileForTheSessionOnly) {
  // The DOOR.SYS row without a setting is the counterpart: there the file's own node, 1, counts.
  // The DORINFO rows have no line to compare, so line is 0, and 32767 is the highest number
  // accepted.
  const struct {
    const char* file;
    std::string bytes;
    const char* node;
    std::int16_t session;
    int line;  // where the file says the node, 0 for nowhere
    const char* written;
  } cases[] = {
      {"DOOR.SYS", DoorSysText(), "12", 12, 4, "1"},
      {"DOOR.SYS", DoorSysText(), nullptr, 1, 4, "1"},
      {"DORINFO10.DEF", HostFile(12, {{4, "COM1"}, {5, "38400 BAUD,N,8,1"}}), "16", 16, 0, ""},
      {"DORINFO0.DEF", HostFile(12, {{4, "COM1"}, {5, "38400 BAUD,N,8,1"}}), "10", 10, 0, ""},
      {"SFDOORS.DAT", HostFile(32, {{5, "38400"}, {24, "3"}}), "7", 7, 24, "3"},
      {"CALLINFO.BBS", HostFile(36, {{29, "COM1"}, {35, "2"}}), "32767", 32767, 35, "2"},
  };
  for (const auto& c : cases) {
    ResetSession();
    ResetFramework();
    if (c.node) {
      setenv("APHORIUM_NODE", c.node, 1);
    } else {
      // Needed because an earlier row has set the variable in this same process.
      unsetenv("APHORIUM_NODE");
    }
    WriteFile(c.file, c.bytes);
    Configure(c.file);
    StartSession("PITHOS.CNF");
    EXPECT_EQ(Session().NodeNumber, c.session) << c.file;
    WriteDropFile();
    // The session runs under the setting's node, but the line in the file must still hold the
    // host's.
    if (c.line > 0) {
      EXPECT_EQ(LineOf(ReadFile(c.file), c.line), c.written) << c.file;
    }
  }
}

TEST_F(NodeSetting, ThatIsNoNodeNumberIsAFailureNamingIt) {
  Configure("DOOR.SYS");
  // Zero, a negative number and one past 32767 are out of range. The others are not plain digits:
  // blanks on either side, a hexadecimal prefix, letters and a fraction are refused rather than
  // trimmed or read in part.
  for (const char* value : {"0", "-3", "32768", " 5", "5 ", "0x10", "node3", "1.5"}) {
    ResetSession();
    ResetFramework();
    // Each round must find its own failure in the log, not the one from the value before.
    std::filesystem::remove("LINTEL.ERR");
    setenv("APHORIUM_NODE", value, 1);
    EXPECT_THROW(StartSession("PITHOS.CNF"), ProgramEnd) << value;
    EXPECT_NE(ReadFile("LINTEL.ERR").find("ERROR #  5  in Line 9901  ON"), std::string::npos);
    EXPECT_NE(ReadFile("LINTEL.ERR").find("APHORIUM_NODE: \"" + std::string(value) + "\""),
              std::string::npos)
        << ReadFile("LINTEL.ERR");
  }
  EXPECT_TRUE(serial_.Opens().empty());
}

struct BadSetting {
  const char* name;
  const char* value;
};

class BadSettings : public StartUpTest, public ::testing::WithParamInterface<BadSetting> {
 protected:
  void TearDown() override {
    unsetenv(GetParam().name);
    StartUpTest::TearDown();
  }
};

// A setting that cannot be understood ends the start instead of falling back to the drop file. The
// log quotes the name and the value, so the sysop can see which one to correct, and no port has
// been opened by then.
TEST_P(BadSettings, AreAFailureNamingTheSettingAndItsValue) {
  setenv(GetParam().name, GetParam().value, 1);
  Configure("DOOR.SYS");
  EXPECT_THROW(StartSession("PITHOS.CNF"), ProgramEnd);
  EXPECT_NE(ReadFile("LINTEL.ERR").find("ERROR #  5  in Line 9901  ON"), std::string::npos);
  EXPECT_NE(
      ReadFile("LINTEL.ERR").find(std::string(GetParam().name) + ": \"" + GetParam().value + "\""),
      std::string::npos)
      << ReadFile("LINTEL.ERR");
  EXPECT_TRUE(serial_.Opens().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSettings,
                         ::testing::Values(BadSetting{"APHORIUM_CALLER", "com9"},
                                           BadSetting{"APHORIUM_PROTOCOL", "ssh"},
                                           BadSetting{"APHORIUM_CHARSET", "latin1"},
                                           BadSetting{"APHORIUM_CALLER", "tcp:localhost"},
                                           BadSetting{"APHORIUM_CALLER", "tcp::2323"},
                                           BadSetting{"APHORIUM_CALLER", "tcp:localhost:65536"}),
                         [](const ::testing::TestParamInfo<BadSetting>& tested) {
                           // Test names must be unique and free of punctuation. Dropping the nine
                           // characters of APHORIUM_ and adding the index keeps the four caller
                           // cases apart: CALLER0, CALLER3, CALLER4 and CALLER5.
                           return std::string(tested.param.name).substr(9) +
                                  std::to_string(tested.index);
                         });

// Plays a terminal that answers the cursor-position request after a delay.
class AnsweringClock final : public Clock {
 public:
  // Takes over as the installed clock as soon as it is built. The base clock and the line are held
  // by reference and must outlive it.
  AnsweringClock(test::FakeClock& base, test::FakeSerial& line, double after, std::string answer)
      : base_(base), line_(line), after_(after), answer_(std::move(answer)) {
    InstallClock(this);
  }
  // Puts the base clock back, so that nothing goes on using this one after its end.
  ~AnsweringClock() override { InstallClock(&base_); }

  ClockReading Now() override { return base_.Now(); }
  // Time passes only when the code under test sleeps, so the answer arrives during the wait
  // itself. With an answer due after 1.0, the sleep that brings the total to 1.0 or more queues
  // it. Clearing the text then keeps it from being queued twice, and an empty text is never
  // queued.
  void Sleep(double seconds) override {
    base_.Advance(seconds);
    waited_ += seconds;
    if (!answer_.empty() && waited_ >= after_) {
      line_.QueueInput(answer_);
      answer_.clear();
    }
  }

 private:
  test::FakeClock& base_;
  test::FakeSerial& line_;
  double after_;
  std::string answer_;
  double waited_ = 0;
};

// The text typed before is already waiting when the probe starts; the answer comes only after that
// many seconds of sleep.
struct ProbeCase {
  const char* name;
  const char* typedBefore;
  double answerAfter;
  const char* answer;
  std::int16_t detected;
};

class AnsiProbe : public StartUpTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(AnsiProbe, LooksForTheBracketWithinTwoSeconds) {
  Session().AnsiDetected = 0;
  serial_.QueueInput(GetParam().typedBefore);
  // Must be built before DetectAnsi and live through it, since it replaces the installed clock for
  // just that long.
  const AnsweringClock answering(clock_, serial_, GetParam().answerAfter, GetParam().answer);
  DetectAnsi();
  EXPECT_EQ(Session().AnsiDetected, GetParam().detected);
  EXPECT_EQ(serial_.Writes(), std::vector<std::string>{"\x1b[6n"});
  // Nothing may stay behind, neither the early typing nor the rest of the answer, or the first
  // prompt would take it as the caller's input.
  EXPECT_EQ(serial_.Unread(), 0u);
}

// Brackets typed before the request do not count as an answer, while other characters ahead of the
// real one are passed over. A silent terminal gives 0 once the wait is over.
INSTANTIATE_TEST_SUITE_P(Cases, AnsiProbe,
                         ::testing::Values(ProbeCase{"AnswerInTime", "", 1.0, "\x1b[12;40R", -1},
                                           ProbeCase{"SilentTerminal", "", 9.0, "", 0},
                                           ProbeCase{"TypedBeforeDoesNotCount", "[[[", 9.0, "", 0},
                                           ProbeCase{"JunkBeforeTheAnswer", "", 0.5, "xy\x1b[1;1R",
                                                     -1}),
                         test::CaseName());

}  // namespace
}  // namespace aph
