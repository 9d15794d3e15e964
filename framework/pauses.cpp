#include "framework/pauses.h"

#include <cmath>

#include "framework/check_point.h"
#include "platform/clock.h"
#include "platform/end_signals.h"
#include "platform/input_wait.h"
#include "platform/sysop_terminal.h"

namespace aph {
namespace {

constexpr int kCountedTicksPerSecond = 18;
// A sleep lands just past the tick it waits for, never just before it.
constexpr double kPastTick = 1e-6;

double SecondsToNextTick(const ClockReading& now) {
  const double next =
      (std::floor(now.secondsSinceMidnight * kBiosTicksPerSecond) + 1) / kBiosTicksPerSecond;
  return next - now.secondsSinceMidnight + kPastTick;
}

int LowTickByte(const ClockReading& reading) { return BiosTicks(reading) & 0xFF; }

}  // namespace

void DelaySeconds(int seconds) {
  if (seconds <= 0) return;
  FlushWaitSources();
  RenderLocalScreen();
  Clock& clock = TheClock();
  for (int tick = 0; tick < seconds * kCountedTicksPerSecond; ++tick) {
    // The end a signal asks for is served at the next check point.
    if (EndSignalled()) return;
    const int start = LowTickByte(clock.Now());
    for (ClockReading now = clock.Now(); LowTickByte(now) == start; now = clock.Now()) {
      clock.Sleep(SecondsToNextTick(now));
    }
  }
}

void PauseOrKey(double seconds) { PauseForKey(seconds, CheckPoint); }

}  // namespace aph
