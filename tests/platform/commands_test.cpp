#include "platform/commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/console.h"
#include "tests/support/temp_dir.h"

namespace aph {
namespace {

class CommandsTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    WriteFile("THEQUOTE.MXM", "quote\r\n");
    setenv("APHORIUM_COM2", (Dir() + "/line2").c_str(), 1);
    WriteFile("line2", "");
  }
  void TearDown() override {
    unsetenv("APHORIUM_COM2");
    TempDirTest::TearDown();
  }
};

TEST_F(CommandsTest, CopyToAPortSendsTheFileToItsDevice) {
  RunDosCommand("copy THEQUOTE.MXM com2: > nul");
  EXPECT_EQ(ReadFile("line2"), "quote\r\n");
}

TEST_F(CommandsTest, CopyToConShowsTheFileThoughItsMessageGoesToNul) {
  testing::internal::CaptureStdout();
  RunDosCommand("COPY THEQUOTE.MXM CON > NUL");
  ConsoleFlush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "quote\r\n");
}

TEST_F(CommandsTest, TextThatIsNoFixedCommandRunsNothing) {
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
  setenv("APHORIUM_COM5", (Dir() + "/line2").c_str(), 1);
  RunDosCommand("copy THEQUOTE.MXM com5: > nul");
  unsetenv("APHORIUM_COM5");
  EXPECT_EQ(ReadFile("line2"), "");
}

TEST_F(CommandsTest, DelRemovesAndIgnoresAMissingFile) {
  RunDosCommand("DEL THEQUOTE.MXM");
  EXPECT_FALSE(Exists("THEQUOTE.MXM"));
  RunDosCommand("DEL THEQUOTE.MXM");
}

TEST_F(CommandsTest, DevicePathDefaultsToTheHostSerialPort) {
  unsetenv("APHORIUM_COM3");
  EXPECT_EQ(ComDevicePath(3), "/dev/ttyS2");
  EXPECT_EQ(ComDevicePath(2), Dir() + "/line2");
}

}  // namespace
}  // namespace aph
