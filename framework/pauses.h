#pragma once

namespace aph {

// Waits `seconds` counted as 18 BIOS ticks each, sleeping between ticks.
// Nothing else is served meanwhile.
void DelaySeconds(int seconds);

// Waits up to `seconds` or until a key is pressed on the local keyboard,
// serving check points meanwhile. The key that ends the wait is used up.
void PauseOrKey(double seconds);

}  // namespace aph
