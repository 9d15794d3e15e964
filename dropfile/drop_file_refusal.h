#pragma once

#include <string>
#include <vector>

namespace aph {

// A drop file the door will not read: a path no format claims, or a file too
// short to be genuine. What the sysop is shown and for how long; the colour
// of the text, or -1 for the screen's own; the refusal in one line, naming
// the path, for the error file.
struct DropFileRefused {
  std::vector<std::string> lines;
  double wait;
  bool keyEndsWait;
  int colour = -1;
  std::string reason{};
};

// For the readers: the drop file at host path `file` is too short to be
// genuine. ReadDropFile beeps, shows `message` (in `colour` when not -1) on
// the local screen, waits `seconds` (a local key press ends the wait early)
// and ends the program.
[[noreturn]] void DropFileTooShort(const std::string& message, const std::string& file,
                                   double seconds, int colour = -1);

}  // namespace aph
