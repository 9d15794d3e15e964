#pragma once

#include <string_view>

namespace aph {

// Shows a text file to the caller and the sysop, 21 lines a page with the
// continue-or-exit prompt between pages; an ANSI screen (ESC "[s" in its
// first three lines) goes as one block. pauseAtEnd 1 ends with PressEnter;
// screenMode 1 clears the screen first.
void ViewFile(std::string_view path, int pauseAtEnd, int screenMode);

}  // namespace aph
