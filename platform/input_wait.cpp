#include "platform/input_wait.h"

#include <poll.h>

#include <climits>
#include <cmath>
#include <initializer_list>

#include "platform/clock.h"
#include "platform/end_signals.h"
#include "platform/local_console.h"
#include "platform/local_keyboard.h"
#include "platform/serial_kit.h"

namespace aph {
namespace {

// One poll() over the handles that exist, for at most `maxSeconds`, woken
// early for a lone ESC the keyboard holds back in case a key sequence
// follows it.
void PollHandles(std::initializer_list<int> handles, double maxSeconds) {
  const double held = TheKeyboard().SecondsToHeldKey();
  if (held >= 0 && held < maxSeconds) maxSeconds = held;
  pollfd watched[4];
  nfds_t count = 0;
  for (int fd : handles) {
    if (fd >= 0 && count < 4) watched[count++] = {fd, POLLIN, 0};
  }
  const double ms = std::ceil(maxSeconds * 1000.0);
  const int timeout = ms <= 0 ? 0 : ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
  // An interrupted poll returns too: whatever the signal was, the caller looks again.
  poll(watched, count, timeout);
}

}  // namespace

void WaitForInput(double maxSeconds) {
  RenderLocalScreen();
  SerialKit& line = TheSerialKit();
  LocalKeyboard& keyboard = TheKeyboard();
  if (EndSignalled() || line.CommWaiting() > 0 || !keyboard.Buffer().empty()) return;
  if (line.WaitHandle() < 0 && keyboard.WaitHandle() < 0) {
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
  RenderLocalScreen();
  LocalKeyboard& keyboard = TheKeyboard();
  if (!keyboard.Buffer().empty()) return;
  if (keyboard.WaitHandle() < 0) {
    TheClock().Sleep(maxSeconds);
    return;
  }
  PollHandles({keyboard.WaitHandle(), EndSignalHandle(), LocalConsoleResizeHandle()}, maxSeconds);
}

}  // namespace aph
