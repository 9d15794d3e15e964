#pragma once

namespace aph {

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
