#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/failure.h"
#include "terminal/local_keyboard.h"

namespace aph {

// The framework's state for the whole run, next to SessionInfo. The door sets
// DoorTitle, DoorVersion and KeyboardTimeout before StartSession and reads
// LastInput; everything else belongs to the framework.
struct FrameworkState {
  std::string DoorTitle;
  std::string DoorVersion;
  std::int16_t KeyboardTimeout = 0;  // seconds without a key that end the session

  std::int16_t ComIrq = 0;  // 0: the port's standard IRQ
  std::int16_t SessionStartMinute = 0;
  std::int16_t ElapsedMinutes = 0;
  std::int16_t NowMinute = 0;  // past 1440 once the session has crossed midnight

  std::string LastInput;
  std::int16_t SuppressNewline = 0;  // 1/0, one-shot: the next line input leaves the line open
  std::int16_t LiteralNext = 0;      // 1/0, one-shot: the next ShowText ignores markup
  std::int16_t CursorRow = 0;        // where the next output goes, 1-23 once shown
  std::int16_t CursorCol = 0;        // 1-80
  std::int16_t ChatActive = 0;       // 1/0
  std::int16_t StatusHelpShown = 0;  // 1 while rows 24 and 25 show the key legend

  static constexpr std::string_view CrLf = "\r\n";
  static constexpr std::string_view EscChar = "\x1b";
  static constexpr std::string_view AnsiClearScreen = "\x1b[1;37;40m\x1b[2J";

  // The framework's own bookkeeping of its events.
  bool KeyTrapsEnabled = false;
  bool StatusTimerRunning = false;
  ClockReading StatusTimerMark;  // the last refresh
  bool CarrierEventArmed = false;
  // The caller is gone and that is being served: it is not served twice.
  bool CallerGoneServed = false;
  // Trapped presses taken out of the key buffer, served in order; a press of
  // a key whose handler is still running waits here until it returns.
  std::deque<LocalKey> TrappedKeys;
  unsigned RunningHandlers = 0;  // one bit per trapped key
  unsigned DisarmedTraps = 0;    // one bit per trapped key: its presses are lost
  // Counts the chats and shells that have ended: an input that waited across
  // one starts its keyboard time anew, as the caller did nothing meanwhile.
  unsigned SysopTakeovers = 0;
  // The failure the error trap is handling; session end logs it.
  std::optional<Failure> PendingFailure;
  // The door's closing of its own open files, run by session end.
  void (*CloseDoorFiles)() = nullptr;
};

// The one framework state of the run. Inline, as the check points ask for it
// many times a page.
inline FrameworkState& Framework() {
  static FrameworkState state;
  return state;
}
// Back to the state at program start, the caller's line with it (for tests).
void ResetFramework();

}  // namespace aph
