#pragma once

#include <functional>

#include "platform/failure.h"

namespace aph::test {

// The failure `step` ends in, or Failure{0} when it ends in none.
Failure FailureOf(const std::function<void()>& step);

}  // namespace aph::test
