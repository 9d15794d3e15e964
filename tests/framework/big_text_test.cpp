/*
 * Draws big letters on the local screen and compares the whole screen, cell by cell, with the
 * patterns of the 8x8 font, then checks how two colour numbers pack into one attribute.
 */
#include "framework/big_text.h"

#include <gtest/gtest.h>

#include <string>

#include "terminal/font8x8.h"
#include "terminal/local_screen.h"
#include "tests/framework/door_session.h"

namespace aph {
namespace {

class BigTextTest : public test::DoorSessionTest {};

class BigLetters : public BigTextTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BigLetters, FollowTheFontAndTouchNothingElse) {
  const std::string fill = GetParam();
  // An empty fill stands for character 219; of a longer one the first character counts, so "#x"
  // draws with '#'.
  const unsigned char block = fill.empty() ? 219 : static_cast<unsigned char>(fill[0]);
  BigText("ERROR!", fill, 8, 20, 12);
  const std::string text = "ERROR!";
  const LocalScreen& screen = TheLocalScreen();
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      bool set = false;
      // Six letters of 8 by 8 cells from row 8, column 20 cover rows 8 to 15 and columns 20 to 67.
      if (row >= 8 && row <= 15 && column >= 20 && column <= 67) {
        const unsigned char* pattern = Font8x8Pattern(
            static_cast<unsigned char>(text[static_cast<size_t>((column - 20) / 8)]));
        // The top bit of a pattern byte is the leftmost column of its letter.
        set = (pattern[row - 8] & (0x80 >> ((column - 20) % 8))) != 0;
      }
      const ScreenCell expected = set ? ScreenCell{block, 12} : ScreenCell{};
      ASSERT_EQ(screen.Cell(row, column), expected) << row << "," << column;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fills, BigLetters, ::testing::Values("", "#x"));

TEST_F(BigTextTest, BigTextOfNothingDrawsNothing) {
  BigText("", "", 1, 1, 12);
  BigText("\xdb", "", 1, 1, 12);
  EXPECT_EQ(TheLocalScreen().RowText(1), std::string(80, ' '));
}

struct AttributeCase {
  int fore, back, attribute;
};

class Attributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(Attributes, PackForeBackAndBlink) {
  EXPECT_EQ(MakeAttribute(GetParam().fore, GetParam().back), GetParam().attribute);
}

// Blink, 16 in the foreground, moves to bit 7: 20 on 7 is 128 + 7 * 16 + 4 = 244.
INSTANTIATE_TEST_SUITE_P(Cases, Attributes,
                         ::testing::Values(AttributeCase{12, 0, 12}, AttributeCase{14, 4, 78},
                                           AttributeCase{0, 7, 112}, AttributeCase{20, 7, 244},
                                           AttributeCase{16, 7, 240}, AttributeCase{7, 8, 135}));

}  // namespace
}  // namespace aph
