#pragma once

#include <string>
#include <string_view>

namespace aph {

// BASIC's UCASE$: ASCII letters only, so code page 437 letters stay as typed.
std::string UpperCase(std::string_view text);

}  // namespace aph
