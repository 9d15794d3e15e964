/*
 * Runs a step and returns the Failure it throws; other exceptions pass through to the caller.
 */
#include "tests/support/failure_of.h"

namespace aph::test {

Failure FailureOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const Failure& failure) {
    return failure;
  }
  return Failure{0};
}

}  // namespace aph::test
