/*
 * Answers whether a name opens for reading.
 */
#include "framework/file_exists.h"

#include <algorithm>

#include "platform/dos_file.h"

namespace aph {
namespace {

constexpr size_t kLongestName = 79;

}  // namespace

int FileExists(std::string_view name) {
  // Without a NUL, find gives npos, which never wins the min.
  const std::string_view copied =
      name.substr(0, std::min({name.size(), kLongestName, name.find('\0')}));
  return CanOpenForReading(copied) ? -1 : 0;
}

}  // namespace aph
