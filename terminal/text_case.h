#pragma once

#include <string>
#include <string_view>

namespace aph {

// One ASCII letter in upper case; any other byte as it is.
char UpperCase(char c);
// BASIC's UCASE$: ASCII letters only, so code page 437 letters stay as typed.
std::string UpperCase(std::string_view text);
// BASIC's LCASE$, likewise A to Z only.
std::string LowerCase(std::string_view text);

}  // namespace aph
