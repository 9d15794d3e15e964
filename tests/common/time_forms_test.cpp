/*
 * Checks the texts made from a date and the seconds since midnight.
 */
#include "common/time_forms.h"

#include <gtest/gtest.h>

namespace aph {
namespace {

TEST(TimeForms, FilesAndDropFileForms) {
  const ClockReading at{1996, 3, 5, 21 * 3600 + 7 * 60 + 9.6};
  EXPECT_EQ(DateText(at), "03-05-1996");
  // TimeText cuts the 9.6 seconds to 09; RoundedTimeText gives 10.
  EXPECT_EQ(TimeText(at), "21:07:09");
  EXPECT_EQ(RoundedTimeText(at), "21:07:10");
  EXPECT_EQ(ShortTimeText(at), "21:07");
  EXPECT_EQ(MinuteOfDay(at), 21 * 60 + 7);
}

TEST(TimeForms, RoundingCarriesAndWrapsAtMidnight) {
  EXPECT_EQ(RoundedTimeText({2026, 1, 1, 59.5}), "00:01:00");
  // Rounding up would give 24:00:00, so the day's last second stays.
  EXPECT_EQ(RoundedTimeText({2026, 1, 1, 86399.7}), "23:59:59");
  EXPECT_EQ(TimeText({2026, 1, 1, 86399.7}), "23:59:59");
}

}  // namespace
}  // namespace aph
