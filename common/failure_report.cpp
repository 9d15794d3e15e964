#include "common/failure_report.h"

#include <array>
#include <string>
#include <utility>

#include "platform/console.h"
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

void FatalReport(int number, std::string_view programName) {
  ConsoleColour(7, 0);
  ConsoleNewLine();
  ConsolePrint(std::string(FailureText(number)) + " in " + std::string(programName));
  ConsoleNewLine();
  if (ConsoleIsInteractive()) {
    ConsolePrint("Hit any key to return to system");
    ConsoleNewLine();
    ConsoleWaitKey();
  }
  ConsoleFlush();
  throw ProgramEnd{};
}

int RunProgram(std::string_view programName, void (*flow)()) {
  try {
    try {
      flow();
    } catch (const Failure& failure) {
      FatalReport(failure.number, programName);
    }
  } catch (const ProgramEnd&) {
  }
  ConsoleFlush();
  return 0;
}

}  // namespace aph
