/*
 * Runs DOS command texts through RunDosCommand and checks their effects: bytes sent to a port or
 * the console, a file deleted, or nothing at all. Ports are found through APHORIUM_COM environment
 * variables, which the fixture and tests point at a plain file or a pty.
 */
#include "platform/commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/console.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace aph {
namespace {

class CommandsTest : public test::TempDirTest {
 protected:
  // The base class goes first, because the files and Dir() need the temporary directory. COM2 is
  // then an ordinary file whose content shows what was sent.
  void SetUp() override {
    TempDirTest::SetUp();
    WriteFile("THEQUOTE.MXM", "quote\r\n");
    setenv("APHORIUM_COM2", (Dir() + "/line2").c_str(), 1);
    WriteFile("line2", "");
  }
  void TearDown() override {
    // The environment belongs to the whole process, so the variable would otherwise reach later
    // tests.
    unsetenv("APHORIUM_COM2");
    TempDirTest::TearDown();
  }
};

TEST_F(CommandsTest, CopyToAPortSendsTheFileToItsDevice) {
  RunDosCommand("copy THEQUOTE.MXM com2: > nul");
  EXPECT_EQ(ReadFile("line2"), "quote\r\n");
}

// A pty starts in the usual tty settings, which would send each LF as CR LF.
TEST_F(CommandsTest, CopyToAPortOnATtySendsTheBytesUnchangedAndLeavesItsSettings) {
  // Holds lone LFs, a CR LF, an escape sequence, high bytes and a tab, so that output processing
  // by the tty would show.
  const std::string quote = "lf\ncr lf\r\n\x1b[1;34m\xc9\xcd\xbb\tend\n";
  WriteFile("THEQUOTE.MXM", quote);
  test::PtyPair line;
  // Replaces the plain file set up by the fixture; TearDown clears this value too.
  setenv("APHORIUM_COM2", line.SlavePath().c_str(), 1);
  // The BBS holds the line open meanwhile.
  const int bbs = ::open(line.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(bbs, 0);
  termios before;
  ASSERT_EQ(tcgetattr(bbs, &before), 0);
  // Without output processing switched on beforehand, unchanged bytes would prove nothing.
  ASSERT_TRUE(before.c_oflag & OPOST);

  RunDosCommand("copy THEQUOTE.MXM com2: > nul");
  EXPECT_EQ(line.Receive(quote.size(), 1000), quote);
  EXPECT_EQ(line.Receive(1, 0), "");

  termios after;
  ASSERT_EQ(tcgetattr(bbs, &after), 0);
  ::close(bbs);
  // Fields are compared one by one, since a memcmp of the whole struct would also compare any
  // padding.
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
}

TEST_F(CommandsTest, CopyToConShowsTheFileThoughItsMessageGoesToNul) {
  testing::internal::CaptureStdout();
  RunDosCommand("COPY THEQUOTE.MXM CON > NUL");
  // Console output may still be buffered, so it is flushed before the capture ends.
  ConsoleFlush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "quote\r\n");
}

TEST_F(CommandsTest, TextThatIsNoFixedCommandRunsNothing) {
  // Each text is close to a known command or carries shell syntax; run by a shell, the touch or
  // the redirection would create HACKED.
  const char* texts[] = {
      "copy THEQUOTE.MXM com1 & touch HACKED: > nul",
      "copy THEQUOTE.MXM com2;touch HACKED: > nul",
      "copy THEQUOTE.MXM com2: > HACKED",
      "touch HACKED",
      "copy THEQUOTE.MXM HACKED",
      "copy THEQUOTE.MXM com2:$(touch HACKED) > nul",
  };
  for (const char* text : texts) {
    RunDosCommand(text);
    EXPECT_FALSE(Exists("HACKED")) << text;
    EXPECT_FALSE(Exists("hacked")) << text;
  }
  EXPECT_EQ(ReadFile("line2"), "");
}

TEST_F(CommandsTest, PortsOutsideOneToFourAreNoDevice) {
  // The variable names a file that exists, so only the limit on port numbers can keep it empty.
  setenv("APHORIUM_COM5", (Dir() + "/line2").c_str(), 1);
  RunDosCommand("copy THEQUOTE.MXM com5: > nul");
  // TearDown clears only COM2, so this test removes its own variable.
  unsetenv("APHORIUM_COM5");
  EXPECT_EQ(ReadFile("line2"), "");
}

TEST_F(CommandsTest, DelRemovesAndIgnoresAMissingFile) {
  RunDosCommand("DEL THEQUOTE.MXM");
  EXPECT_FALSE(Exists("THEQUOTE.MXM"));
  // The file is already gone; the test passes as long as this call returns without throwing.
  RunDosCommand("DEL THEQUOTE.MXM");
}

}  // namespace
}  // namespace aph
