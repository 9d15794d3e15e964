#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace aph {

// The door's first framework call: command line, configuration file, drop
// file, key traps, status timer and, for a remote caller, the serial port and
// carrier watch; then both screens cleared. Returns only with the session
// ready; every failure ends the program inside.
void StartSession(std::string_view commandTail);

// What the door adds to the start-up (its node watch): run with the node's
// number once the caller's line is open and its carrier watched. Set before
// StartSession; empty adds nothing.
void WhenCallerLineOpens(std::function<void(int node)> opened);

// The configuration file a command tail names: trimmed, in upper case, up to
// the first blank.
std::string ConfigurationPath(std::string_view commandTail);

// Reads the configuration file into Session(): the drop-file path (with
// %PCBDRIVE% and %PCBDIR% put in), the BBS name and the sysop's names. The
// four lines as the file has them.
std::array<std::string, 4> ReadConfiguration(const std::string& path);

// Asks the caller's terminal for its cursor position; an answer within two
// seconds sets AnsiDetected. Call right after StartSession.
void DetectAnsi();

}  // namespace aph
