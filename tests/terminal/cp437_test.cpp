#include "terminal/cp437.h"

#include <gtest/gtest.h>

namespace aph {
namespace {

TEST(Cp437, EveryGlyphGoesBothWays) {
  for (int code = 128; code < 256; ++code) {
    const auto byte = static_cast<unsigned char>(code);
    EXPECT_EQ(Cp437CodeOf(Cp437ToUtf8(std::string(1, static_cast<char>(byte)))), code) << code;
  }
}

}  // namespace
}  // namespace aph
