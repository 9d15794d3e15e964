#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dropfile/drop_file_refusal.h"

namespace aph {

// Chooses the reader by the tail of DropFilePath, fills Session(), sets its
// DropFileKind and decides LocalMode. A path no format claims, or a file too
// short to be genuine, ends the program here (ProgramEnd) after telling the
// sysop on the local screen; other failures are thrown to the error trap.
void ReadDropFile();

// ReadDropFile without the refusal shown: it is thrown as DropFileRefused,
// for a check that reads the file and tells what a session would do, and
// for a start-up that logs it first.
void ReadDropFileUnshown();

// Shows the refusal on the local screen, as ReadDropFile does, waits, and
// ends the program.
[[noreturn]] void ShowDropFileRefusal(const DropFileRefused& refused);

// Which format claims `path` and why, as a sentence; empty when none does.
std::string DropFileChoice(std::string_view path);

// Writes the drop file back in the format that was read, from Session() as it
// stands. Never ends the program; failures are thrown to the error trap.
void WriteDropFile();

}  // namespace aph
