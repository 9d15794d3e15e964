#pragma once

namespace aph {

// What must be put back however the program ends: a terminal's modes, a
// serial line's settings, a socket in the run directory. Each restore has a
// normal form, run at exit, latest first, and a form made of
// async-signal-safe calls only (or none), run when a signal ends the program
// on the spot (SIGQUIT, an abort, a crash; SIGHUP, SIGTERM and SIGINT too
// where nothing else handles them), after which the signal takes its default
// action. Either form may run more than once and must then do nothing.
// Adding a restore again changes nothing, so an opening can add its own.
void AddExitRestore(void (*restore)(), void (*restoreFromSignal)());

// Runs the normal forms now, latest first, as exit will again: what a
// program says last reaches the console it was started on.
void RunExitRestores();

}  // namespace aph
