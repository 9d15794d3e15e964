#pragma once

#include <span>
#include <string>

namespace aph {

// The command tail as DOS handed it to a program: the arguments joined by
// blanks.
std::string CommandTailOf(std::span<char* const> arguments);

}  // namespace aph
