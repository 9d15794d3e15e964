#pragma once

#include <string_view>

namespace aph {

// The one output path to the caller and the local screen. `text` may carry
// one colour-markup pair; row or column 0 keeps the tracked position; centre
// 1 centres on 80 columns (a longer text is failure 5); caseMode 1 upper-
// cases, -1 lower-cases. Sends the caller one write; the closing CR LF and a
// blink reset go separately.
void ShowText(std::string_view text, int fore, int back, int blink, int beep, int row, int column,
              int newLine, int centre, int caseMode);

// Ends the line `count` times on both screens.
void NewLines(int count);

// Clears the caller's screen and the local session area, homes the position
// and redraws the status rows.
void ClearScreen();

}  // namespace aph
