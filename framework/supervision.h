#pragma once

namespace aph {

// The keyboard-inactivity and time-limit guards. `activityMark` is the clock
// (seconds since midnight) of the last key that counted. Returns only when
// the session goes on.
void Supervise(double activityMark);

// Seconds of keyboard inactivity since `activityMark`, across midnight.
double IdleSeconds(double activityMark);

// The caller is gone: tells the sysop and ends the session silently, with the
// drop file written back.
[[noreturn]] void CarrierLostExit();

}  // namespace aph
