#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace aph {

// When `--help` or `--version` is the program's whole command line, prints the
// answer on standard output and gives the exit status to end with instead of
// running: 0, or 1 when the text could not be written. Nothing otherwise, and
// the program runs as usual, so every other tail (a configuration path, a
// graphics flag) reaches it as before.
std::optional<int> AnswerProgramInfo(std::string_view program, std::span<char* const> arguments);

}  // namespace aph
