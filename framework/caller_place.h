#pragma once

#include <string>
#include <vector>

#include "framework/caller_line.h"

namespace aph {

// Where the caller is and how the line speaks, as the sysop's settings say
// (APHORIUM_CALLER, APHORIUM_PROTOCOL, APHORIUM_CHARSET), and the node
// (APHORIUM_NODE); they win over the drop file, whose telnet holds only on a
// socket. Runs once the drop file is read; opens nothing. A setting that
// names nothing known is failure 5, naming the setting and its value. The
// form the caller's line takes.
CallerLineForm PlaceCaller();

// Every line the caller may be on, however far start-up has come: each COM
// port's device, the line the sysop's setting names, and the one the drop
// file named.
std::vector<std::string> PossibleCallerLines();

// The devices the sysop's console must not be: every line the caller may be
// on. None when the sysop said the caller is at the keyboard.
std::vector<std::string> CallerLines();

}  // namespace aph
