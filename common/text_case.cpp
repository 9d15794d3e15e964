/*
 * Changes the case of ASCII letters in a copy, byte by byte and whatever the locale; other bytes
 * pass unchanged.
 */
#include "common/text_case.h"

namespace aph {

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // 'Q' is 81: 81 - 65 + 97 gives 113, 'q'.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace aph
