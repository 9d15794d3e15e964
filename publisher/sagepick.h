#pragma once

#include <span>
#include <string>
#include <string_view>

namespace aph {

// The procedure now running, as the error report names it. Each procedure
// sets it first and nobody restores it, so a failure after a return is
// reported in the procedure that ran last.
extern std::string CurrentSub;

// The caller's graphics flag as the batch file passed it: the argument text
// without leading blanks, letters upper-cased.
extern std::string CommandTail;

// CommandTail of a run with these arguments.
std::string GraphicsFlagOf(std::span<char* const> arguments);

// "ON" when the tail holds a "1" and no "0", else "OFF".
std::string AnsiModeFor(std::string_view commandTail);

// The whole run of sagepick; CommandTail is set before it.
void SagepickMain();

}  // namespace aph
