/*
 * Compares the tail of a path with a form that may hold wildcards.
 */
#include "dropfile/drop_file_format.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "terminal/text_case.h"

namespace aph {

bool PathEndsLike(std::string_view path, std::string_view form) {
  if (form.empty() || path.size() < form.size()) return false;
  return std::equal(form.begin(), form.end(), path.end() - static_cast<std::ptrdiff_t>(form.size()),
                    [](char wanted, char given) {
                      // Only the path's character is folded, so a lower-case letter in the form
                      // would match nothing.
                      return wanted == UpperCase(given) ||
                             (wanted == '?' && given != '\\' && given != '/');
                    });
}

}  // namespace aph
