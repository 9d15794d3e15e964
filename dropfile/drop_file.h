#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace aph {

// Chooses the reader by the tail of DropFilePath, fills Session(), sets its
// DropFileKind and decides LocalMode. A path no format claims, or a file too
// short to be genuine, ends the program here (ProgramEnd) after telling the
// sysop on the local screen; other failures are thrown to the error trap.
void ReadDropFile();

// A drop file the door will not read: a path no format claims, or a file too
// short to be genuine. What the sysop is shown and for how long; the colour
// of the text, or -1 for the screen's own.
struct DropFileRefused {
  std::vector<std::string> lines;
  double wait;
  bool keyEndsWait;
  int colour = -1;
};

// ReadDropFile without the refusal shown: it is thrown as DropFileRefused,
// for a check that reads the file and tells what a session would do.
void ReadDropFileUnshown();

// Which format claims `path` and why, as a sentence; empty when none does.
std::string DropFileChoice(std::string_view path);

// Writes the drop file back in the format that was read, from Session() as it
// stands. Never ends the program; failures are thrown to the error trap.
void WriteDropFile();

// For the readers: the drop file is too short to be genuine. ReadDropFile
// beeps, shows `message` (in `colour` when not -1) on the local screen, waits
// `seconds` (a local key press ends the wait early) and ends the program.
[[noreturn]] void DropFileTooShort(const std::string& message, double seconds, int colour = -1);

}  // namespace aph
