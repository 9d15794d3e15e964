#pragma once

#include "dropfile/drop_file_format.h"

namespace aph {

// DORINFOx.DEF, the 12-line text drop file whose name gives the node (x).
extern const DropFileFormat kDorInfoDef;

}  // namespace aph
