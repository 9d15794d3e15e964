#pragma once

#include <optional>
#include <string>
#include <vector>

namespace aph::test {

// What a shell started by the door found itself with, as /proc tells it.
struct ShellRecord {
  std::string tty;  // what `tty` answered on its standard input
  // Where each open handle leads, by number.
  std::vector<std::pair<int, std::string>> handles;
  std::string ignored;  // SigIgn and SigBlk, in hex as /proc shows them
  std::string blocked;
  long pid = 0;
  long group = 0;
  long session = 0;
  long controllingTty = 0;   // 0: none
  long foregroundGroup = 0;  // of its controlling terminal; -1: none
};

// Writes a script to stand in for $SHELL in `dir`: it records what it was
// started with there, then, when `waits`, says "shell ready" on its terminal
// and waits for a line from it. Returns its path.
std::string WriteRecordingShell(const std::string& dir, bool waits);

// The record the script left in `dir`, once it has.
std::optional<ShellRecord> ReadShellRecord(const std::string& dir);

// Expects `console` on the shell's standard handles and as its tty, no handle
// of the door's besides (the script's own aside), and no signal ignored or
// blocked.
void ExpectShellHasTheConsoleAlone(const ShellRecord& record, const std::string& console);

}  // namespace aph::test
