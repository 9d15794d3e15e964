#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos_file.h"

namespace aph {

// Appends one quote record (the three text lines, an empty one stored as " ",
// then "+") to the file in one locked write, so records from several nodes
// never interleave and a merge that takes the file away loses none. A write
// that fails leaves the file as it was. Anything but three lines, or a line
// that would read back as a line end or a separator, is failure 5: the file
// takes only whole records.
void AppendRecord(std::string_view dosName, std::span<const std::string> lines);

// Runs `append`, which writes to the end of `file`. When it fails, the file is
// cut back to the length it had before, so no part of a record stays; the
// failure goes on.
void AppendAllOrNothing(DosFile& file, const std::function<void()>& append);

}  // namespace aph
