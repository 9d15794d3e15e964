#pragma once

namespace aph {

// A failure travels as this exception to its module's trap; `number` is the
// DOS-era failure number that the logs and reports print.
struct Failure {
  int number;
  int line = 0;
};

// Thrown to end the program after files, terminal and line are restored; only
// main (and the test fixture) catch it.
struct ProgramEnd {};

// Host errno to the failure number a DOS program would have met.
int FailureNumberFor(int hostErrno);

[[noreturn]] void ThrowHostFailure(int hostErrno);

}  // namespace aph
