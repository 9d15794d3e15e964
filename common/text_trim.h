#pragma once

#include <string>
#include <string_view>

namespace aph {

// BASIC's LTRIM$ and RTRIM$ together: blanks only, tabs and NULs stay.
std::string Trim(std::string_view text);
// BASIC's LTRIM$: leading blanks only.
std::string TrimLeading(std::string_view text);

}  // namespace aph
