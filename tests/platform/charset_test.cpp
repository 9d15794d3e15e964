/*
 * Checks the translation between code page 437 and what a caller's terminal uses, in both
 * directions. Outgoing text goes through ToCallerCharset; incoming bytes go one at a time through
 * Utf8Keys, which keeps an unfinished sequence between calls. The last test covers the setting's
 * spellings.
 */
#include "platform/charset.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace aph {
namespace {

// Runs the bytes through a fresh Utf8Keys and gathers the finished keys. Take returns true only
// when a byte yields a key, so C3 A9 adds a single 82.
std::string Typed(std::string_view bytes) {
  Utf8Keys keys;
  std::string out;
  for (char c : bytes) {
    unsigned char key = 0;
    if (keys.Take(static_cast<unsigned char>(c), key)) out += static_cast<char>(key);
  }
  return out;
}

TEST(Charset, EveryGlyphAbove127GoesOutAsUtf8AndComesBackTyped) {
  for (int code = 128; code < 256; ++code) {
    const std::string one(1, static_cast<char>(code));
    const std::string sent = ToCallerCharset(one, Charset::Utf8);
    EXPECT_EQ(sent, Cp437Glyph(static_cast<unsigned char>(code))) << code;
    EXPECT_EQ(Typed(sent), one) << code;
  }
}

TEST(Charset, ControlsAndAsciiGoOutAsTheyAreInEverySet) {
  std::string bytes;
  // Stops at 126, because 127 is not passed unchanged in every set; the Ascii test below starts
  // from it.
  for (int code = 0; code < 127; ++code) bytes += static_cast<char>(code);
  for (const Charset charset : {Charset::Cp437, Charset::Utf8, Charset::Ascii}) {
    EXPECT_EQ(ToCallerCharset(bytes, charset), bytes);
  }
  const std::string high = "\xc9\xcd\xbb\xb0\xdb\x82";
  EXPECT_EQ(ToCallerCharset(high, Charset::Cp437), high);
}

TEST(Charset, AsciiStandsInWithOneByteForEach) {
  const struct {
    std::string cp437;
    std::string ascii;
  } cases[] = {
      {"\xc9\xcd\xbb", "+-+"},            // a double box's top
      {"\xba\xb3", "||"},                 // its sides, double and single
      {"\xb0\xb1\xb2\xdb\xdf", "#####"},  // shades and blocks
      {"Caf\x82 \x8e\xa4", "Cafe An"},    // accented letters
      {"\xae\xaf\xf8\xf1", "<>o+"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToCallerCharset(c.cp437, Charset::Ascii), c.ascii);
  for (int code = 127; code < 256; ++code) {
    const std::string out =
        ToCallerCharset(std::string(1, static_cast<char>(code)), Charset::Ascii);
    // An assertion, not an expectation: the next line indexes the first byte, so an empty result
    // must end the test here.
    ASSERT_EQ(out.size(), 1u) << code;
    EXPECT_LT(static_cast<unsigned char>(out[0]), 128) << code;
  }
}

TEST(Charset, TypedUtf8BecomesCodePage437) {
  // Some literals are split in two because a hex escape takes every hex digit that follows:
  // "\xc3A" would be one escape, not a byte and a letter.
  const struct {
    std::string typed;
    std::string keys;
  } cases[] = {
      {"Caf\xc3\xa9", "Caf\x82"},
      {"\xc3"
       "A",
       "A"},  // a sequence broken by a letter
      {"\xe2\x96"
       "\xc3\xa9",
       "\x82"},                    // broken by the lead of another
      {"\xf0\x9f\x98\x80!", "!"},  // no glyph for an emoji
      {"\x80\xbf"
       "x",
       "x"},                                 // stray continuation bytes
      {"\xe2\x99\xaa\xe2\x97\x98", ""},      // the glyphs of CR and BS are no keys
      {"\xe2\x94\x80\xc2\xa0", "\xc4\xff"},  // a box line and the no-break space
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Typed(c.typed), c.keys) << c.typed;
    // Split anywhere, the keys are the same.
    for (size_t cut = 1; cut < c.typed.size(); ++cut) {
      // One decoder serves both pieces, since the state it carries is what is tested.
      // "Caf\xc3\xa9" cut at 4 leaves C3 waiting at the end of the first piece, and A9 completes
      // it in the second.
      Utf8Keys keys;
      std::string out;
      for (const std::string_view piece :
           {std::string_view(c.typed).substr(0, cut), std::string_view(c.typed).substr(cut)}) {
        for (char ch : piece) {
          unsigned char key = 0;
          if (keys.Take(static_cast<unsigned char>(ch), key)) out += static_cast<char>(key);
        }
      }
      EXPECT_EQ(out, c.keys) << c.typed << " cut at " << cut;
    }
  }
}

// Case does not matter, and UTF-8 is accepted with or without its hyphen; an unknown or empty name
// gives no value rather than a default.
TEST(Charset, TheSettingNamesASet) {
  EXPECT_EQ(CharsetNamed("CP437"), Charset::Cp437);
  EXPECT_EQ(CharsetNamed("utf-8"), Charset::Utf8);
  EXPECT_EQ(CharsetNamed("UTF8"), Charset::Utf8);
  EXPECT_EQ(CharsetNamed("Ascii"), Charset::Ascii);
  EXPECT_EQ(CharsetNamed("latin1"), std::nullopt);
  EXPECT_EQ(CharsetNamed(""), std::nullopt);
}

}  // namespace
}  // namespace aph
