#include "platform/clock.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/end_signals.h"
#include "platform/environment.h"

namespace aph {
namespace {

constexpr std::int64_t kNanoseconds = 1'000'000'000;

// A test setting, never a sysop's: the end-to-end tests run the programs with
// the clock's seconds passing this many times faster than the host's, so that
// pauses of seconds take a fraction of that.
double ReadTestClockRate() {
  const std::string text = EnvironmentValue("APHORIUM_TEST_CLOCK_RATE");
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && std::isfinite(value) && value >= 1 ? value : 1.0;
}

double TestClockRate() {
  static const double rate = ReadTestClockRate();
  return rate;
}

// The host's time `now` with its seconds since the program's first reading
// passing at the test rate: the first reading is the host's own.
timespec AtTestRate(const timespec& now) {
  static const timespec first = now;
  const std::int64_t since =
      (now.tv_sec - first.tv_sec) * kNanoseconds + now.tv_nsec - first.tv_nsec;
  const std::int64_t at = first.tv_sec * kNanoseconds + first.tv_nsec +
                          static_cast<std::int64_t>(static_cast<double>(since) * TestClockRate());
  return {static_cast<time_t>(at / kNanoseconds), static_cast<long>(at % kNanoseconds)};
}

// The host's time, on the test rate when there is one. Small, so that the
// readings the check points take many times a page inline it.
timespec HostTime(clockid_t clock) {
  timespec now;
  clock_gettime(clock, &now);
  return TestClockRate() == 1 ? now : AtTestRate(now);
}

class RealClock final : public Clock {
 public:
  ClockReading Now() override { return Reading(HostTime(CLOCK_REALTIME)); }

  // The host's last tick, which costs a fraction of a fine reading.
  ClockReading NowCoarse() override { return Reading(HostTime(CLOCK_REALTIME_COARSE)); }

  // An ending signal cuts the sleep short, so that no pause outlasts it.
  void Sleep(double seconds) override { SleepUnlessEnded(RealSeconds(seconds)); }

 private:
  // The check points read the clock many times a second: the zone's rules
  // are looked up once for each new second.
  ClockReading Reading(const timespec& ts) {
    if (ts.tv_sec != second_) {
      tm local;
      localtime_r(&ts.tv_sec, &local);
      second_ = ts.tv_sec;
      secondStart_ = {
          .year = local.tm_year + 1900,
          .month = local.tm_mon + 1,
          .day = local.tm_mday,
          .secondsSinceMidnight = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec};
    }
    ClockReading r = secondStart_;
    r.secondsSinceMidnight += static_cast<double>(ts.tv_nsec) / 1e9;
    return r;
  }

  time_t second_ = -1;
  ClockReading secondStart_;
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

double RealSeconds(double seconds) { return seconds / TestClockRate(); }

double SecondsSince(const ClockReading& mark) { return SecondsBetween(mark, TheClock().Now()); }

double SecondsOverDates(const ClockReading& mark, const ClockReading& now) {
  const long days = DayNumber(now) - DayNumber(mark);
  const double elapsed =
      static_cast<double>(days) * 86400 + now.secondsSinceMidnight - mark.secondsSinceMidnight;
  return std::max(elapsed, 0.0);
}

std::int32_t BiosTicks(const ClockReading& reading) {
  return static_cast<std::int32_t>(std::floor(reading.secondsSinceMidnight * kBiosTicksPerSecond));
}

}  // namespace aph
