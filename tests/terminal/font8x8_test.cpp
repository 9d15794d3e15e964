#include "terminal/font8x8.h"

#include <gtest/gtest.h>

namespace aph {
namespace {

TEST(Font8x8, LettersHaveTheirShape) {
  const unsigned char* a = Font8x8Pattern('A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[0], 0x38);  // ..###...  the apex
  EXPECT_EQ(a[3], 0xfe);  // #######.  the bar
  EXPECT_EQ(a[7], 0x00);  // the row under the letter stays clear
  const unsigned char* e = Font8x8Pattern('E');
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e[0], 0xfe);
  EXPECT_EQ(e[6], 0xfe);
}

TEST(Font8x8, BlankAndPunctuation) {
  for (int row = 0; row < 8; ++row) EXPECT_EQ(Font8x8Pattern(' ')[row], 0) << row;
  const unsigned char* bang = Font8x8Pattern('!');
  EXPECT_EQ(bang[5], 0x00);  // the gap above the dot
  EXPECT_EQ(bang[6], 0x18);
}

TEST(Font8x8, CodesFrom128UpHaveNoPattern) {
  EXPECT_NE(Font8x8Pattern(127), nullptr);
  EXPECT_EQ(Font8x8Pattern(128), nullptr);
  EXPECT_EQ(Font8x8Pattern(219), nullptr);
  EXPECT_EQ(Font8x8Pattern(255), nullptr);
}

}  // namespace
}  // namespace aph
