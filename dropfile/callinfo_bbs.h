#pragma once

#include "dropfile/drop_file_format.h"

namespace aph {

// CALLINFO.BBS, Wildcat!'s text drop file of 30 lines and up to 6 more; the
// writer always writes 36.
extern const DropFileFormat kCallInfoBbs;

}  // namespace aph
