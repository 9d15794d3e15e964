#pragma once

#include <span>
#include <string>
#include <string_view>

namespace aph {

// CommandTail of a run with these arguments.
std::string GraphicsFlagOf(std::span<char* const> arguments);

// "ON" when the tail holds a "1" and no "0", else "OFF".
std::string AnsiModeFor(std::string_view commandTail);

// The whole run of sagepick; CommandTail (run_state.h) is set before it.
void SagepickMain();

}  // namespace aph
