#pragma once

#include <optional>
#include <span>

namespace aph {

// `pithos --check CONFIG-FILE`: reads the configuration and the drop file as
// a session would and prints, on standard output, what each gave and why. No
// console or line is opened and no file written. The exit status when the
// command line is a check: 0 when a session could start, 1 when it would
// fail; nothing for any other command line.
std::optional<int> AnswerCheck(std::span<char* const> arguments);

}  // namespace aph
