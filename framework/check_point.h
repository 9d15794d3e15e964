#pragma once

#include "platform/clock.h"

namespace aph {

// Serves what is pending: now and then what a wait watches for the sysop
// (a watcher of the node), a sysop's terminal that went away (noted in
// LINTEL.ERR), the carrier-loss or end-signal event, output the caller held
// past the keyboard limit (a keyboard time-out), trapped sysop keys (taken
// out of the key buffer) and the 30-second status timer. A handler runs to
// its end; a further press of its own key waits meanwhile.
void CheckPoint();

// Start-up arms these once the drop file is read and LocalMode decided.
void EnableKeyTraps();
// Every trapped key starts armed; a press of a disarmed one is lost, not kept
// for when it is armed again.
void ArmKeyTrap(unsigned char scan, bool armed);
void StartStatusTimer();
// Session end disarms the carrier event before it hangs up.
void ArmCarrierEvent(bool armed);

// Seconds from the reading `now` until the status timer is due (a long time
// when it is not running), so that a wait wakes for it.
double SecondsToStatusTimer(const ClockReading& now);

}  // namespace aph
