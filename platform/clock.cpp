#include "platform/clock.h"

#include <time.h>

#include <algorithm>
#include <cmath>

#include "platform/end_signals.h"

namespace aph {
namespace {

class RealClock final : public Clock {
 public:
  ClockReading Now() override {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    localtime_r(&ts.tv_sec, &local);
    ClockReading r;
    r.year = local.tm_year + 1900;
    r.month = local.tm_mon + 1;
    r.day = local.tm_mday;
    r.secondsSinceMidnight = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                             static_cast<double>(ts.tv_nsec) / 1e9;
    return r;
  }

  // An ending signal cuts the sleep short, so that no pause outlasts it.
  void Sleep(double seconds) override { SleepUnlessEnded(seconds); }
};

RealClock realClock;
Clock* installed = &realClock;

// Days since 1 March of year 0 in the Gregorian calendar, so that a month's
// or a year's end is just the next day.
long DayNumber(const ClockReading& reading) {
  const long year = reading.month <= 2 ? reading.year - 1 : reading.year;
  const long month = reading.month <= 2 ? reading.month + 9 : reading.month - 3;
  return 365 * year + year / 4 - year / 100 + year / 400 + (153 * month + 2) / 5 + reading.day - 1;
}

}  // namespace

Clock& TheClock() { return *installed; }

void InstallClock(Clock* clock) { installed = clock ? clock : &realClock; }

double SecondsSince(const ClockReading& mark) {
  const ClockReading now = TheClock().Now();
  const double elapsed = static_cast<double>(DayNumber(now) - DayNumber(mark)) * 86400 +
                         now.secondsSinceMidnight - mark.secondsSinceMidnight;
  return std::max(elapsed, 0.0);
}

std::int32_t BiosTicks(const ClockReading& reading) {
  return static_cast<std::int32_t>(std::floor(reading.secondsSinceMidnight * kBiosTicksPerSecond));
}

}  // namespace aph
