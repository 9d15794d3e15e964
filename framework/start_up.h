#pragma once

#include <string>
#include <string_view>

namespace aph {

// The door's first framework call: command line, configuration file, drop
// file, key traps, status timer and, for a remote caller, the serial port and
// carrier watch; then both screens cleared. Returns only with the session
// ready; every failure ends the program inside.
void StartSession(std::string_view commandTail);

// Asks the caller's terminal for its cursor position; an answer within two
// seconds sets AnsiDetected. Call right after StartSession.
void DetectAnsi();

}  // namespace aph
