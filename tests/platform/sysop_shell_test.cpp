#include "platform/sysop_shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/end_signals.h"
#include "platform/failure.h"
#include "platform/sysop_terminal.h"
#include "terminal/local_screen.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_shell.h"
#include "tests/support/temp_dir.h"

namespace aph {
namespace {

// The console is the slave of a pty that is not this process's controlling
// terminal, as with a door whose console is a named device.
class SysopShellTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    test::TempDirTest::SetUp();
    TheLocalScreen() = LocalScreen();
    slave_ = open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave_, 0);
    setenv("APHORIUM_CONSOLE", pty_.SlavePath().c_str(), 1);
    const char* shell = std::getenv("SHELL");
    if (shell) shell_ = shell;
    OpenSysopTerminal({});
    ASSERT_TRUE(TheSysopShell().Available());
  }
  void TearDown() override {
    CloseSysopTerminal();
    unsetenv("APHORIUM_CONSOLE");
    if (shell_.empty()) {
      unsetenv("SHELL");
    } else {
      setenv("SHELL", shell_.c_str(), 1);
    }
    close(slave_);
    test::TempDirTest::TearDown();
  }

  bool ConsoleIsRaw() {
    termios modes{};
    tcgetattr(slave_, &modes);
    return (modes.c_lflag & (ICANON | ECHO)) == 0;
  }

  test::PtyPair pty_;
  int slave_ = -1;
  std::string shell_;
};

TEST_F(SysopShellTest, ShellGetsTheConsoleAndNothingElseOfTheDoors) {
  // A handle the door was given without close-on-exec, as a BBS's socket is.
  int line[2];
  ASSERT_EQ(pipe(line), 0);
  struct sigaction found {};
  sigaction(SIGPIPE, nullptr, &found);
  IgnoreBrokenPipes();
  setenv("SHELL", test::WriteRecordingShell(Dir(), false).c_str(), 1);
  TheSysopShell().Run();
  sigaction(SIGPIPE, &found, nullptr);
  close(line[0]);
  close(line[1]);

  const std::optional<test::ShellRecord> record = test::ReadShellRecord(Dir());
  ASSERT_TRUE(record);
  test::ExpectShellHasTheConsoleAlone(*record, pty_.SlavePath());
  // No job control without a controlling terminal: a session of its own.
  EXPECT_EQ(record->session, record->pid);
  EXPECT_EQ(record->controllingTty, 0);
  EXPECT_TRUE(ConsoleIsRaw());
}

TEST_F(SysopShellTest, WithoutShellSetTheSystemShellRunsInteractively) {
  unsetenv("SHELL");
  setenv("PS1", "sysop> ", 1);
  pty_.Send("exit\n");
  TheSysopShell().Run();
  unsetenv("PS1");
  EXPECT_NE(pty_.Receive(1 << 16, 100).find("sysop> "), std::string::npos) << "a prompt";
  EXPECT_TRUE(ConsoleIsRaw());
}

TEST_F(SysopShellTest, ShellThatCannotStartIsFailure5WithTheConsoleTakenBack) {
  const std::string missing = Dir() + "/no-such-shell";
  setenv("SHELL", missing.c_str(), 1);
  try {
    TheSysopShell().Run();
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, 5);
    EXPECT_EQ(failure.detail, missing);
  }
  EXPECT_TRUE(ConsoleIsRaw());
}

}  // namespace
}  // namespace aph
