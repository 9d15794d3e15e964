/*
 * Reads environment variables and works out the terminal's character set from the locale ones.
 */
#include "platform/environment.h"

#include <cstdlib>

#include "terminal/text_case.h"

namespace aph {

std::optional<std::string> EnvironmentSetting(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return value;
}

std::string EnvironmentValue(const std::string& name) {
  return EnvironmentSetting(name).value_or("");
}

Charset LocaleCharset() {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    locale = EnvironmentValue(name);
    // A variable set to nothing is passed over like an unset one.
    if (!locale.empty()) break;
  }
  // language_territory.codeset@modifier; a name without a dot is a codeset.
  const std::string codeset = locale.substr(locale.find('.') + 1);
  // "en_US.UTF-8@euro" has become "UTF-8@euro" by here and ends as "utf8"; without a dot, npos + 1
  // wraps to 0 and keeps the whole name.
  std::string spelled;
  for (char c : codeset.substr(0, codeset.find('@'))) {
    if (c != '-' && c != '_') spelled += c;
  }
  spelled = LowerCase(spelled);
  if (spelled == "utf8") return Charset::Utf8;
  if (spelled == "ibm437" || spelled == "cp437" || spelled == "437") return Charset::Cp437;
  return Charset::Ascii;
}

}  // namespace aph
