#include "framework/error_trap.h"

#include <string>
#include <utility>

#include "common/print_forms.h"
#include "common/text_file.h"
#include "common/time_forms.h"
#include "dropfile/session_info.h"
#include "framework/big_text.h"
#include "framework/caller_place.h"
#include "framework/framework_state.h"
#include "framework/pauses.h"
#include "framework/session_end.h"
#include "platform/clock.h"
#include "platform/host_log.h"
#include "platform/sysop_terminal.h"
#include "terminal/local_screen.h"

namespace aph {
namespace {

constexpr std::pair<int, std::string_view> kMessages[] = {
    {2, "Syntax Error"},
    {5, "Illegal Function Call"},
    {6, "Overflow"},
    {7, "Out of Memory"},
    {9, "Subscript out of range"},
    {10, "Duplicate Definition"},
    {11, "Division by Zero"},
    {13, "Type Mismatch"},
    {14, "Out of String Space"},
    {24, "Device Timeout"},
    {52, "Bad File Number"},
    {53, "File not found"},
    {54, "Bad File Mode"},
    {55, "File already OPEN"},
    {57, "Device I/O Error"},
    {58, "File Already Exists"},
    {61, "Disk Full"},
    {62, "Input Past End"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {75, "Path/File access error"},
    {76, "Path not found"},
};

// Failures at these locations turn the session local for the trap's pauses.
bool TurnsSessionLocal(int errLine) { return errLine >= 10 && errLine <= 70 && errLine % 10 == 0; }

// A failure met while one is being handled is not handled again: it goes on
// to the standard fatal report.
Failure Caught(const Failure& failure, int location) {
  FrameworkState& state = Framework();
  if (HandlingFailure()) throw failure;
  const Failure caught{failure.number, failure.line != 0 ? failure.line : location, failure.detail};
  state.PendingFailure = caught;
  return caught;
}

std::string LintelLine(std::string_view what, std::string_view detail) {
  const ClockReading now = TheClock().Now();
  return "Lintel: " + std::string(what) + " ON " + DateText(now) + " AT " + TimeText(now) +
         (detail.empty() ? "" : " - " + std::string(detail));
}

void AppendLine(const std::string& line) {
  TextWriter log("LINTEL.ERR", OpenMode::Append);
  log.WriteLine(line);
  log.Close();
}

// With no console, a host that runs the door unwatched (as every host guide
// sets it up) keeps standard error in its log; nothing else would say why
// the door ended. It goes first: LINTEL.ERR may be what fails next.
void LogEvent(std::string_view what, std::string_view detail) {
  const std::string line = LintelLine(what, detail);
  if (SysopTerminalHandle() < 0) WriteHostLog(line, PossibleCallerLines());
  AppendLine(line);
}

}  // namespace

bool HandlingFailure() { return Framework().PendingFailure.has_value(); }

std::string_view ErrorMessage(int errNum) {
  for (const auto& [number, message] : kMessages) {
    if (number == errNum) return message;
  }
  return "Undefined error";
}

void ErrorReport(int errNum, int errLine, std::string_view detail) {
  FrameworkState& state = Framework();
  SessionInfo& session = Session();
  if (!state.PendingFailure) state.PendingFailure = Failure{errNum, errLine, std::string(detail)};
  if (TurnsSessionLocal(errLine)) {
    session.LocalMode = 1;
    session.LocalDisplayOn = -1;
  }
  LocalScreen& screen = TheLocalScreen();
  screen.SetColour(28, 0);
  screen.Beep();
  screen.NewLine();
  screen.Print(ErrorMessage(errNum));
  screen.SetColour(15, 0);
  screen.Print("  Aborting.......");
  screen.NewLine();
  // What failed, so that the sysop can mend it without reading code.
  const std::string failed = state.PendingFailure->detail;
  if (!failed.empty()) {
    screen.Print(failed);
    screen.NewLine();
  }
  PauseOrKey(2);
  screen.Beep();

  LogToLintel(Failure{errNum, errLine, failed}, " in Line");
  EndProgram();
}

void LogToLintel(const Failure& failure, std::string_view lineWords) {
  LogEvent("ERROR # " + PrintedNumber(failure.number) + std::string(lineWords) +
               PrintedNumber(failure.line),
           failure.detail);
}

void LogRefusal(std::string_view reason) { LogEvent("REFUSED", reason); }

void AppendToLintel(std::string_view what, std::string_view detail) {
  AppendLine(LintelLine(what, detail));
}

void BannerTrap(const Failure& failure, int location) {
  const Failure caught = Caught(failure, location);
  LocalScreen& screen = TheLocalScreen();
  screen.SetWindow(1, LocalScreen::kRows);
  screen.Clear();
  BigText("ERROR!", "", 8, 15, MakeAttribute(12, 0));
  PauseOrKey(5);
  ErrorReport(caught.number, caught.line);
}

void ReportTrap(const Failure& failure, int location) {
  const Failure caught = Caught(failure, location);
  ErrorReport(caught.number, caught.line);
}

}  // namespace aph
