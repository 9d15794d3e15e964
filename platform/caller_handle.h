#pragma once

#include <string>
#include <vector>

namespace aph {

// Whether the open handle `fd` is one of `callerLines` ("stdio", "fd:N" or a
// device path, as the serial kit opens them): the same open file (a socket,
// a pipe) or the same terminal. Neither the sysop's console nor the host's
// log may be the caller's line.
bool IsCallerLine(int fd, const std::vector<std::string>& callerLines);

}  // namespace aph
