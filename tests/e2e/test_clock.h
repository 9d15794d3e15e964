#pragma once

#include <string>
#include <utility>

namespace aph::test {

// Every program the end-to-end tests start runs on a clock whose seconds pass
// this many times faster than the host's (test_clock.cpp sets it for the
// whole run), so that the door's pauses of seconds take a fraction of that.
inline constexpr int kTestClockRate = 10;
inline constexpr const char* kTestClockSetting = "APHORIUM_TEST_CLOCK_RATE";

// The setting for a program whose test is about real time.
inline const std::pair<std::string, std::string> kRealClock{kTestClockSetting, "1"};

// The host's time now, in seconds since the epoch.
double HostSeconds();

// A program's clock starts where the host's stood at its first reading and
// then runs faster: started at `start` (HostSeconds), it reads no earlier
// than the host's time now and no later than this.
double LatestProgramSeconds(double start);

// The local minute of the day of `seconds` since the epoch.
int LocalMinute(double seconds);

}  // namespace aph::test
