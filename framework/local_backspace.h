#pragma once

namespace aph {

struct ScreenPosition {
  int Row = 1;
  int Column = 1;
};

// Blanks the cell before the local cursor (column 80 of the row above from
// column 1) as the BIOS teletype write did, which leaves the cursor past the
// blank; returns the blanked cell's position.
ScreenPosition LocalBackspace();

// The cell one back from `at`: left, or column 80 of the row above, or 1,1.
ScreenPosition OneCellBack(ScreenPosition at);

}  // namespace aph
