/*
 * Checks the texts FailureText gives for failure numbers.
 */
#include "common/failure_report.h"

#include <gtest/gtest.h>

namespace aph {
namespace {

TEST(FailureReport, TextsByNumber) {
  EXPECT_EQ(FailureText(53), "File not found");
  EXPECT_EQ(FailureText(62), "Input past end of file");
  EXPECT_EQ(FailureText(69), "Communication-buffer overflow");
  EXPECT_EQ(FailureText(76), "Path not found");
  // 0 and 73 have no text of their own and get the common one.
  EXPECT_EQ(FailureText(0), "Unprintable error");
  EXPECT_EQ(FailureText(73), "Unprintable error");
}

}  // namespace
}  // namespace aph
