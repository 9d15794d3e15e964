#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace aph {

// One line for the host's own log: standard error, which BBS hosts and
// systemd keep. Nothing goes there when standard error is one of
// `callerLines` (see IsCallerLine), where the caller would read it. A log
// that takes nothing within a second loses the line; nothing fails.
void WriteHostLog(std::string_view line, const std::vector<std::string>& callerLines);

}  // namespace aph
