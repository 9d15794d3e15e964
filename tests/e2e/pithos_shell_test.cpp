/*
 * Drives the door from both ends, sysop's console and caller's line, through a shell opened with
 * F5. The first suite follows the shell to its normal end and checks terminal modes, process
 * groups and what the caller sees on the way; the second signals the door while the shell is still
 * waiting for input. Both run with and without the console as controlling terminal. Each test
 * waits for the status row before F5, and for "shell ready" before it reads what the shell left on
 * disk.
 */
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "tests/e2e/pithos_e2e.h"
#include "tests/e2e/sysop_screen.h"
#include "tests/support/recording_shell.h"

namespace aph::test {
namespace {

const std::string kF5 = "\x1b[15~";

struct ShellCase {
  // Becomes part of the test's name, so it must be unique in the suite and hold only letters,
  // digits and underscores.
  std::string name;
  // The console is the door's controlling terminal, so that the shell can
  // have job control there.
  bool consoleControls;
};

void PrintTo(const ShellCase& c, std::ostream* out) { *out << c.name; }

class SysopShell : public PithosRun, public ::testing::WithParamInterface<ShellCase> {
 protected:
  int ForegroundGroup() {
    // Stays -1 if the query fails, which matches no real process group.
    pid_t group = -1;
    // Asked at the master end, because the terminal is not the test's own controlling one and the
    // same request on its device would fail.
    ioctl(sysop_.Master(), TIOCGPGRP, &group);
    return group;
  }
};

// The sysop presses F5 at the menu; the caller types a choice while the
// shell runs, and the sysop ends the shell with a line to it.
TEST_P(SysopShell, RunsOnTheConsoleWhileTheCallerWaitsAndHandsEverythingBack) {
  DoorStart start = WithSysop();
  start.shell = WriteRecordingShell(Dir(), true);
  start.consoleControls = GetParam().consoleControls;
  Start(start);
  ToMenu();
  ASSERT_TRUE(sysop_.Await("HOME=Help", kPatience));
  sysop_.Type(kF5);
  ASSERT_TRUE(caller_.Await("Sysop has exited to DOS ...", kPatience)) << caller_.Unawaited();
  ASSERT_TRUE(sysop_.Await("\x1b[?1049l", kPatience)) << "the alternate screen is left";
  ASSERT_TRUE(sysop_.Await("shell ready", kPatience)) << sysop_.Unawaited();

  const termios shellModes = sysop_.Modes();
  // Compared with the whole mask, so a single missing flag fails: line input, echo and signal keys
  // must all be back.
  EXPECT_EQ(shellModes.c_lflag & (ICANON | ECHO | ISIG), tcflag_t{ICANON | ECHO | ISIG});
  const std::optional<ShellRecord> record = ReadShellRecord(Dir());
  ASSERT_TRUE(record);
  ExpectShellHasTheConsoleAlone(*record, sysop_.Device());
  if (GetParam().consoleControls) {
    // With job control the shell leads a group of its own inside the door's session, and that
    // group holds the foreground.
    EXPECT_EQ(record->group, record->pid);
    EXPECT_EQ(record->foregroundGroup, record->group);
    EXPECT_EQ(ForegroundGroup(), record->group);
    EXPECT_NE(record->session, record->pid) << "in the door's session";
  } else {
    // Here the shell leads a new session, which starts with no controlling terminal, hence the 0.
    EXPECT_EQ(record->session, record->pid);
    EXPECT_EQ(record->controllingTty, 0);
  }

  caller_.Type("L");
  caller_.Drain(0.3);
  EXPECT_EQ(caller_.Unawaited().find_first_not_of("\r\n"), std::string::npos)
      << "nothing is read from the caller meanwhile: " << caller_.Unawaited();

  sysop_.Type("\r");
  ASSERT_TRUE(caller_.Await("\x1b[2J", kPatience));
  ASSERT_TRUE(caller_.Await("I'm back. Thanks for waiting!", kPatience)) << caller_.Unawaited();
  ASSERT_TRUE(caller_.Await("Press ENTER to continue", kPatience));
  ASSERT_TRUE(caller_.Await("The only thing we have to fear", kPatience))
      << "the choice typed meanwhile is taken at once: " << caller_.Unawaited();

  ASSERT_TRUE(sysop_.Await("\x1b[?1049h", kPatience));
  EXPECT_TRUE(sysop_.Await("HOME=Help", kPatience)) << "the screen is repainted whole";
  EXPECT_EQ(sysop_.Modes().c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw again";
  if (GetParam().consoleControls) {
    // The shell stayed in the door's session, so its recorded session number is also that of the
    // group the door leads.
    EXPECT_EQ(ForegroundGroup(), record->session) << "the door's foreground again";
  }

  caller_.Type("\r");
  ASSERT_NO_FATAL_FAILURE(QuitAtThePrompt());
}

INSTANTIATE_TEST_SUITE_P(Pithos, SysopShell,
                         ::testing::Values(ShellCase{"ConsoleIsTheControllingTerminal", true},
                                           ShellCase{"ConsoleIsANamedDevice", false}),
                         [](const ::testing::TestParamInfo<ShellCase>& tested) {
                           return tested.param.name;
                         });

struct SignalCase {
  std::string name;
  int signal;
  bool consoleControls;
  // The shell ignores SIGHUP, as one started under nohup would.
  bool ignoresHangUp;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class SignalInTheShell : public SysopScreen, public ::testing::WithParamInterface<SignalCase> {
 protected:
  // A shell that leaves its process number and waits for a line.
  std::string WriteWaitingShell() {
    const std::string path = Dir() + "/waiting-shell";
    // The temporary stream closes the file at the end of the statement; a script still open for
    // writing could not be executed. The number is written aside and renamed before "shell ready"
    // is echoed, so whoever awaits those words reads it whole.
    std::ofstream(path) << "#!/bin/sh\n"
                        << (GetParam().ignoresHangUp ? "trap '' HUP\n" : "")
                        << "echo $$ > shell.pid.new; mv shell.pid.new shell.pid\n"
                           "echo shell ready\nread answer\n";
    chmod(path.c_str(), 0755);
    return path;
  }
};

// An end signal ends the session within a second however long the sysop
// stays in the shell, as a lost carrier would: the shell is hung up on and
// the terminal is the sysop's again.
TEST_P(SignalInTheShell, EndsTheSessionAtOnceAndHangsUpTheShell) {
  DoorStart start = WithSysop();
  start.shell = WriteWaitingShell();
  start.consoleControls = GetParam().consoleControls;
  // Taken before the door starts and changes the modes, to compare with at the end.
  const termios before = sysop_.Modes();
  Start(start);
  ToMenu();
  ASSERT_TRUE(sysop_.Await("HOME=Help", kPatience));
  sysop_.Type(kF5);
  ASSERT_TRUE(sysop_.Await("shell ready", kPatience)) << sysop_.Unawaited();
  const pid_t shell = std::stoi(ReadFile("shell.pid"));

  door_->Signal(GetParam().signal);
  const auto signalled = std::chrono::steady_clock::now();
  const DoorEnd end = End();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - signalled;
  ASSERT_TRUE(end.ended);
  EXPECT_LT(took.count(), 1.0);
  EXPECT_EQ(end.status, 0);
  // Signal 0 only asks whether the process exists. An unreaped one still does, so the shell must
  // be both dead and collected, even where it ignores the hang-up.
  EXPECT_EQ(kill(shell, 0), -1) << "the shell is gone";
  EXPECT_EQ(sysop_.Modes().c_lflag, before.c_lflag);
  EXPECT_NE(LeftOnScreen().find("Carrier lost ... Loading Night Owl BBS"), std::string::npos)
      << LeftOnScreen();
  EXPECT_EQ(caller_.Unawaited().find("I'm back"), std::string::npos);
  ExpectDropFileWrittenBack();
  EXPECT_EQ(ReadFile("PITHOS.LOG").find("---"), std::string::npos);
}

// The four rows pair each kind of console with a shell that heeds hang-ups and one that ignores
// them.
INSTANTIATE_TEST_SUITE_P(
    Pithos, SignalInTheShell,
    ::testing::Values(SignalCase{"SigtermWithJobControl", SIGTERM, true, false},
                      SignalCase{"SighupOnANamedConsole", SIGHUP, false, false},
                      SignalCase{"SigintToAShellThatIgnoresHangUps", SIGINT, true, true},
                      SignalCase{"SigtermToAShellThatIgnoresHangUps", SIGTERM, false, true}),
    [](const ::testing::TestParamInfo<SignalCase>& tested) { return tested.param.name; });

}  // namespace
}  // namespace aph::test
