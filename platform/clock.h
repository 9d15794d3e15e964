#pragma once

#include <algorithm>
#include <cstdint>

namespace aph {

// One reading of the PC clock: the local date and the time of day.
struct ClockReading {
  int year = 1980;
  int month = 1;
  int day = 1;
  double secondsSinceMidnight = 0;  // with the fraction of a second
};

// Abstract so the tests can move time themselves.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading Now() = 0;
  // Now to within the host's clock tick (a few milliseconds; the PC's ticked
  // every 55), for what is asked many times a second about tenths of a
  // second or more.
  virtual ClockReading NowCoarse() { return Now(); }
  // Sleeps until the time of day has moved on by `seconds` (or the fake says so).
  virtual void Sleep(double seconds) = 0;
};

// The clock every program reads; the real one unless a test installed another.
Clock& TheClock();
void InstallClock(Clock* clock);

// Seconds from the reading `mark` to now. Only a change of date adds days: a
// clock set back a little (an NTP correction) counts as no time, not as most
// of a day.
double SecondsSince(const ClockReading& mark);
// SecondsBetween over a change of date.
double SecondsOverDates(const ClockReading& mark, const ClockReading& now);
// The same up to the reading `now`, for a caller that has one already. In
// line, as the check points ask it many times a page.
inline double SecondsBetween(const ClockReading& mark, const ClockReading& now) {
  if (now.day != mark.day || now.month != mark.month || now.year != mark.year) {
    return SecondsOverDates(mark, now);
  }
  return std::max(now.secondsSinceMidnight - mark.secondsSinceMidnight, 0.0);
}

// Real seconds for `seconds` of the host clock: every wait on the host goes
// through here. The same, unless the end-to-end tests run the clock faster.
double RealSeconds(double seconds);

// The BIOS timer's rate: its 1193182 Hz clock divided by 65536.
constexpr double kBiosTicksPerSecond = 1193182.0 / 65536.0;
// BIOS tick count since midnight, kBiosTicksPerSecond ticks a second.
std::int32_t BiosTicks(const ClockReading& reading);

}  // namespace aph
