/*
 * Checks that AppendWhole adds text after what a file holds, making the file if need be, and that
 * a failed append leaves nothing behind.
 */
#include "common/append_whole.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "tests/support/failure_of.h"
#include "tests/support/temp_dir.h"

namespace aph {
namespace {

using test::FailureOf;
using AppendWholeTest = test::TempDirTest;

TEST_F(AppendWholeTest, CreatesAndAppends) {
  AppendWhole("LOG", "one\r\n");
  AppendWhole("log", "two\r\n");
  EXPECT_EQ(ReadFile("LOG"), "one\r\ntwo\r\n");
}

TEST_F(AppendWholeTest, AWriteThatDoesNotFitIsTakenBack) {
  WriteFile("LOG", "kept\r\n");
  // By default SIGXFSZ would end the process at the limit.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // With six bytes kept, only four of the new line fit.
  small.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int number =
      FailureOf([] { AppendWhole("LOG", "a line longer than the rest of the room\r\n"); }).number;
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(number, 61);
  EXPECT_EQ(ReadFile("LOG"), "kept\r\n");
}

}  // namespace
}  // namespace aph
