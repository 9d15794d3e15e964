/*
 * Checks elapsed time across date changes against a fake clock, then compares the real clock's
 * coarse and fine readings.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_clock.h"

namespace aph {
namespace {

// A reading is year, month, day and seconds since midnight; seconds is the expected time from mark
// to now.
struct SinceCase {
  const char* name;
  ClockReading mark;
  ClockReading now;
  double seconds;
};

class SecondsSinceMark : public ::testing::TestWithParam<SinceCase> {};

TEST_P(SecondsSinceMark, CountsDaysOnlyWhenTheDateMoved) {
  // SecondsSince takes only the mark, so the fake must be in place before the call to supply the
  // other reading.
  test::FakeClock clock(GetParam().now);
  EXPECT_DOUBLE_EQ(SecondsSince(GetParam().mark), GetParam().seconds);
}

// A clock that stepped back gives 0, never a negative time. Over the leap day, 1 second of 28
// February, 86400 of the 29th and 1 of 1 March make 86402.
INSTANTIATE_TEST_SUITE_P(
    Cases, SecondsSinceMark,
    ::testing::Values(
        SinceCase{"SameDay", {1996, 3, 5, 100.25}, {1996, 3, 5, 160.75}, 60.5},
        SinceCase{"SteppedBack", {1996, 3, 5, 76029.5}, {1996, 3, 5, 76029}, 0},
        SinceCase{"SteppedBackOverMidnight", {1996, 3, 6, 0.25}, {1996, 3, 5, 86399.75}, 0},
        SinceCase{"OverMidnight", {1996, 3, 5, 86390}, {1996, 3, 6, 10}, 20},
        SinceCase{"OverAMonthsEnd", {1996, 4, 30, 86399}, {1996, 5, 1, 1}, 2},
        SinceCase{"OverAYearsEnd", {1996, 12, 31, 86399}, {1997, 1, 1, 1}, 2},
        SinceCase{"OverALeapDay", {1996, 2, 28, 86399}, {1996, 3, 1, 1}, 86402},
        SinceCase{"OverFebruaryInACommonYear", {1997, 2, 28, 86399}, {1997, 3, 1, 1}, 2},
        SinceCase{"TwoDays", {1996, 3, 5, 50}, {1996, 3, 7, 50}, 172800}),
    [](const auto& tested) { return std::string(tested.param.name); });

// A coarse reading lags a fine one by the host's tick at most, and is never
// ahead of it: the check points' timers start from fine readings.
TEST(RealClock, ACoarseReadingIsATickBehindAFineOneAtMost) {
  for (int i = 0; i < 1000; ++i) {
    // The coarse reading must come first: taken second, it could rightly be later than the fine
    // one.
    const ClockReading coarse = TheClock().NowCoarse();
    const ClockReading fine = TheClock().Now();
    ASSERT_EQ(SecondsBetween(fine, coarse), 0.0) << "the coarse reading is ahead";
    ASSERT_LT(SecondsBetween(coarse, fine), 0.1);
  }
}

}  // namespace
}  // namespace aph
