#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/failure.h"

namespace aph {

// The number a drop-file line starts with: blanks skipped, an optional sign,
// digits and an optional decimal fraction, up to the first character that
// cannot continue it; rounded to the nearest whole number, halves to the even
// neighbour. 0 when the text holds no number. A value too large for any field
// stays too large instead of wrapping, so that storing it is still failure 6.
std::int64_t TextToNumber(std::string_view text);

// `value` as a field of its width; failure 6 (Overflow) when it does not fit.
template <std::signed_integral Field>
Field FitField(std::int64_t value) {
  if (value < std::numeric_limits<Field>::min() || value > std::numeric_limits<Field>::max()) {
    throw Failure{6};
  }
  return static_cast<Field>(value);
}

// TextToNumber of `text` into `field`; failure 6 when it does not fit.
template <std::signed_integral Field>
void StoreNumber(Field& field, std::string_view text) {
  field = FitField<Field>(TextToNumber(text));
}

}  // namespace aph
