/*
 * Checks how CommandTailOf joins a program's arguments into one line.
 */
#include "common/command_tail.h"

#include <gtest/gtest.h>

namespace aph {
namespace {

TEST(CommandTailOf, JoinsTheArgumentsByBlanks) {
  char path[] = "PITHOS.CNF", irq[] = "/5", empty[] = "";
  char* argv[] = {path, irq, empty};
  EXPECT_EQ(CommandTailOf(std::span(argv, 2)), "PITHOS.CNF /5");
  // An empty argument still gets its blank, so the tail ends in one.
  EXPECT_EQ(CommandTailOf(std::span(argv, 3)), "PITHOS.CNF /5 ");
  EXPECT_EQ(CommandTailOf({}), "");
}

}  // namespace
}  // namespace aph
