#pragma once

#include <string_view>

namespace aph {

// -1 when the file can be opened for reading, else 0; never prompts.
int FileExists(std::string_view name);

}  // namespace aph
