#pragma once

#include <span>
#include <string>
#include <string_view>

namespace aph {

// Appends one quote record (the three text lines, an empty one stored as " ",
// then "+") to the file in one locked write, so records from several nodes
// never interleave and a merge that takes the file away loses none. A write
// that fails leaves the file as it was. Anything but three lines, or a line
// that would read back as a line end or a separator, is failure 5: the file
// takes only whole records.
void AppendRecord(std::string_view dosName, std::span<const std::string> lines);

}  // namespace aph
