#include "platform/input_wait.h"

#include <poll.h>

#include <climits>
#include <cmath>

#include "platform/clock.h"
#include "platform/local_keyboard.h"
#include "platform/serial_kit.h"

namespace aph {

void WaitForInput(double maxSeconds) {
  SerialKit& line = TheSerialKit();
  LocalKeyboard& keyboard = TheKeyboard();
  if (EndSignalled() || line.CommWaiting() > 0 || !keyboard.Buffer().empty()) return;
  if (line.WaitHandle() < 0 && keyboard.WaitHandle() < 0) {
    // Only fakes have nothing to watch; their clock moves instead.
    TheClock().Sleep(maxSeconds);
    return;
  }
  // A lone ESC is held back a moment in case a key sequence follows it.
  const double held = keyboard.SecondsToHeldKey();
  if (held >= 0 && held < maxSeconds) maxSeconds = held;
  pollfd watched[3];
  nfds_t count = 0;
  for (int fd : {line.WaitHandle(), keyboard.WaitHandle(), EndSignalHandle()}) {
    if (fd >= 0) watched[count++] = {fd, POLLIN, 0};
  }
  const double ms = std::ceil(maxSeconds * 1000.0);
  const int timeout = ms <= 0 ? 0 : ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
  // An interrupted poll returns too: whatever the signal was, the caller looks again.
  poll(watched, count, timeout);
}

}  // namespace aph
