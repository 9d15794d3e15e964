/*
 * Checks how command-line arguments are joined into one tail, and how the digits in a tail choose
 * the ANSI mode.
 */
#include "publisher/sagepick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace aph {
namespace {

// Both 10 and 01 give OFF although they contain a 1; a tail with neither digit is OFF too.
TEST(AnsiModeFor, AZeroAnywhereWinsOverAOne) {
  const struct {
    std::string_view tail, mode;
  } cases[] = {
      {"1", "ON"},  {"21", "ON"},  {"X1Y", "ON"}, {"", "OFF"},
      {"0", "OFF"}, {"10", "OFF"}, {"01", "OFF"}, {"2", "OFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(AnsiModeFor(c.tail), c.mode) << "[" << c.tail << "]";
}

TEST(GraphicsFlagOf, ArgumentsJoinedUpperCasedWithoutLeadingBlanks) {
  const struct {
    std::vector<std::string> arguments;
    std::string tail;
  } cases[] = {
      {{}, ""},         {{"1"}, "1"},      {{"  1"}, "1"},       {{"on", "0"}, "ON 0"},
      {{"", "1"}, "1"}, {{"1", ""}, "1 "}, {{"\x84x"}, "\x84X"},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv;
    // The strings belong to the case table, so the pointers stay valid during the call.
    for (const auto& a : c.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    EXPECT_EQ(GraphicsFlagOf(argv), c.tail);
  }
}

}  // namespace
}  // namespace aph
