#pragma once

#include <functional>

#include "platform/clock.h"

namespace aph {

// What a wait watches besides the local keyboard and the end signals, added
// by what it is for (the caller's line, the console's resizes, a watcher):
// the wait itself knows none of them.
struct WaitSource {
  enum class Kind {
    CallerInput,  // watched by WaitForInput only
    Sysop,        // watched by every wait
    WakeUp,       // watched by every wait, but no reason to poll: without
                  // another handle the clock's sleep stands in
  };
  Kind kind = Kind::Sysop;
  // The handle to watch now; -1 while there is none.
  std::function<int()> handle;
  // Whether to wake for room to write too, while something waits for it.
  std::function<bool()> wantsRoom = {};
  // Runs first in every wait, before anything is shown or looked at: what
  // was gathered for the far end goes out before the door sits still.
  std::function<void()> flush = {};
  // Asked before the wait blocks: true when there is something already, so
  // the wait returns at once (input already buffered, a hang-up found by a
  // read or a write and not yet served).
  std::function<bool()> ready = {};
  // Runs when poll() woke for the handle, before the wait returns.
  std::function<void()> serve = {};
  // Runs whenever a wait shows the local screen, before it looks for input.
  std::function<void()> shown = {};
};

// Sources are served and shown in the order they were added. The number
// returned removes the source again.
int AddWaitSource(WaitSource source);
void RemoveWaitSource(int id);

// Sends what the sources gathered: every wait does so first, and so must
// any other pause.
void FlushWaitSources();

// Shows the local screen, then blocks until the caller's line or the local
// keyboard has something, an ending signal arrived, another source woke it,
// or `maxSeconds` have passed: one poll() on every handle, so a waiting door
// uses no CPU. With no handle to watch (the fakes) the clock's Sleep stands
// in for the wait.
void WaitForInput(double maxSeconds);

// The same for the pauses that only a sysop's key (or an ending signal) may
// cut short; the caller's line is not watched, so what the caller types
// meanwhile cannot wake it.
void WaitForKey(double maxSeconds);

// For the check points, which come often while the door works between waits
// (a screen sent whole, a long listing): once a tenth of a second has passed
// since the last poll, polls what WaitForKey watches without waiting and
// serves the sources that are ready, so that a sysop watching from elsewhere
// sees the screen move and is heard meanwhile. `now` is the check point's
// reading of the clock.
void ServeBetweenWaits(const ClockReading& now);

// Pauses up to `seconds` or until the local keyboard has a key, which is used
// up; `eachPass` runs before every look (the door serves its check points
// there). An ending signal cuts the pause short: the program is on its way
// out, and no pause may hold it up.
void PauseForKey(double seconds, void (*eachPass)());

}  // namespace aph
