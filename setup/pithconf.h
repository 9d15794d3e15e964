#pragma once

namespace aph {

// The whole run of pithconf: asks the sysop on the console, then writes
// PITHOS.CNF and SAGEPICK.CNF anew.
void PithconfMain();

}  // namespace aph
