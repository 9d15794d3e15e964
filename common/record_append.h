#pragma once

#include <span>
#include <string>
#include <string_view>

namespace aph {

// Appends one quote record (the text lines, an empty one stored as " ",
// then "+") to the file in one locked write, so records from several nodes
// never interleave and a merge that takes the file away loses none. A write
// that fails leaves the file as it was.
void AppendRecord(std::string_view dosName, std::span<const std::string> lines);

}  // namespace aph
