#include "platform/input_wait.h"

#include <poll.h>

#include <climits>
#include <cmath>
#include <initializer_list>

#include "platform/clock.h"
#include "platform/end_signals.h"
#include "platform/local_console.h"
#include "platform/node_watch.h"
#include "platform/serial_kit.h"
#include "terminal/local_keyboard.h"

namespace aph {
namespace {

constexpr int kMostHandles = 4;

// One poll() over the handles that exist and the node's watch socket, for at
// most `maxSeconds`, woken early for a lone ESC the keyboard holds back in
// case a key sequence follows it. The watcher is served as soon as it wakes
// the poll, so its keys are in the buffer when the wait returns.
void PollHandles(std::initializer_list<int> handles, double maxSeconds) {
  const double held = TheKeyboard().SecondsToHeldKey();
  if (held >= 0 && held < maxSeconds) maxSeconds = held;
  pollfd watched[kMostHandles + 2];
  nfds_t count = 0;
  for (int fd : handles) {
    if (fd >= 0 && count < kMostHandles) watched[count++] = {fd, POLLIN, 0};
  }
  if (NodeWatchListenHandle() >= 0) watched[count++] = {NodeWatchListenHandle(), POLLIN, 0};
  if (NodeWatchWatcherHandle() >= 0) {
    const short events = NodeWatchWantsRoom() ? POLLIN | POLLOUT : POLLIN;
    watched[count++] = {NodeWatchWatcherHandle(), events, 0};
  }
  const double ms = std::ceil(maxSeconds * 1000.0);
  const int timeout = ms <= 0 ? 0 : ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
  // An interrupted poll returns too: whatever the signal was, the caller looks again.
  poll(watched, count, timeout);
  ServeNodeWatch();
}

// Draws the screen where the sysop may be looking: the console, a watcher.
void ShowLocalScreen() {
  RenderLocalScreen();
  ServeNodeWatch();
}

}  // namespace

void WaitForInput(double maxSeconds) {
  ShowLocalScreen();
  SerialKit& line = TheSerialKit();
  LocalKeyboard& keyboard = TheKeyboard();
  // A hang-up found while looking for input wakes the wait as it would have
  // woken the poll; the line's handle is gone from the poll from now on.
  const bool lineUp = line.WaitHandle() >= 0;
  if (EndSignalled() || line.CommWaiting() > 0 || !keyboard.Buffer().empty()) return;
  if (lineUp && line.WaitHandle() < 0) return;
  if (line.WaitHandle() < 0 && keyboard.WaitHandle() < 0 && NodeWatchListenHandle() < 0) {
    // A local session without a console, or the fakes: the clock's sleep
    // stands in (the real one wakes for an ending signal).
    TheClock().Sleep(maxSeconds);
    return;
  }
  PollHandles(
      {line.WaitHandle(), keyboard.WaitHandle(), EndSignalHandle(), LocalConsoleResizeHandle()},
      maxSeconds);
}

void PauseForKey(double seconds, void (*eachPass)()) {
  LocalKeyboard& keyboard = TheKeyboard();
  const ClockReading start = TheClock().Now();
  for (;;) {
    keyboard.Pump();
    eachPass();
    if (!keyboard.Buffer().empty()) {
      keyboard.Buffer().pop_front();
      return;
    }
    const double left = seconds - SecondsSince(start);
    if (left <= 0 || EndSignalled()) return;
    WaitForKey(left);
  }
}

void WaitForKey(double maxSeconds) {
  ShowLocalScreen();
  LocalKeyboard& keyboard = TheKeyboard();
  if (!keyboard.Buffer().empty()) return;
  if (keyboard.WaitHandle() < 0 && NodeWatchListenHandle() < 0) {
    TheClock().Sleep(maxSeconds);
    return;
  }
  PollHandles({keyboard.WaitHandle(), EndSignalHandle(), LocalConsoleResizeHandle()}, maxSeconds);
}

}  // namespace aph
