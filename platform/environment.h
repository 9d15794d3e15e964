#pragma once

#include <optional>
#include <string>

namespace aph {

// A variable of the program's environment, none when it is unset.
std::optional<std::string> EnvironmentSetting(const std::string& name);
// Its value, empty when it is unset: for callers to whom the two are the same.
std::string EnvironmentValue(const std::string& name);

// The locale (LC_ALL, else LC_CTYPE, else LANG) names UTF-8, so the terminal
// reads and sends UTF-8. Read once.
bool LocaleIsUtf8();

}  // namespace aph
