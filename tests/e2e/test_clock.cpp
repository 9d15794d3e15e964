/*
 * Puts the clock rate of the whole test run into the environment and reckons how far a program on
 * that clock can have got.
 */
#include "tests/e2e/test_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace aph::test {
namespace {

// Set before the first test, so that every program a test starts inherits it.
class TestClock : public ::testing::Environment {
 public:
  // The last argument, 1, overwrites a rate already in the environment.
  void SetUp() override { setenv(kTestClockSetting, std::to_string(kTestClockRate).c_str(), 1); }
};

[[maybe_unused]] const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new TestClock);

}  // namespace

double HostSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Started at 100, with the host now at 103, a program reads at most 100 + 10 * 3 = 130.
double LatestProgramSeconds(double start) {
  return start + kTestClockRate * (HostSeconds() - start);
}

int LocalMinute(double seconds) {
  const auto whole = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&whole, &local);
  return local.tm_hour * 60 + local.tm_min;
}

}  // namespace aph::test
