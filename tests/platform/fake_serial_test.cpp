/*
 * Checks that the fake line becomes the serial kit when constructed, carries data only between
 * open and close, and keeps its records after the close.
 */
#include "tests/support/fake_serial.h"

#include <gtest/gtest.h>

namespace aph::test {
namespace {

TEST(FakeSerial, InstallsItselfAndActsOnlyWhileOpen) {
  FakeSerial line;
  EXPECT_EQ(&TheSerialKit(), &line);
  line.QueueInput("ab");
  line.WriteComm("lost");
  // The queued input is hidden, not dropped: after the open both bytes are waiting.
  EXPECT_EQ(line.CommWaiting(), 0);
  EXPECT_EQ(line.ReadComm(), '\0');

  line.OpenComm(2, 3, 8, 0, 0, 3);
  line.WriteComm("one");
  line.WriteComm("two");
  EXPECT_EQ(line.CommWaiting(), 2);
  EXPECT_EQ(line.ReadComm(), 'a');
  // The b is still unread here, so the flush has to discard it.
  line.FlushComm();
  EXPECT_EQ(line.ReadComm(), '\0');
  line.SetDTR(false);
  line.CloseComm();

  EXPECT_EQ(line.Writes(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(line.Sent(), "onetwo");
  EXPECT_EQ(line.Opens(), (std::vector<FakeSerial::OpenCall>{{2, 3, 8, 0, 0, 3}}));
  EXPECT_EQ(line.Flushes(), 1);
  EXPECT_EQ(line.Closes(), 1);
  EXPECT_EQ(line.DtrCalls(), std::vector<bool>{false});
}

}  // namespace
}  // namespace aph::test
