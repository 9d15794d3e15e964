#include "platform/sysop_shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/end_signals.h"
#include "platform/failure.h"
#include "platform/sysop_terminal.h"
#include "terminal/local_screen.h"
#include "tests/support/failure_of.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_shell.h"
#include "tests/support/temp_dir.h"

namespace aph {
namespace {

using test::FailureOf;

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

// An end signal while the sysop is away: the shell is hung up on, or killed
// when it ignores that, and Run comes back within a second with the console
// taken back. The signal stays noted, so each case runs in a child.
TEST_F(SysopShellTest, AnEndSignalHangsTheShellUpAndTakesTheConsoleBack) {
  for (const bool ignoresHangUp : {false, true}) {
    const std::string path = Dir() + "/waiting-shell";
    std::ofstream(path) << "#!/bin/sh\n"
                        << (ignoresHangUp ? "trap '' HUP\n" : "")
                        << "echo shell ready\nread answer\n";
    chmod(path.c_str(), 0755);
    setenv("SHELL", path.c_str(), 1);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstallEndSignals();
      std::chrono::steady_clock::time_point signalled;
      std::thread signaller([this, &signalled] {
        std::string seen;
        for (int tries = 0; tries < 100 && seen.find("shell ready") == std::string::npos; ++tries) {
          seen += pty_.Receive(1 << 16, 100);
        }
        signalled = std::chrono::steady_clock::now();
        kill(getpid(), SIGTERM);
      });
      TheSysopShell().Run();
      const auto back = std::chrono::steady_clock::now();
      signaller.join();
      _exit(back - signalled < std::chrono::seconds(1) && ConsoleIsRaw() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "ignores hang-up " << ignoresHangUp;
  }
}

TEST_F(SysopShellTest, ShellThatCannotStartIsFailure5WithTheConsoleTakenBack) {
  const std::string missing = Dir() + "/no-such-shell";
  setenv("SHELL", missing.c_str(), 1);
  const Failure failure = FailureOf([] { TheSysopShell().Run(); });
  EXPECT_EQ(failure.number, 5);
  EXPECT_EQ(failure.detail, missing);
  EXPECT_TRUE(ConsoleIsRaw());
}

}  // namespace
}  // namespace aph
