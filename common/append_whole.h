#pragma once

#include <functional>
#include <string_view>

#include "platform/dos_file.h"

namespace aph {

// Appends `bytes` to the file (created when missing) in one write. A write
// that fails, for example on a full disk, is taken back, so the file never
// ends in a torn line; the failure is thrown.
void AppendWhole(std::string_view dosName, std::string_view bytes);

// Runs `append`, which writes to the end of the open `file`; when it fails,
// the file is cut back to the length it had before and the failure goes on.
void AppendWhole(DosFile& file, const std::function<void()>& append);

}  // namespace aph
