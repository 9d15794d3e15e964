#pragma once

#include <string_view>

namespace aph {

// Carries out one of the fixed DOS command texts the programs use
// ("DEL f", "TYPE f", "COPY f CON", "COPY f NUL", "COPY f COMn:", each with an
// optional "> NUL"), with the DOS meaning. No text ever reaches a host shell:
// anything else is not a command we know and does nothing, as a command whose
// exit status nobody looks at.
void RunDosCommand(std::string_view commandText);

}  // namespace aph
