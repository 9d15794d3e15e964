/*
 * Turns a clock reading into fixed-width texts and minutes of the day. The time texts share
 * ClockText, which takes whole seconds, so its callers choose between cutting and rounding the
 * fraction.
 */
#include "common/time_forms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace aph {
namespace {

std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

std::string ClockText(long seconds) {
  // 86400 wraps to 00:00:00.
  seconds %= 86400;
  return TwoDigits(static_cast<int>(seconds / 3600)) + ":" +
         TwoDigits(static_cast<int>(seconds / 60 % 60)) + ":" +
         TwoDigits(static_cast<int>(seconds % 60));
}

}  // namespace

std::string DateText(const ClockReading& at) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", at.month % 100, at.day % 100, at.year % 10000);
  return text;
}

std::string TimeText(const ClockReading& at) {
  return ClockText(static_cast<long>(std::floor(at.secondsSinceMidnight)));
}

std::string RoundedTimeText(const ClockReading& at) {
  // The last half second of the day stays on the day the date names.
  return ClockText(std::min(std::lround(at.secondsSinceMidnight), 86399L));
}

// Cuts the seconds off, so 23:59:59 gives 23:59.
std::string ShortTimeText(const ClockReading& at) { return TimeText(at).substr(0, 5); }

int MinuteOfDay(const ClockReading& at) {
  return static_cast<int>(std::floor(at.secondsSinceMidnight)) / 60;
}

int MinutesFrom(int earlier, int later) {
  const int minutes = later - earlier;
  // From 1430 to 10 the difference is -1420, which becomes 20; equal minutes give 0, not a whole
  // day.
  return minutes < 0 ? minutes + 1440 : minutes;
}

}  // namespace aph
