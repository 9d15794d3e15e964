#pragma once

#include <string_view>

namespace aph {

// Appends `bytes` to the file (created when missing) in one write. A write
// that fails, for example on a full disk, is taken back, so the file never
// ends in a torn line; the failure is thrown.
void AppendWhole(std::string_view dosName, std::string_view bytes);

}  // namespace aph
