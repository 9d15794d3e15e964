#pragma once

namespace aph {

// Draws the local screen, then blocks until the caller's line or the local
// keyboard has something, an ending signal arrived, the console was resized,
// or `maxSeconds` have passed: one poll() on every handle, so a waiting door
// uses no CPU. With no handle to watch (the fakes) the clock's Sleep stands
// in for the wait.
void WaitForInput(double maxSeconds);

// The same for the pauses that only a sysop's key (or an ending signal) may
// cut short; the caller's line is not watched, so what the caller types
// meanwhile cannot wake it.
void WaitForKey(double maxSeconds);

// Pauses up to `seconds` or until the local keyboard has a key, which is used
// up; `eachPass` runs before every look (the door serves its check points
// there). An ending signal cuts the pause short: the program is on its way
// out, and no pause may hold it up.
void PauseForKey(double seconds, void (*eachPass)());

}  // namespace aph
