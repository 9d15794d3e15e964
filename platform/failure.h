#pragma once

#include <string>
#include <string_view>

namespace aph {

// A failure travels as this exception to its module's trap; `number` is the
// DOS-era failure number that the logs and reports print. `detail` names
// what failed (a path, a drop-file line and its value) so that a sysop can
// mend it; empty when there is nothing more to say.
struct Failure {
  int number;
  int line = 0;
  std::string detail{};
};

// Thrown to end the program after files, terminal and line are restored; only
// main (and the test fixture) catch it.
struct ProgramEnd {};

// Host errno to the failure number a DOS program would have met.
int FailureNumberFor(int hostErrno);

[[noreturn]] void ThrowHostFailure(int hostErrno, std::string_view detail = {});

}  // namespace aph
