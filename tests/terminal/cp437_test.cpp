#include "terminal/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace aph {
namespace {

TEST(Cp437, EveryGlyphGoesBothWays) {
  for (int code = 128; code < 256; ++code) {
    const auto byte = static_cast<unsigned char>(code);
    EXPECT_EQ(Cp437CodeOf(Cp437ToUtf8(std::string(1, static_cast<char>(byte)))), code) << code;
  }
}

// Every character of the Basic Multilingual Plane: a stand-in is printable
// ASCII, only for a character code page 437 has no glyph for, and holds no
// blank unless it stands for one.
TEST(Charset, StandInsArePrintableAsciiForCharactersWithoutAGlyph) {
  std::size_t standIns = 0;
  for (char32_t point = 0x80; point < 0x10000; ++point) {
    if (point >= 0xd800 && point < 0xe000) continue;
    std::string character;
    if (point < 0x800) {
      character = {static_cast<char>(0xc0 | (point >> 6)),
                   static_cast<char>(0x80 | (point & 0x3f))};
    } else {
      character = {static_cast<char>(0xe0 | (point >> 12)),
                   static_cast<char>(0x80 | ((point >> 6) & 0x3f)),
                   static_cast<char>(0x80 | (point & 0x3f))};
    }
    const std::string_view standIn = StandIn(character);
    if (standIn.empty()) continue;
    ++standIns;
    EXPECT_EQ(Cp437CodeOf(character), -1) << character;
    for (char c : standIn) {
      EXPECT_TRUE(c >= ' ' && c < 127) << character;
      if (standIn.size() > 1) {
        EXPECT_NE(c, ' ') << character;
      }
    }
  }
  EXPECT_GT(standIns, 150u);
}

TEST(Cp437, IsUtf8TakesOnlyWellFormedText) {
  const struct {
    std::string text;
    bool utf8;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"J\xc3\xbcrgen", true},             // ü
      {"\xe2\x94\x9c\xe2\x95\x9d", true},  // ├╝
      {"\xf0\x9f\x98\x80", true},          // an emoji
      {"\xf4\x8f\xbf\xbf", true},          // U+10FFFF
      {"J\x81rgen", false},                // code page 437's ü
      {"\xc3", false},                     // cut short
      {"\xc3 x", false},
      {"\xc0\xaf", false},  // overlong /
      {"\xe0\x80\xaf", false},
      {"\xf0\x8f\xbf\xbf", false},
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // past U+10FFFF
      {"\xf5\x80\x80\x80", false},
      {"\xbf", false},
      {"\xe2\x94", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUtf8(c.text), c.utf8) << c.text;
}

}  // namespace
}  // namespace aph
