/*
 * Assigns fresh values into both singletons, so references to them stay valid.
 */
#include "framework/framework_state.h"

#include "framework/caller_line.h"

namespace aph {

void ResetFramework() {
  Framework() = FrameworkState{};
  TheCallerLine() = CallerLine{};
}

}  // namespace aph
