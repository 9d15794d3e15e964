#pragma once

#include <string_view>

namespace aph {

// The one way out of a session. endMode, case aside: "Y" goodbye and back to
// the BBS; "G" the caller logs off (minutes used, thanks, modem hang-up); any
// other silent. Writes the drop file back, releases the line and the local
// console, and ends the program.
[[noreturn]] void EndSession(std::string_view endMode);

// Releases the serial port and the local console and ends the program
// (ProgramEnd).
[[noreturn]] void EndProgram();

// Registers the door's closing of its open files (its log), run by session
// end before the drop file is written.
void CloseAtSessionEnd(void (*closeFiles)());

}  // namespace aph
