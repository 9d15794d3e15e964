#pragma once

#include <string>

namespace aph::test {

// Waits until some process waits for the flock of the file at `path` (Linux
// lists waiters in /proc/locks); false when none does within ten seconds.
bool AwaitLockWaiter(const std::string& path);

}  // namespace aph::test
