/*
 * Cuts blanks off a text by finding its first and last other character and copying what lies
 * between.
 */
#include "common/text_trim.h"

namespace aph {

std::string TrimLeading(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  // All blanks or empty: substr from npos would throw.
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

}  // namespace aph
