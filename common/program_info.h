#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace aph {

// The answer to `--help` or `--version` when that is the program's whole
// command line; nothing otherwise, so every other tail (a configuration path,
// a graphics flag) reaches the program as before.
std::optional<std::string> ProgramInfoFor(std::string_view program,
                                          std::span<char* const> arguments);

// Prints that answer on standard output and gives the exit status to end with
// instead of running: 0, or 1 when the text could not be written. Nothing when
// there is no answer and the program runs as usual.
std::optional<int> AnswerProgramInfo(std::string_view program, std::span<char* const> arguments);

}  // namespace aph
