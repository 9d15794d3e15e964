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

bool LocaleIsUtf8() {
  static const bool utf8 = [] {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const std::string value = EnvironmentValue(name);
      if (!value.empty())
        return value.find("UTF-8") != value.npos || value.find("utf8") != value.npos ||
               value.find("UTF8") != value.npos || value.find("utf-8") != value.npos;
    }
    return false;
  }();
  return utf8;
}

}  // namespace aph
