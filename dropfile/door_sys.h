#pragma once

#include "dropfile/drop_file_format.h"

namespace aph {

// DOOR.SYS, the 52-line text drop file many BBS programs write. The reader
// fills Session() from the file DropFilePath names; the writer creates that
// file anew from Session(), with the time left and the sysop's toggles as
// they stand at session end.
extern const DropFileFormat kDoorSys;

}  // namespace aph
