#pragma once

#include "platform/clock.h"

namespace aph {

// The keyboard-inactivity and time-limit guards. `activityMark` is the clock
// reading of the last key that counted, `now` the caller's latest reading.
// Returns only when the session goes on.
void Supervise(const ClockReading& activityMark, const ClockReading& now);

// The caller has been idle at the keyboard too long, or held the output that
// long: the time-out text, then goodbye and back to the BBS.
[[noreturn]] void KeyboardTimedOut();
// The caller is gone: tells the sysop and ends the session silently, with the
// drop file written back.
[[noreturn]] void CarrierLostExit();

}  // namespace aph
