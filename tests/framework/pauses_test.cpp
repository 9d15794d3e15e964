/*
 * Measures DelaySeconds and PauseOrKey against a settable test clock: each test notes the time of
 * day, pauses, and compares the clock afterwards. DelaySeconds is held to a range of timer ticks,
 * PauseOrKey to exact seconds. A local key is taken and ends the pause at once, while input on the
 * serial line stays unread.
 */
#include "framework/pauses.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "terminal/local_keyboard.h"
#include "tests/framework/door_session.h"

namespace aph {
namespace {

class PausesTest : public test::DoorSessionTest {};

struct DelayCase {
  const char* name;
  double startAt;
};

class Delays : public PausesTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(Delays, TwoSecondsLastThirtyFiveToThirtySixTicks) {
  clock_.Set({1996, 3, 5, GetParam().startAt});
  const double start = clock_.Now().secondsSinceMidnight;
  DelaySeconds(2);
  double elapsed = clock_.Now().secondsSinceMidnight - start;
  // A pause across midnight wraps the clock: from 86399.5 to 1.45 gives -86398.05, and adding
  // 86400 makes it 1.95 seconds, about 35.5 ticks.
  if (elapsed < 0) elapsed += 86400;
  const double ticks = elapsed * 1193182.0 / 65536.0;
  EXPECT_GE(ticks, 35);
  EXPECT_LE(ticks, 36.001);
}

INSTANTIATE_TEST_SUITE_P(Cases, Delays,
                         ::testing::Values(DelayCase{"OnATick", 65536.0 / 1193182.0 * 1000},
                                           DelayCase{"JustAfterATick",
                                                     65536.0 / 1193182.0 * 1000 + 0.001},
                                           DelayCase{"BeforeMidnight", 86399.5}),
                         test::CaseName());

// Zero and negative lengths both return without moving the clock.
TEST_F(PausesTest, ZeroSecondsReturnsAtOnce) {
  const double start = clock_.Now().secondsSinceMidnight;
  DelaySeconds(0);
  DelaySeconds(-4);
  EXPECT_EQ(clock_.Now().secondsSinceMidnight, start);
}

// The second pause runs its full five seconds only because the first one took the key out of the
// buffer.
TEST_F(PausesTest, PauseEndsAtAKeyAndTakesIt) {
  TypeLocal("k");
  const double start = clock_.Now().secondsSinceMidnight;
  PauseOrKey(5);
  EXPECT_EQ(clock_.Now().secondsSinceMidnight, start);
  EXPECT_TRUE(TheKeyboard().Buffer().empty());
  PauseOrKey(5);
  EXPECT_DOUBLE_EQ(clock_.Now().secondsSinceMidnight, start + 5);
}

// What the caller types meanwhile is for the next prompt; it must neither end
// the pause nor turn its wait into a busy loop.
TEST_F(PausesTest, PauseWaitsOutWhatTheCallerTypes) {
  serial_.QueueInput("abc");
  const double start = clock_.Now().secondsSinceMidnight;
  PauseOrKey(2);
  EXPECT_DOUBLE_EQ(clock_.Now().secondsSinceMidnight, start + 2);
  EXPECT_EQ(serial_.Unread(), 3u);
}

}  // namespace
}  // namespace aph
