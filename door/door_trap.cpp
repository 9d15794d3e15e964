#include "door/door_trap.h"

#include <string>

#include "common/time_forms.h"
#include "door/door_log.h"
#include "framework/check_point.h"
#include "framework/error_trap.h"
#include "platform/clock.h"

namespace aph {
namespace {

DoorSection& Section() {
  static DoorSection section = DoorSection::StartUp;
  return section;
}

void LogError(int errNum) {
  const ClockReading now = TheClock().Now();
  OpenDoorLog();
  WriteDoorLog("!*!*! Error at " + TimeText(now) + " at " + DateText(now) + " !*!*!");
  WriteDoorLog("Error # " + std::to_string(errNum));
  CloseDoorLog();
}

}  // namespace

void EnterSection(DoorSection section) {
  CheckPoint();
  Section() = section;
}

void DoorTrap(const Failure& failure) {
  // A failure of the framework's own report has been handled once already.
  if (HandlingFailure()) throw failure;
  // The session's log may still be open; the trap opens it afresh.
  CloseDoorLog();
  try {
    LogError(failure.number);
  } catch (const Failure&) {
    // A log that cannot take the report must not keep the door from ending;
    // LINTEL.ERR still gets the failure.
    CloseDoorLog();
  }
  ErrorReport(failure.number, static_cast<int>(Section()), failure.detail);
}

}  // namespace aph
