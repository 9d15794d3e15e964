#include "framework/check_point.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string>

#include "dropfile/session_info.h"
#include "framework/caller_line.h"
#include "framework/error_trap.h"
#include "framework/framework_state.h"
#include "framework/status_line.h"
#include "framework/supervision.h"
#include "framework/sysop_keys.h"
#include "platform/clock.h"
#include "platform/end_signals.h"
#include "platform/input_wait.h"
#include "platform/serial_kit.h"
#include "platform/sysop_terminal.h"
#include "terminal/local_keyboard.h"

namespace aph {
namespace {

constexpr double kStatusPeriod = 30;
// How long a wait may last when no timer is due.
constexpr double kIdleWait = 3600;

unsigned BitOf(const KeyTrap& trap) {
  return 1u << static_cast<unsigned>(&trap - KeyTraps().data());
}

// As the BIOS key trap did: a trapped key never reaches the key buffer.
void TakeTrappedKeys() {
  std::deque<LocalKey>& buffer = TheKeyboard().Buffer();
  std::deque<LocalKey>& trapped = Framework().TrappedKeys;
  for (auto key = buffer.begin(); key != buffer.end();) {
    if (TrapFor(*key) != nullptr) {
      trapped.push_back(*key);
      key = buffer.erase(key);
    } else {
      ++key;
    }
  }
}

// Marks a handler as running for as long as it runs.
class Running {
 public:
  explicit Running(unsigned bit) : bit_(bit) { Framework().RunningHandlers |= bit_; }
  ~Running() { Framework().RunningHandlers &= ~bit_; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  unsigned bit_;
};

// Presses are served in order, each at its turn: a press of a disarmed key
// is lost then, and one whose handler is still running waits. The queue is
// looked at afresh after each handler, which may have disarmed a key or
// reached check points of its own.
const KeyTrap* NextTrap() {
  FrameworkState& state = Framework();
  std::deque<LocalKey>& queue = state.TrappedKeys;
  for (auto press = queue.begin(); press != queue.end();) {
    const KeyTrap* trap = TrapFor(*press);
    if ((state.DisarmedTraps & BitOf(*trap)) != 0) {
      press = queue.erase(press);
    } else if ((state.RunningHandlers & BitOf(*trap)) != 0) {
      ++press;
    } else {
      queue.erase(press);
      return trap;
    }
  }
  return nullptr;
}

// Whether a handler ran.
bool ServeTrappedKeys() {
  bool ran = false;
  while (const KeyTrap* trap = NextTrap()) {
    const Running running(BitOf(*trap));
    WithBannerTrap(trap->location, trap->handler);
    ran = true;
  }
  return ran;
}

bool CallerGone(const FrameworkState& state) {
  if (state.CallerGoneServed) return false;
  if (state.KeyTrapsEnabled && EndSignalled()) return true;
  return state.CarrierEventArmed && Session().IsRemote() && TheSerialKit().CarrierFoundLost();
}

}  // namespace

void CheckPoint() {
  FrameworkState& state = Framework();
  // One coarse reading serves the whole check point, which comes many times a
  // page and times only tenths of a second and more, unless a handler ran
  // meanwhile: that may have taken minutes.
  ClockReading now = TheClock().NowCoarse();
  ServeBetweenWaits(now);
  TheKeyboard().Pump();
  if (const std::optional<std::string> gone = TakeGoneSysopTerminal()) {
    AppendToLintel("NOTE",
                   *gone + " went away: the session goes on without the local screen and keyboard");
  }
  if (CallerGone(state)) CarrierLostExit();
  if (TheCallerLine().TakeOutputHeldTooLong()) KeyboardTimedOut();
  if (state.KeyTrapsEnabled) {
    TakeTrappedKeys();
    if (ServeTrappedKeys()) now = TheClock().NowCoarse();
  }
  if (state.StatusTimerRunning && SecondsToStatusTimer(now) <= 0) {
    state.StatusTimerMark = TheClock().Now();
    UpdateStatusLine();
  }
}

void EnableKeyTraps() { Framework().KeyTrapsEnabled = true; }

void ArmKeyTrap(unsigned char scan, bool armed) {
  const auto trap = std::ranges::find(KeyTraps(), scan, &KeyTrap::scan);
  if (trap == KeyTraps().end()) return;
  unsigned& disarmed = Framework().DisarmedTraps;
  disarmed = armed ? disarmed & ~BitOf(*trap) : disarmed | BitOf(*trap);
}

void StartStatusTimer() {
  FrameworkState& state = Framework();
  state.StatusTimerRunning = true;
  state.StatusTimerMark = TheClock().Now();
}

void ArmCarrierEvent(bool armed) { Framework().CarrierEventArmed = armed; }

double SecondsToStatusTimer(const ClockReading& now) {
  const FrameworkState& state = Framework();
  if (!state.StatusTimerRunning) return kIdleWait;
  return kStatusPeriod - SecondsBetween(state.StatusTimerMark, now);
}

}  // namespace aph
