#include "framework/framework_state.h"

namespace aph {

FrameworkState& Framework() {
  static FrameworkState state;
  return state;
}

void ResetFramework() { Framework() = FrameworkState{}; }

}  // namespace aph
