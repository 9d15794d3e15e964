#include "common/failure_report.h"

#include <array>
#include <new>
#include <string>
#include <utility>

#include "platform/console.h"
#include "platform/exit_restores.h"
#include "platform/failure.h"

namespace aph {
namespace {

constexpr std::array<std::pair<int, std::string_view>, 27> kTexts = {{
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {11, "Division by zero"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
}};

}  // namespace

std::string_view FailureText(int number) {
  for (const auto& [n, text] : kTexts) {
    if (n == number) return text;
  }
  return "Unprintable error";
}

void FatalReport(int number, std::string_view programName, std::string_view detail) {
  ConsoleColour(7, 0);
  ConsoleNewLine();
  ConsolePrint(std::string(FailureText(number)) + " in " + std::string(programName));
  ConsoleNewLine();
  // What failed, where the failure knows it, so the sysop can mend it.
  if (!detail.empty()) ConsolePrintLine(detail);
  if (ConsoleIsInteractive()) {
    ConsolePrint("Hit any key to return to system");
    ConsoleNewLine();
    ConsoleWaitKey();
  }
  ConsoleFlush();
  throw ProgramEnd{};
}

int RunProgram(std::string_view programName, const std::function<void()>& flow) {
  try {
    // The report goes to the console the program was started on: the door's
    // own screen and the caller's line are handed back first.
    try {
      flow();
      ConsoleFlushOrFail();
    } catch (const Failure& failure) {
      RunExitRestores();
      FatalReport(failure.number, programName, failure.detail);
    } catch (const std::bad_alloc&) {
      RunExitRestores();
      FatalReport(7, programName);
    }
  } catch (const ProgramEnd&) {
    // Whatever ended the program, the sysop's terminal is given back, its
    // last screen left on it.
    RunExitRestores();
  }
  ConsoleFlush();
  return 0;
}

}  // namespace aph
