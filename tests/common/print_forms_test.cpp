#include "common/print_forms.h"

#include <gtest/gtest.h>

namespace aph {
namespace {

TEST(PrintForms, NumberTextHasSignPosition) {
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
  for (const auto& c : cases)
    EXPECT_EQ(UsingForm(c.field, c.value), c.expected) << c.field << " " << c.value;
}

}  // namespace
}  // namespace aph
