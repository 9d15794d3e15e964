#pragma once

namespace aph {

// F5: the sysop leaves for a shell on the local terminal while the caller is
// told to wait, and comes back to the input that was waiting. Without a
// sysop's terminal it does nothing.
void DosShell();

}  // namespace aph
