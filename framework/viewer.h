#pragma once

#include <string_view>

namespace aph {

struct ViewOptions {
  bool pauseAtEnd = false;   // PressEnter after the last line
  bool clearScreen = false;  // else only the position goes home
};

// Shows a text file to the caller and the sysop, 21 lines a page with the
// continue-or-exit prompt between pages; an ANSI screen (ESC "[s" in its
// first three lines) goes whole, without pages, in a few large writes.
void ViewFile(std::string_view path, const ViewOptions& options = {});

}  // namespace aph
