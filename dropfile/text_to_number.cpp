#include "dropfile/text_to_number.h"

namespace aph {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Far beyond any field, and still clear of overflow when a digit is added.
constexpr std::int64_t kStuck = std::numeric_limits<std::int64_t>::max() / 10 - 9;

}  // namespace

std::int64_t TextToNumber(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
    negative = text[at] == '-';
    ++at;
  }
  std::int64_t whole = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    if (whole < kStuck) whole = whole * 10 + (text[at] - '0');
  }
  // Rounding needs only the first fraction digit and whether anything
  // non-zero follows it, so the fraction is never held as a binary value.
  int firstFraction = 0;
  bool restNonZero = false;
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (at < text.size() && IsDigit(text[at])) firstFraction = text[at++] - '0';
    for (; at < text.size() && IsDigit(text[at]); ++at) restNonZero |= text[at] != '0';
  }
  const bool aboveHalf = firstFraction > 5 || (firstFraction == 5 && restNonZero);
  const bool exactlyHalf = firstFraction == 5 && !restNonZero;
  if (aboveHalf || (exactlyHalf && whole % 2 == 1)) ++whole;
  return negative ? -whole : whole;
}

}  // namespace aph
