#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/charset.h"
#include "terminal/local_screen.h"

namespace aph {

// What a terminal shows of the local screen.
struct ScreenFrame {
  ScreenCell cells[LocalScreen::kRows][LocalScreen::kColumns];
  int row = 1;
  int column = 1;
  bool cursorVisible = true;
  int beeps = 0;  // rung so far

  static ScreenFrame Of(const LocalScreen& screen);
  bool operator==(const ScreenFrame&) const = default;
};

struct TerminalSize {
  int rows = LocalScreen::kRows;
  int columns = LocalScreen::kColumns;
  bool operator==(const TerminalSize&) const = default;
};

// The SGR sequence that shows a PC text attribute on an xterm-like terminal.
std::string TerminalColour(unsigned char attribute);

// The bytes that turn an xterm-compatible terminal of `size` showing `before`
// into one showing `now`: changed cells only, each as ScreenGlyph shows it in
// the terminal's `charset`, moves and colour changes only where needed, a BEL
// for each new beep. With
// `repaint` the terminal's content is unknown, so it is cleared and every cell
// drawn. A terminal of fewer than 25 rows keeps the two status rows on its
// last two rows and above them shows the rows of the session area that hold
// the cursor. A terminal of fewer than 80 columns leaves out the session
// rows' columns beyond its edge; it shows the start of each status row and,
// at its right edge, their minutes and clock with the blank before them
// (columns 70 to 79).
std::string RenderFrame(const ScreenFrame& before, const ScreenFrame& now, TerminalSize size,
                        Charset charset, bool repaint);

// The frame as lines of coloured text for a terminal's normal screen, where
// the last screen of a run stays readable: trailing blank cells and rows left
// out, colours reset at the end of every line.
std::string FrameText(const ScreenFrame& frame, Charset charset);

}  // namespace aph
