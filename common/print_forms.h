#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace aph {

// A number as BASIC's STR$ gives it: a blank for the sign of a number that
// is not negative ("5" gives " 5", "-5" gives "-5").
std::string NumberText(std::int64_t n);

// A number as BASIC's PRINT gives it: NumberText followed by one blank.
std::string PrintedNumber(std::int64_t n);

// A number in a PRINT USING field of "#" digit places, optionally with a ","
// that asks for thousands separators ("###", "##,###"). The value is rounded
// half away from zero and right-aligned; a value that does not fit is printed
// whole after a "%", as BASIC does.
std::string UsingForm(std::string_view field, double value);

}  // namespace aph
