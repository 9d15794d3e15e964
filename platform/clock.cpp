#include "platform/clock.h"

#include <time.h>

#include <cmath>

#include "platform/input_wait.h"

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
    r.secondsSinceMidnight =
        local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9;
    return r;
  }

  // An ending signal cuts the sleep short, so that no pause outlasts it.
  void Sleep(double seconds) override { SleepUnlessEnded(seconds); }
};

RealClock realClock;
Clock* installed = &realClock;

}  // namespace

Clock& TheClock() { return *installed; }

void InstallClock(Clock* clock) { installed = clock ? clock : &realClock; }

double SecondsSince(double mark) {
  const double elapsed = TheClock().Now().secondsSinceMidnight - mark;
  return elapsed < 0 ? elapsed + 86400 : elapsed;
}

std::int32_t BiosTicks(const ClockReading& reading) {
  return static_cast<std::int32_t>(std::floor(reading.secondsSinceMidnight * 1193182.0 / 65536.0));
}

}  // namespace aph
