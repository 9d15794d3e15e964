/*
 * Checks the conversion of whole UTF-8 strings to code page 437, including input that is cut short
 * or has no glyph, and that each code from 128 up survives the round trip.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace aph {
namespace {

TEST(Cp437, TypedUtf8BecomesTheCodeItShows) {
  struct Case {
    std::string typed;
    std::string stored;
  } cases[] = {
      {"Night Owl", "Night Owl"},
      {"Caf\xc3\xa9", "Caf\x82"},                // é
      {"\xe2\x95\x94\xe2\x95\x90", "\xc9\xcd"},  // ╔═
      {"a\xf0\x9f\x98\x80z", "az"},              // no glyph: dropped
      {"a\xc3", "a"},                            // cut short
      {"\xff\x80x", "x"},                        // no UTF-8 at all
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp437(c.typed), c.stored) << c.typed;
}

TEST(Cp437, EveryGlyphGoesBothWays) {
  for (int code = 128; code < 256; ++code) {
    const auto byte = static_cast<char>(code);
    // For code 130, the byte 82 becomes C3 A9 and must come back as 82.
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(std::string(1, byte))), std::string(1, byte)) << code;
  }
}

}  // namespace
}  // namespace aph
