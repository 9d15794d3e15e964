#pragma once

#include <optional>
#include <string>

#include "terminal/charset.h"

namespace aph {

// A variable of the program's environment, none when it is unset.
std::optional<std::string> EnvironmentSetting(const std::string& name);
// Its value, empty when it is unset: for callers to whom the two are the same.
std::string EnvironmentValue(const std::string& name);

// The character set of the terminal the program runs at, as the locale
// (LC_ALL, else LC_CTYPE, else LANG) names it: UTF-8; code page 437 for the
// codeset IBM437, CP437 or 437 (LANG=en_US.CP437); else 7-bit ASCII, which
// every terminal shows.
Charset LocaleCharset();

}  // namespace aph
