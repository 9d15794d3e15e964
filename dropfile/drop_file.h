#pragma once

#include <string>

namespace aph {

// Chooses the reader by the tail of DropFilePath, fills Session(), sets its
// DropFileKind and decides LocalMode. A path no format claims, or a file too
// short to be genuine, ends the program here (ProgramEnd) after telling the
// sysop on the local screen; other failures are thrown to the error trap.
void ReadDropFile();

// Writes the drop file back in the format that was read, from Session() as it
// stands. Never ends the program; failures are thrown to the error trap.
void WriteDropFile();

// For the readers: the drop file is too short to be genuine. Beeps, shows
// `message` on the local screen, waits `seconds` (a local key press ends the
// wait early) and ends the program.
[[noreturn]] void DropFileTooShort(const std::string& message, double seconds);

}  // namespace aph
