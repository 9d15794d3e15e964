#pragma once

#include <functional>
#include <string_view>

namespace aph {

// The text of a failure number in the standard fatal report.
std::string_view FailureText(int number);

// The standard fatal report: one line naming the failure and the program,
// then, when a person sits at the console, "Hit any key to return to system"
// and a wait for one key. Ends the program.
[[noreturn]] void FatalReport(int number, std::string_view programName,
                              std::string_view detail = {});

// Runs a program's flow and turns its end into exit status 0. A failure that
// nothing handled gets the fatal report.
int RunProgram(std::string_view programName, const std::function<void()>& flow);

}  // namespace aph
