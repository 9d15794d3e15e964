/*
 * Holds the time as a plain reading that moves only when told to, and carries seconds across
 * midnight into the day. It is the installed clock from construction to destruction.
 */
#include "tests/support/fake_clock.h"

namespace aph::test {

FakeClock::FakeClock(ClockReading start) : now_(start) { InstallClock(this); }

FakeClock::~FakeClock() { InstallClock(nullptr); }

ClockReading FakeClock::Now() {
  // The hook is emptied before it runs, so the step may read the clock or set a new hook without
  // running itself again. Changes it makes to the time show in this same reading.
  if (atNextReading_) std::exchange(atNextReading_, nullptr)();
  return now_;
}

void FakeClock::Advance(double seconds) {
  now_.secondsSinceMidnight += seconds;
  // From 23:59:50, 20 seconds on gives 86410, which becomes 10 seconds into the next day.
  while (now_.secondsSinceMidnight >= 86400) {
    now_.secondsSinceMidnight -= 86400;
    ++now_.day;  // tests stay clear of month ends
  }
}

void FakeClock::StepBack(double seconds) {
  now_.secondsSinceMidnight -= seconds;
  while (now_.secondsSinceMidnight < 0) {
    now_.secondsSinceMidnight += 86400;
    --now_.day;
  }
}

}  // namespace aph::test
