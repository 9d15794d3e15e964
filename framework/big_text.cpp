/*
 * Paints text on the local screen as letters 8 cells wide and 8 high, one pixel row at a time
 * across the whole text.
 */
#include "framework/big_text.h"

#include "terminal/font8x8.h"
#include "terminal/local_screen.h"

namespace aph {
namespace {

constexpr unsigned char kFullBlock = 219;

}  // namespace

void BigText(std::string_view text, std::string_view fill, int row, int column, int attribute) {
  if (text.empty()) return;
  LocalScreen& screen = TheLocalScreen();
  const unsigned char block = fill.empty() ? kFullBlock : static_cast<unsigned char>(fill[0]);
  for (int pixelRow = 0; pixelRow < 8; ++pixelRow) {
    for (size_t k = 0; k < text.size(); ++k) {
      const unsigned char* pattern = Font8x8Pattern(static_cast<unsigned char>(text[k]));
      // A character without a pattern still takes up its 8 columns.
      if (pattern == nullptr) continue;
      for (int bit = 0; bit < 8; ++bit) {
        // Cells under unset pixels keep what they showed.
        if ((pattern[pixelRow] & (0x80 >> bit)) == 0) continue;
        const int r = row + pixelRow;
        // Bit 0 is the leftmost pixel: from column 1, bit 3 of the second character lands at 1 + 8
        // + 3 = 12.
        const int c = column + 8 * static_cast<int>(k) + bit;
        screen.Locate(r, c);
        screen.WriteCell(r, c, block, static_cast<unsigned char>(attribute));
      }
    }
  }
}

int MakeAttribute(int fore, int back) { return TextAttribute(fore, back); }

}  // namespace aph
