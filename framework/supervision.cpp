/*
 * Ends the session when the caller stays idle too long, runs out of time or loses the carrier.
 * Supervise tests idleness first and then MinutesLeft, which the status line's reckoning keeps
 * current. All three endings go through EndSession, which leaves by throwing ProgramEnd, so
 * nothing after such a call runs.
 */
#include "framework/supervision.h"

#include <string>

#include "common/print_forms.h"
#include "dropfile/session_info.h"
#include "framework/error_trap.h"
#include "framework/framework_state.h"
#include "framework/output.h"
#include "framework/pauses.h"
#include "framework/session_end.h"
#include "platform/clock.h"
#include "terminal/local_screen.h"

namespace aph {
namespace {

constexpr int kSuperviseLocation = 9907;
constexpr int kCarrierLostLocation = 9908;

constexpr std::int16_t kShortestTimeout = 60;
constexpr std::int16_t kTimeoutWhenTooShort = 300;

// 500 seconds read "8.33": whole minutes, then the rest in hundredths.
std::string TimeoutText(int seconds) {
  return "Keyboard timeout after" + NumberText(seconds / 60) + "." +
         std::to_string(seconds % 60 * 100 / 60) + " minutes . . .";
}

void SuperviseSteps(const ClockReading& activityMark, const ClockReading& now) {
  FrameworkState& state = Framework();
  const double idle = SecondsBetween(activityMark, now);
  // The replacement is stored, so the time-out message names the limit really applied; exactly 60
  // is accepted.
  if (state.KeyboardTimeout < kShortestTimeout) state.KeyboardTimeout = kTimeoutWhenTooShort;
  if (idle > state.KeyboardTimeout) KeyboardTimedOut();
  // The session ends with one minute still showing, not at zero.
  if (Session().MinutesLeft < 2) {
    NewLines(1);
    ShowText("Sorry, but your time has expired!",
             {.fore = 12, .centre = true, .bell = true, .lineEnd = true});
    EndSession("Y");
  }
  TheLocalScreen().Locate(state.CursorRow, state.CursorCol);
}

}  // namespace

void Supervise(const ClockReading& activityMark, const ClockReading& now) {
  WithBannerTrap(kSuperviseLocation, [&] { SuperviseSteps(activityMark, now); });
}

void KeyboardTimedOut() {
  NewLines(2);
  ShowText(TimeoutText(Framework().KeyboardTimeout),
           {.fore = 12, .centre = true, .bell = true, .lineEnd = true});
  DelaySeconds(3);
  EndSession("Y");
}

void CarrierLostExit() {
  // Set before any output or closing, so it already holds throughout the exit.
  Framework().CallerGoneServed = true;
  try {
    const SessionInfo& session = Session();
    if (session.LocalDisplayOn == -1) {
      ClearScreen();
      LocalScreen& screen = TheLocalScreen();
      screen.SetColour(12, 0);
      screen.Locate(10, 20);
      screen.Print("Carrier lost ...");
      screen.SetColour(11, 0);
      screen.Print(" Loading " + session.BbsName);
      screen.NewLine();
    }
    // "N" matches neither "Y" nor "G", so no goodbye is shown, but a HangUpAtExit already set to 1
    // still logs off.
    EndSession("N");
  } catch (const Failure& failure) {
    BannerTrap(failure, kCarrierLostLocation);
  }
}

}  // namespace aph
