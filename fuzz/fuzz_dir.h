#pragma once

#include <string>
#include <string_view>

namespace aph::fuzz {

// A directory of its own for the whole fuzzing run, made the current one, so
// that targets that read files never touch the repository.
const std::string& FuzzDir();

void WriteWhole(const std::string& path, std::string_view bytes);
std::string ReadWhole(const std::string& path);

// Stops the run with a finding: libFuzzer keeps the input that caused it.
[[noreturn]] void Finding(std::string_view what);

}  // namespace aph::fuzz
