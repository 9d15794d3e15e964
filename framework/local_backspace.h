#pragma once

namespace aph {

struct ScreenPosition {
  int Row = 1;
  int Column = 1;
};

// The cell before the local cursor (column 80 of the row above from column 1)
// blanked; its position is returned, where the next output goes.
ScreenPosition LocalBackspace();

// The cell one back from `at`: left, or column 80 of the row above, or 1,1.
ScreenPosition OneCellBack(ScreenPosition at);

}  // namespace aph
