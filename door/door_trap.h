#pragma once

#include "platform/failure.h"

namespace aph {

// The sections of the door's flow, by the location number the trap reports.
enum class DoorSection : int {
  StartUp = 0,      // up to and including the PITHOS.CNF check
  Title = 4,        // the log, the session header, the title screen
  MainScreen = 5,   // drawing the menu
  Choice = 10,      // the choice prompt, adding a quote up to its pause
  AfterChoice = 7,  // blanking after a quote, listing, quitting
};

// The flow passes into `section`; a failure from here on reports it. The
// sections meet at a check point, so sysop keys, the status timer and a lost
// caller are served between the door's steps, never inside one.
void EnterSection(DoorSection section);

// The door's error trap: leaves its two lines in PITHOS.LOG and hands the
// failure to ErrorReport with the section's location. Never returns.
[[noreturn]] void DoorTrap(const Failure& failure);

}  // namespace aph
