#pragma once

namespace aph {

// Draws the local screen, then blocks until the caller's line or the local
// keyboard has something, an ending signal arrived, the console was resized,
// or `maxSeconds` have passed: one poll() on every handle, so a waiting door
// uses no CPU. With no handle to watch (the fakes) the clock's Sleep stands
// in for the wait.
void WaitForInput(double maxSeconds);

// The same for the pauses that only a sysop's key (or an ending signal) may
// cut short; the caller's line is not watched, so what the caller types
// meanwhile cannot wake it.
void WaitForKey(double maxSeconds);

// Sleeps for `seconds` of real time, or less when an ending signal arrives.
void SleepUnlessEnded(double seconds);

// SIGHUP, SIGTERM and SIGINT end a session as a lost carrier does: the
// handlers only note the signal and wake the wait. SIGINT can only come from
// outside: the console is raw, so a ^C typed there reaches the door as a key.
// SIGPIPE is ignored, so a caller who went away shows as a lost carrier, not
// a dead program.
void InstallEndSignals();
bool EndSignalled();
// Readable once an end signal arrived; -1 before InstallEndSignals.
int EndSignalHandle();
// A write to a line whose far end is gone then fails with EPIPE instead of
// killing the program. OpenComm asks for it too.
void IgnoreBrokenPipes();

}  // namespace aph
