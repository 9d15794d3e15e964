#pragma once

#include <functional>
#include <utility>

#include "platform/clock.h"

namespace aph::test {

// A clock that moves only when the test, or a wait, moves it. Installed for
// the lifetime of the object.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(ClockReading start = {1996, 3, 5, 21 * 3600 + 7 * 60 + 9});
  ~FakeClock() override;

  ClockReading Now() override;
  void Sleep(double seconds) override { Advance(seconds); }

  void Set(ClockReading at) { now_ = at; }
  // Runs `step` once, as the program next reads the clock: what happens
  // between two steps of a run that read it in between.
  void AtNextReading(std::function<void()> step) { atNextReading_ = std::move(step); }
  // Moves time on, across midnight into the next day when it gets there.
  void Advance(double seconds);
  // Sets the clock back, as a time server's correction does; before midnight
  // it is the day before.
  void StepBack(double seconds);

 private:
  ClockReading now_;
  std::function<void()> atNextReading_;
};

}  // namespace aph::test
