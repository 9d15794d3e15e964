#pragma once

#include "dropfile/drop_file_format.h"

namespace aph {

// USERINFO.DAT, Wildcat!'s 18-line file beside a DOOR.SYS. The reader reads
// that DOOR.SYS first, then lets this file's values replace its own; the
// writer rewrites only the DOOR.SYS.
extern const DropFileFormat kUserInfoDat;

}  // namespace aph
