#pragma once

#include <string>

namespace aph {

// The procedure now running, as the error report names it. Each procedure
// sets it first and nobody restores it, so a failure after a return is
// reported in the procedure that ran last.
extern std::string CurrentSub;

// The caller's graphics flag as the batch file passed it: the argument text
// without leading blanks, letters upper-cased.
extern std::string CommandTail;

}  // namespace aph
