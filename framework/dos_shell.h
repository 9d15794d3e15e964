#pragma once

#include <functional>

namespace aph {

// F5: the sysop leaves for a shell on the local terminal while the caller is
// told to wait, and comes back to the input that was waiting. Without a
// sysop's terminal it does nothing.
void DosShell();

// Where the door shows the sysop's screen besides the console (a watcher
// elsewhere): while `elsewhere` says so, F5 only beeps, since the shell would
// take a terminal the sysop can neither see nor leave. Empty: never.
void SysopScreenElsewhere(std::function<bool()> elsewhere);

}  // namespace aph
