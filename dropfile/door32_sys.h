#pragma once

#include "dropfile/drop_file_format.h"

namespace aph {

// DOOR32.SYS, the 11-line text drop file of the hosts that hand the door a
// telnet socket or a serial handle. The reader fills Session() from the file
// DropFilePath names; the writer leaves the file alone, as hosts do not read
// it back.
extern const DropFileFormat kDoor32Sys;

}  // namespace aph
