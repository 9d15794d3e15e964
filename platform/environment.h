#pragma once

#include <optional>
#include <string>

namespace aph {

// A variable of the program's environment, none when it is unset.
std::optional<std::string> EnvironmentSetting(const std::string& name);
// Its value, empty when it is unset: for callers to whom the two are the same.
std::string EnvironmentValue(const std::string& name);

}  // namespace aph
