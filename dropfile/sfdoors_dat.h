#pragma once

#include "dropfile/drop_file_format.h"

namespace aph {

// SFDOORS.DAT, Spitfire's 32-line text drop file.
extern const DropFileFormat kSfDoorsDat;

}  // namespace aph
