#pragma once

#include <string>

#include "platform/clock.h"

namespace aph {

// mm-dd-yyyy
std::string DateText(const ClockReading& at);
// hh:mm:ss, 24-hour, seconds truncated as the PC clock shows them
std::string TimeText(const ClockReading& at);
// hh:mm:ss with the seconds rounded to the nearest second
std::string RoundedTimeText(const ClockReading& at);
// HH:MM, the drop-file time
std::string ShortTimeText(const ClockReading& at);
// Minutes of the day: hours x 60 + minutes.
int MinuteOfDay(const ClockReading& at);
// Minutes from one minute of the day to a later one; a difference that comes
// out negative crossed midnight and gets 1440 added.
int MinutesFrom(int earlier, int later);

}  // namespace aph
