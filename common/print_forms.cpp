/*
 * Turns numbers into text, adding the sign, separators and padding to plain decimal digits.
 */
#include "common/print_forms.h"

#include <cmath>
#include <cstdio>

namespace aph {

std::string NumberText(std::int64_t n) {
  return n < 0 ? std::to_string(n) : " " + std::to_string(n);
}

std::string PrintedNumber(std::int64_t n) { return NumberText(n) + " "; }

std::string UsingForm(std::string_view field, double value) {
  const bool commas = field.find(',') != std::string_view::npos;
  const size_t width = field.size();
  const double rounded = std::round(value);
  // Printed as a double: a value beyond any integer type still has its digits.
  char whole[400];
  std::snprintf(whole, sizeof whole, "%.0f", std::fabs(rounded));
  std::string digits = whole;
  if (commas) {
    // Works from the right so that earlier positions stay valid: 1234567 gets a comma at 4, then
    // at 1, giving 1,234,567.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
      digits.insert(static_cast<size_t>(at), ",");
    }
  }
  // Tests the rounded value, so -0.4 prints as 0 without a sign.
  if (rounded < 0) digits.insert(0, "-");
  if (digits.size() > width) return "%" + digits;
  return std::string(width - digits.size(), ' ') + digits;
}

}  // namespace aph
