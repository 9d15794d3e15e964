#include "terminal/text_case.h"

#include <gtest/gtest.h>

namespace aph {
namespace {

TEST(UpperCase, TouchesAsciiLettersOnly) {
  const struct {
    std::string_view text, upper;
  } cases[] = {
      {"", ""},
      {"c:\\wc\\door.sys", "C:\\WC\\DOOR.SYS"},
      {"Night Owl, Inc. 2", "NIGHT OWL, INC. 2"},
      {"\x84\x94\x81 \xe1", "\x84\x94\x81 \xe1"},  // umlauts and sharp s of code page 437
      {"`{~", "`{~"},
  };
  for (const auto& c : cases) EXPECT_EQ(UpperCase(c.text), c.upper) << c.text;
}

TEST(LowerCase, TouchesAsciiLettersOnly) {
  EXPECT_EQ(LowerCase("JOHN SMITH"), "john smith");
  EXPECT_EQ(LowerCase("\x8e\x99 @[Z]"), "\x8e\x99 @[z]");  // code page 437 capitals stay
}

}  // namespace
}  // namespace aph
