#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "terminal/screen_renderer.h"
#include "tests/e2e/sysop_screen.h"

namespace aph::test {
namespace {

struct StartFailure {
  std::string name;
  std::vector<std::string> args;
  std::function<void(SysopScreen&)> arrange;
  std::vector<std::string> shown;
  long bells;
  std::string logged;  // what LINTEL.ERR's line ends with
};

void PrintTo(const StartFailure& c, std::ostream* out) { *out << c.name; }

class StartUpOnTheSysopsScreen : public SysopScreen,
                                 public ::testing::WithParamInterface<StartFailure> {};

TEST_P(StartUpOnTheSysopsScreen, ShowsWhatFailedRingsItsBellsAndEndsWithStatus0) {
  const StartFailure& c = GetParam();
  if (c.arrange) c.arrange(*this);
  DoorStart start = OnTheTerminal();
  start.args = c.args;
  Start(start);
  const DoorEnd end = EndPressingKeys();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  const std::string screen = LeftOnScreen();
  for (const std::string& text : c.shown)
    EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
  EXPECT_EQ(Bells(), c.bells);
  EXPECT_TRUE(ReadFile("LINTEL.ERR").ends_with(c.logged + "\r\n")) << ReadFile("LINTEL.ERR");
  EXPECT_EQ(caller_.Seen(), "") << "the caller is told nothing";
}

void NamingDropFile(SysopScreen& run, const std::string& path) {
  run.WriteFile("PITHOS.CNF", path + "\r\nNight Owl BBS\r\nJo\r\nSmith\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Pithos, StartUpOnTheSysopsScreen,
    ::testing::Values(
        StartFailure{"NoCommandTail",
                     {},
                     nullptr,
                     {"No Configuration file has been specified!"},
                     1,
                     " - No Configuration file has been specified!"},
        StartFailure{"MissingConfiguration",
                     {"NOPE.CNF"},
                     nullptr,
                     {"File not found  Aborting.......", "NOPE.CNF"},
                     2,
                     " - NOPE.CNF"},
        StartFailure{
            "UnknownDropFileName",
            {"PITHOS.CNF"},
            [](SysopScreen& run) { NamingDropFile(run, "EXITINFO.BBS"); },
            {"Configuration error!  You must specify the path to one of the following:",
             "DORINFOx.DEF, SFDOORS.DAT or CHAIN.TXT."},
            1,
            " - Configuration error! \"EXITINFO.BBS\" names none of USER.SYS, PCBOARD.SYS, "
            "DOOR.SYS, CALLINFO.BBS, USERINFO.DAT, DORINFOx.DEF, SFDOORS.DAT or CHAIN.TXT"},
        StartFailure{"DropFileEndsEarly",
                     {"PITHOS.CNF"},
                     [](SysopScreen& run) {
                       NamingDropFile(run, "DORINFO1.DEF");
                       run.WriteFile("DORINFO1.DEF", "THE LIGHTHOUSE BBS\r\nMARK\r\n");
                     },
                     {"Input Past End  Aborting.......", "DORINFO1.DEF"},
                     2,
                     " - DORINFO1.DEF"},
        StartFailure{"DropFileTooShort",
                     {"PITHOS.CNF"},
                     [](SysopScreen& run) { run.WriteFile("DOOR.SYS", "COM1:\r\n"); },
                     {"Error reading DOOR.SYS"},
                     1,
                     " - Error reading DOOR.SYS: DOOR.SYS is too short"},
        StartFailure{"MissingDropFile",
                     {"PITHOS.CNF"},
                     [](SysopScreen& run) { std::filesystem::remove(run.Dir() + "/DOOR.SYS"); },
                     {"File not found  Aborting.......", "DOOR.SYS"},
                     2,
                     " - DOOR.SYS"},
        StartFailure{"DropFileValueTooLarge",
                     {"PITHOS.CNF"},
                     [](SysopScreen& run) {
                       run.WriteFile("DOOR.SYS", CallerDoorSys({{4, "4294967296"}}));
                     },
                     {"Overflow  Aborting.......", "DOOR.SYS line 4: \"4294967296\""},
                     2,
                     " - DOOR.SYS line 4: \"4294967296\""}),
    [](const ::testing::TestParamInfo<StartFailure>& tested) { return tested.param.name; });

// A failure the error report cannot log ends in the standard fatal report,
// below the door's last screen.
TEST_F(SysopScreen, FatalReportFollowsTheLastScreen) {
  std::filesystem::create_directory(Dir() + "/LINTEL.ERR");
  DoorStart start = OnTheTerminal();
  start.args = {"NOPE.CNF"};
  Start(start);
  const DoorEnd end = EndPressingKeys();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  const std::string screen = LeftOnScreen();
  const size_t message = screen.find("File not found  Aborting.......");
  ASSERT_NE(message, std::string::npos) << screen;
  EXPECT_NE(screen.find("Path/File access error in PITHOS", message), std::string::npos) << screen;
  EXPECT_EQ(Bells(), 2);
}

TEST_F(SysopScreen, TimeExpiredAndTheGoodbyeStayOnTheScreen) {
  WriteFile("DOOR.SYS", DoorSys({{1, "COM0:"}, {19, "1"}}));
  Start(OnTheTerminal());
  const DoorEnd end = End();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  const std::string screen = LeftOnScreen();
  for (const char* text : {"Sorry, but your time has expired!", "Thank you for using Aphorium",
                           "Please wait while Night Owl BBS reloads."}) {
    EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
  }
}

TEST_F(SysopScreen, CarrierLostStaysOnTheScreen) {
  Start(OnTheTerminal());
  ToMenu();
  ASSERT_TRUE(sysop_.Await("Enter", kPatience));
  caller_.HangUp();
  const DoorEnd end = End();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  const std::string screen = LeftOnScreen();
  EXPECT_NE(screen.find("Carrier lost ... Loading Night Owl BBS"), std::string::npos) << screen;
}

TEST_F(SysopScreen, ShortTerminalKeepsTheStatusRowsAndAResizeRepaintsWhole) {
  SetSize(24, 80);
  WriteFile("DOOR.SYS", DoorSys({{1, "COM0:"}}));
  // "At once" is real time: no faster clock may stand in for it.
  DoorStart start = OnTheTerminal();
  start.env = {kRealClock};
  Start(start);
  ASSERT_TRUE(sysop_.Await("HOME=Help", kPatience)) << sysop_.Seen();
  EXPECT_EQ(PlacedAt(sysop_.Seen(), "HOME=Help"), "\x1b[24;1H")
      << "the legend's row 25 is the terminal's last";

  sysop_.Drain(0.2);
  sysop_.Forget();
  SetSize(30, 100);
  door_->Signal(SIGWINCH);
  EXPECT_TRUE(sysop_.Await("\x1b[0m\x1b[2J", 1.0)) << "a resize repaints the screen at once";
  EXPECT_TRUE(sysop_.Await("HOME=Help", 1.0));
  door_->Signal(SIGTERM);
  EXPECT_TRUE(End().ended);
}

struct TypedAtTheConsole {
  std::string locale;
  std::string stored;  // the quote's first line
};

void PrintTo(const TypedAtTheConsole& c, std::ostream* out) { *out << c.locale; }

class SysopTypesUtf8 : public SysopScreen,
                       public ::testing::WithParamInterface<TypedAtTheConsole> {};

// The sysop types "café" and then xterm's 8-bit meta form of Alt+x (ø) into
// the caller's quote: in a UTF-8 locale ø is Alt+X, a key the door takes;
// elsewhere it is a character, stored as its stand-in o.
TEST_P(SysopTypesUtf8, TheLettersGoInAndTheMetaFormFollowsTheLocale) {
  DoorStart start = OnTheTerminal();
  start.env = {{"LC_ALL", GetParam().locale}};
  Start(start);
  ToMenu();
  ASSERT_NO_FATAL_FAILURE(ToQuoteEntry());
  sysop_.Type("caf\xc3\xa9\xc3\xb8\r");
  ASSERT_TRUE(caller_.Await("\x1b[13;4f\x1b[1;37;40m\x82", kPatience)) << caller_.Unawaited();
  // The caller's key in the same pass as the sysop's Enter would be lost.
  ASSERT_TRUE(caller_.Await("\x1b[14;1f", kPatience));
  caller_.Type("\r\r");
  ASSERT_NO_FATAL_FAILURE(QuitAfterTheQuote());
  ASSERT_TRUE(End().ended);
  EXPECT_EQ(ReadFile("QUOTES.ADD"), GetParam().stored + "\r\n \r\n \r\n+\r\n");
}

INSTANTIATE_TEST_SUITE_P(Pithos, SysopTypesUtf8,
                         ::testing::Values(TypedAtTheConsole{"C.UTF-8", "caf\x82"},
                                           TypedAtTheConsole{"C", "caf\x82o"}),
                         [](const ::testing::TestParamInfo<TypedAtTheConsole>& tested) {
                           return tested.param.locale == "C" ? std::string("C")
                                                             : std::string("Utf8");
                         });

// A terminal narrower than 80 columns shows the start of each status row and
// its minutes and clock at its right edge; "HOME=Help" between them is left
// out.
TEST_F(SysopScreen, NarrowTerminalKeepsTheMinutesAndTheClockOfTheStatusRows) {
  SetSize(24, 60);
  WriteFile("DOOR.SYS", DoorSys({{1, "COM0:"}}));
  Start(OnTheTerminal());
  ASSERT_TRUE(sysop_.Await("Up:Dn=3:7", kPatience)) << sysop_.Seen();
  sysop_.Drain(0.2);
  const std::string plain = Plain(sysop_.Seen());
  // Minutes used past 999 (a logon in the evening, the test in the day)
  // overflow their field as "%1001", which the logon time then overwrites.
  EXPECT_TRUE(
      std::regex_search(plain, std::regex(R"(1 \(LOCAL\) ADA QUILL[^:]* %?\d+ ?\d\d:\d\d)")))
      << plain;
  // The door's clock runs faster in the tests: a minute may have gone.
  EXPECT_TRUE(std::regex_search(plain, std::regex(R"(Up:Dn=3:7 +4[45] \d\d:\d\d)"))) << plain;
  EXPECT_EQ(plain.find("HOME=Help"), std::string::npos) << plain;
  door_->Signal(SIGTERM);
  EXPECT_TRUE(End().ended);
}

// The sysop's screen in the character set the sysop's locale names: the
// title's bar of upper half blocks as UTF-8, as code page 437's own bytes, or
// as a 7-bit stand-in where the locale names neither.
struct LocaleScreen {
  std::string name;
  std::string locale;
  std::string bar;
  bool sevenBits;
};

void PrintTo(const LocaleScreen& c, std::ostream* out) { *out << c.name; }

class LocaleOnTheSysopsScreen : public SysopScreen,
                                public ::testing::WithParamInterface<LocaleScreen> {};

TEST_P(LocaleOnTheSysopsScreen, DrawsTheScreenInItsCharacterSet) {
  const LocaleScreen& c = GetParam();
  DoorStart start = OnTheTerminal();
  start.env = {{"LC_ALL", c.locale}};
  Start(start);
  AnswerProbe(true);
  ASSERT_TRUE(caller_.Await("to Continue", kPatience)) << caller_.Seen();
  EXPECT_TRUE(sysop_.Await(c.bar + c.bar + c.bar, kPatience)) << sysop_.Seen();
  door_->Signal(SIGTERM);
  ASSERT_TRUE(End().ended);
  sysop_.Drain(0.2);
  const std::string& seen = sysop_.Seen();
  if (c.bar != "\xe2\x96\x80") {
    EXPECT_EQ(seen.find("\xe2\x96\x80"), std::string::npos);
  }
  if (c.sevenBits) {
    EXPECT_TRUE(std::ranges::none_of(seen, [](char b) { return b & 0x80; })) << seen;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pithos, LocaleOnTheSysopsScreen,
    ::testing::Values(LocaleScreen{"Utf8", "C.UTF-8", "\xe2\x96\x80", false},
                      LocaleScreen{"CodePage437", "en_US.CP437", "\xdf", false},
                      LocaleScreen{"Ascii", "C", "#", true}),
    [](const ::testing::TestParamInfo<LocaleScreen>& tested) { return tested.param.name; });

// PCBoard's exit-to-DOS request shows on the status row as soon as the sysop
// presses Alt+X, and goes when it is pressed again.
TEST_F(SysopScreen, AltXShowsOnTheStatusRowAtOnce) {
  CopyFolder("pcboard-remote");
  WriteFile("PITHOS.CNF", "PCBOARD.SYS\r\nThe Lighthouse BBS\r\nMark\r\nHansen\r\n");
  Start(OnTheTerminal());
  ToMenu();
  ASSERT_TRUE(sysop_.Await("HOME=Help", kPatience)) << sysop_.Seen();
  sysop_.Drain(0.2);
  const std::string blinking = TerminalColour(0xF0);
  sysop_.Type("\x1bx");
  EXPECT_TRUE(sysop_.Await("\x1b[24;74H" + blinking + "X", 2.0)) << sysop_.Unawaited();
  sysop_.Type("\x1bx");
  EXPECT_TRUE(sysop_.Await("\x1b[24;74H" + blinking + " ", 2.0)) << sysop_.Unawaited();
  caller_.Type("q");
  EXPECT_TRUE(EndPressingKeys().ended);
}

// The sysop's terminal is closed while the caller is on: the door neither
// spins on it nor ends, and says so in LINTEL.ERR.
TEST_F(SysopScreen, ATerminalThatGoesAwayLeavesTheSessionGoingWithoutIt) {
  Start(WithSysop());
  ToMenu();
  ASSERT_TRUE(sysop_.Await("HOME=Help", kPatience));
  sysop_.HangUp();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double before = door_->CpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LT(door_->CpuSeconds() - before, 0.05) << "seconds of CPU in a second";

  caller_.Type("L");
  ASSERT_TRUE(caller_.Await("to Continue", kPatience)) << caller_.Unawaited();
  caller_.Type("\r");
  ASSERT_NO_FATAL_FAILURE(QuitAtThePrompt());
  const std::string logged = ReadFile("LINTEL.ERR");
  EXPECT_TRUE(logged.starts_with("Lintel: NOTE ON ")) << logged;
  EXPECT_TRUE(logged.ends_with(" - " + sysop_.Device() +
                               " went away: the session goes on without the local screen and "
                               "keyboard\r\n"))
      << logged;
}

// With neither a caller's line nor a console there is nothing to poll, and
// the wait must still wake for the signal.
TEST_F(SysopScreen, EndingSignalActsWithinASecondInALocalSessionWithoutAConsole) {
  WriteFile("DOOR.SYS", DoorSys({{1, "COM0:"}}));
  // Within a second of real time, however long the door's wait on its clock.
  DoorStart start;
  start.env = {kRealClock};
  for (int signal : {SIGTERM, SIGINT}) {
    std::filesystem::remove(Dir() + "/PITHOS.LOG");
    Start(start);
    for (int tries = 0; tries < kPatience * 10 && !Exists("PITHOS.LOG"); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    door_->Signal(signal);
    const DoorEnd end = door_->Wait(1.0);
    ASSERT_TRUE(end.ended) << "signal " << signal;
    EXPECT_EQ(end.status, 0);
    EXPECT_NE(ReadFile("DOOR.SYS"), DoorSys({{1, "COM0:"}})) << "the drop file is written back";
  }
}

}  // namespace
}  // namespace aph::test
