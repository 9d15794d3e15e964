#pragma once

#include <string_view>

namespace aph {

// Block letters from the 8x8 font: each set pixel of `text` becomes the first
// character of `fill` (a full block when empty) in `attribute`, from `row`,
// `column` on. Nothing is clipped.
void BigText(std::string_view text, std::string_view fill, int row, int column, int attribute);

// The PC text attribute byte of `fore` (16 and up blinking) on `back`.
int MakeAttribute(int fore, int back);

}  // namespace aph
