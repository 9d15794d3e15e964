#include "framework/framework_state.h"

#include "framework/caller_line.h"

namespace aph {

FrameworkState& Framework() {
  static FrameworkState state;
  return state;
}

void ResetFramework() {
  Framework() = FrameworkState{};
  TheCallerLine() = CallerLine{};
}

}  // namespace aph
