#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/dos_file.h"

namespace aph {

constexpr size_t kCopyBlock = size_t{1} << 20;

// Takes the copy a block at a time, in order.
using CopiedBytes = std::function<void(std::string_view bytes)>;
// Told how many lines a block completed, once they are written.
using LinesWritten = std::function<void(std::int64_t lines)>;

// Gives every line of `from` to `write` unchanged, each ended by CR LF whatever
// ending it had: CR LF, a lone CR, a lone LF, or none at the end of the file.
// Works a block at a time, so a large file costs a few big writes, and a
// block of CR LF lines goes out from where it was read.
void CopyLines(DosFile& from, const CopiedBytes& write, const LinesWritten& linesWritten,
               size_t blockSize = kCopyBlock);

}  // namespace aph
