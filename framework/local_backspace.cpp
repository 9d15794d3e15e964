/*
 * Moves the local cursor back over one cell and blanks it; the step itself is a pure function, so
 * a separately tracked position can follow the same rule.
 */
#include "framework/local_backspace.h"

#include "terminal/local_screen.h"

namespace aph {

ScreenPosition OneCellBack(ScreenPosition at) {
  if (at.Column > 1) return {at.Row, at.Column - 1};
  if (at.Row > 1) return {at.Row - 1, LocalScreen::kColumns};
  return at;
}

ScreenPosition LocalBackspace() {
  LocalScreen& screen = TheLocalScreen();
  const ScreenPosition at = OneCellBack({screen.CursorRow(), screen.CursorColumn()});
  // Rewriting the cell's own attribute keeps its background colour under the blank.
  screen.WriteCell(at.Row, at.Column, ' ', screen.Cell(at.Row, at.Column).attribute);
  // The BIOS teletype write moves the cursor on past the blank.
  if (at.Column < LocalScreen::kColumns) {
    screen.Locate(at.Row, at.Column + 1);
  } else {
    screen.Locate(at.Row + 1, 1);
  }
  return at;
}

}  // namespace aph
