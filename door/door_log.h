#pragma once

#include <cstdint>
#include <string_view>

namespace aph {

// PITHOS.LOG, the door's activity log. It stays open from start-up until the
// caller quits; session end closes it on every other way out.
void OpenDoorLog();
std::int64_t DoorLogLength();
// One line, CR LF ended, written at once: a line that fails leaves no part.
void WriteDoorLog(std::string_view line);
void CloseDoorLog();

}  // namespace aph
