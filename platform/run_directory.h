#pragma once

#include <string>
#include <vector>

namespace aph {

// Where the running programs of one user meet: $APHORIUM_RUN_DIR, else
// $XDG_RUNTIME_DIR/aphorium, else /tmp/aphorium-<uid>.
std::string RunDirectory();

// Makes `dir` (mode 0700) when it is missing. Empty when the programs may
// meet there; otherwise why not: a directory someone else owns or others may
// enter would let them in.
std::string PrepareRunDirectory(const std::string& dir);

// Why the programs may not meet in `dir` as it is, as PrepareRunDirectory
// says it; empty when they may or nothing is there. Makes nothing: a watcher
// only looks.
std::string RunDirectoryRefusal(const std::string& dir);

// The names of the entries in `dir`, in no order; none when it cannot be read.
std::vector<std::string> EntriesOf(const std::string& dir);

}  // namespace aph
