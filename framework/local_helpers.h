#pragma once

#include <string_view>

namespace aph {

// Waits `seconds` counted as 18 BIOS ticks each, sleeping between ticks.
// Nothing else is served meanwhile.
void DelaySeconds(int seconds);

// Waits up to `seconds` or until a key is pressed on the local keyboard,
// serving check points meanwhile. The key that ends the wait is used up.
void PauseOrKey(double seconds);

// Block letters from the 8x8 font: each set pixel of `text` becomes the first
// character of `fill` (a full block when empty) in `attribute`, from `row`,
// `column` on. Nothing is clipped.
void BigText(std::string_view text, std::string_view fill, int row, int column, int attribute);

struct ScreenPosition {
  int Row = 1;
  int Column = 1;
};

// The cell before the local cursor (column 80 of the row above from column 1)
// blanked; its position is returned, where the next output goes.
ScreenPosition LocalBackspace();

// The cell one back from `at`: left, or column 80 of the row above, or 1,1.
ScreenPosition OneCellBack(ScreenPosition at);

// The PC text attribute byte of `fore` (16 and up blinking) on `back`.
int MakeAttribute(int fore, int back);

// -1 when the file can be opened for reading, else 0; never prompts.
int FileExists(std::string_view name);

}  // namespace aph
