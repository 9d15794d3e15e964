#pragma once

#include <string_view>

namespace aph {

// The quote door for one caller: start-up, title screen, then the menu until
// the caller quits. Every way out ends the program (ProgramEnd).
[[noreturn]] void Pithos(std::string_view commandTail);

}  // namespace aph
