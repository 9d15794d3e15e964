/*
 * Checks how numbers are printed, alone and through a picture of "#" places.
 */
#include "common/print_forms.h"

#include <gtest/gtest.h>

namespace aph {
namespace {

TEST(PrintForms, NumberTextHasSignPosition) {
  // A blank stands where a minus would.
  EXPECT_EQ(NumberText(62), " 62");
  EXPECT_EQ(NumberText(0), " 0");
  EXPECT_EQ(NumberText(-5), "-5");
  EXPECT_EQ(PrintedNumber(7), " 7 ");
}

TEST(PrintForms, UsingFormFields) {
  struct Case {
    const char* field;
    double value;
    const char* expected;
  } cases[] = {
      {"###", 5, "  5"},        {"###", 45.5, " 46"},
      {"###", 999, "999"},      {"###", 1000, "%1000"},
      {"###", -12, "-12"},      {"##,###", 1234, " 1,234"},
      {"##,###", 12, "    12"}, {"##,###", 123456, "%123,456"},
  };
  // Places left over fill with blanks at the left, 45.5 rounds to 46, and a number too wide, as
  // 1000 in "###", prints whole after a "%".
  for (const auto& c : cases)
    EXPECT_EQ(UsingForm(c.field, c.value), c.expected) << c.field << " " << c.value;
}

// Beyond any integer type the value still prints whole after its "%".
TEST(PrintForms, UsingFormOfAHugeValue) {
  const std::string huge = UsingForm("###", 1e300);
  // 1e300 has 301 digits, and the "%" makes 302.
  EXPECT_EQ(huge.size(), 302u);
  EXPECT_TRUE(
      huge.starts_with("%10000000000000000525047602552044202487044685811081591549158541155118"))
      << huge;
  EXPECT_EQ(UsingForm("###", -1e20), "%-100000000000000000000");
}

}  // namespace
}  // namespace aph
