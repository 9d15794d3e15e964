#include "platform/environment.h"

#include <cstdlib>

namespace aph {

std::optional<std::string> EnvironmentSetting(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return value;
}

std::string EnvironmentValue(const std::string& name) {
  return EnvironmentSetting(name).value_or("");
}

}  // namespace aph
