#pragma once

#include <string_view>

#include "platform/failure.h"

namespace aph {

// The sysop's text for a failure number ("Undefined error" when unknown).
std::string_view ErrorMessage(int errNum);

// True while a failure is being handled: another one met meanwhile is not
// handled again but goes on to the standard fatal report.
bool HandlingFailure();

// Tells the sysop, appends the report line to LINTEL.ERR, releases the line
// and ends the program. The caller is told nothing; the drop file stays as
// the BBS wrote it. `detail` names what failed; a failure a trap caught
// brings its own.
[[noreturn]] void ErrorReport(int errNum, int errLine, std::string_view detail = {});

// Logs `failure`: "Lintel: ERROR # ", its number, `lineWords` (" in Line" in
// the report, " AT LINE " at a session's end), its location, the date and
// time, and what failed when it is known. See LogRefusal for where.
void LogToLintel(const Failure& failure, std::string_view lineWords);

// Logs a refusal to run, which no failure number stands for: "Lintel:
// REFUSED", the date and time, and `reason`. The one line of a failure or a
// refusal goes to LINTEL.ERR and, when no console shows the sysop the screen,
// to the host's log as well.
void LogRefusal(std::string_view reason);

// Appends "Lintel: " + `what` + " ON " date " AT " time to LINTEL.ERR, and
// " - " + `detail` when there is one.
void AppendToLintel(std::string_view what, std::string_view detail);

// The framework core's trap: the big ERROR! banner, a pause, then ErrorReport.
// `location` stands in when the failure carries none.
[[noreturn]] void BannerTrap(const Failure& failure, int location);

// The output layer's and the drop files' trap: ErrorReport without a banner.
[[noreturn]] void ReportTrap(const Failure& failure, int location);

// Runs `step` under the banner trap.
template <class Step>
decltype(auto) WithBannerTrap(int location, Step&& step) {
  try {
    return step();
  } catch (const Failure& failure) {
    BannerTrap(failure, location);
  }
}

// Runs `step` under the report trap.
template <class Step>
decltype(auto) WithReportTrap(int location, Step&& step) {
  try {
    return step();
  } catch (const Failure& failure) {
    ReportTrap(failure, location);
  }
}

}  // namespace aph
