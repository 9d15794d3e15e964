#pragma once

#include <string>
#include <string_view>

namespace aph {

// Turns a DOS path into a host path: "\" becomes "/", a drive letter maps to
// $APHORIUM_DRIVE_x (the host root when unset), "NAME." has an empty
// extension, and each component is looked up on disk without regard to case
// (an exact match first). A component that does not exist keeps its text,
// upper-cased when `forCreate` and it is the last one, as DOS stores names.
std::string HostPath(std::string_view dosPath, bool forCreate = false);

}  // namespace aph
