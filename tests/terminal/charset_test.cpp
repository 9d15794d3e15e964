#include "terminal/charset.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "terminal/cp437.h"

namespace aph {
namespace {

std::string Byte(int code) { return std::string(1, static_cast<char>(code)); }

std::string AllBytes() {
  std::string all;
  for (int code = 0; code < 256; ++code) all += Byte(code);
  return all;
}

// The keys a UTF-8 terminal's `typed` bytes give, through `keys`.
std::string Typed(Utf8Keys& keys, std::string_view typed) {
  std::string out;
  for (char ch : typed) out += keys.Take(static_cast<unsigned char>(ch));
  return out;
}

std::string Typed(std::string_view typed) {
  Utf8Keys keys;
  return Typed(keys, typed);
}

TEST(Charset, EveryHighGlyphGoesToUtf8AndBack) {
  for (int code = 128; code < 256; ++code) {
    const std::string sent = ToCallerCharset(Byte(code), Charset::Utf8);
    EXPECT_EQ(sent, Cp437Glyph(static_cast<unsigned char>(code))) << code;
    EXPECT_EQ(Typed(sent), Byte(code)) << code;
  }
  EXPECT_EQ(ToCallerCharset("\x7f", Charset::Utf8), "⌂");
}

TEST(Charset, ControlsAndAsciiPassEverySet) {
  std::string ascii;
  for (int code = 0; code < 127; ++code) ascii += Byte(code);
  const std::string menu = "\x1b[2J\x1b[1;33m(A)dd\x1b[0m\r\n\a\b\f\t" + Byte(0);
  for (const Charset charset : {Charset::Cp437, Charset::Utf8, Charset::Ascii}) {
    EXPECT_EQ(ToCallerCharset(ascii, charset), ascii);
    EXPECT_EQ(ToCallerCharset(menu, charset), menu);
  }
  EXPECT_EQ(Typed(ascii), ascii);
  EXPECT_EQ(ToCallerCharset(AllBytes(), Charset::Cp437), AllBytes());
}

// A screen cell is one glyph wherever it is drawn: never a byte a terminal
// acts on, one byte outside UTF-8, seven bits for ASCII.
TEST(Charset, ScreenGlyphIsNeverAControl) {
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<unsigned char>(code);
    EXPECT_EQ(ScreenGlyph(c, Charset::Utf8), Cp437Glyph(c)) << code;
    for (const Charset charset : {Charset::Cp437, Charset::Ascii}) {
      const std::string_view glyph = ScreenGlyph(c, charset);
      ASSERT_EQ(glyph.size(), 1u) << code;
      const auto shown = static_cast<unsigned char>(glyph[0]);
      EXPECT_TRUE(shown >= 32 && shown != 127) << code;
      if (code >= 32 && code != 127) {
        const std::string sent = ToCallerCharset(Byte(code), charset);
        EXPECT_EQ(glyph, sent) << code;
      }
    }
    EXPECT_LT(static_cast<unsigned char>(ScreenGlyph(c, Charset::Ascii)[0]), 128) << code;
    if (code < 32 || code == 127) {
      EXPECT_EQ(ScreenGlyph(c, Charset::Cp437), ScreenGlyph(c, Charset::Ascii)) << code;
    }
  }
  EXPECT_EQ(ScreenGlyph(16, Charset::Ascii), ">");
  EXPECT_EQ(ScreenGlyph(13, Charset::Cp437), "d");
}

TEST(Charset, AsciiIsOneSevenBitByteForEach) {
  const std::string all = AllBytes();
  const std::string sent = ToCallerCharset(all, Charset::Ascii);
  ASSERT_EQ(sent.size(), all.size());
  EXPECT_EQ(sent.substr(0, 128), all.substr(0, 128));
  for (std::size_t at = 0; at < sent.size(); ++at) {
    EXPECT_LT(static_cast<unsigned char>(sent[at]), 128) << at;
  }
}

TEST(Charset, AsciiStandInsByClass) {
  const std::string_view vertical = "│║";
  const std::string_view horizontal = "─═";
  const std::string_view blocks = "░▒▓█▄▌▐▀";
  // Every code of the box and block range, 176-223, by its glyph's class.
  for (int code = 176; code <= 223; ++code) {
    const std::string_view glyph = Cp437Glyph(static_cast<unsigned char>(code));
    const char expected = blocks.find(glyph) != std::string_view::npos       ? '#'
                          : vertical.find(glyph) != std::string_view::npos   ? '|'
                          : horizontal.find(glyph) != std::string_view::npos ? '-'
                                                                             : '+';
    EXPECT_EQ(ToCallerCharset(Byte(code), Charset::Ascii), std::string(1, expected)) << glyph;
  }
  const struct {
    std::string_view glyphs;
    std::string_view expected;
  } cases[] = {
      {"CaféÇüâäàåçêëèïîìÄÅÉôöòûùÿÖÜáíóúñÑ", "CafeCuaaaaceeeiiiAAEooouuyOUaiounN"},
      {"Straße", "Strase"},
      {"£¥¢ƒ", "LYcf"},
      {"¿¡«»", "?!<>"},
      {"·∙°±µ≥≤÷≈²", "**o+u></~2"},
      {"αΣπΩ∞", "aSpO?"},
      {"■\u00a0", "# "},
  };
  for (const auto& c : cases) {
    const std::string cp437 = Typed(c.glyphs);
    ASSERT_EQ(cp437.size(), c.expected.size()) << c.glyphs;
    EXPECT_EQ(ToCallerCharset(cp437, Charset::Ascii), c.expected) << c.glyphs;
  }
}

// Whole and cut at every byte, `typed` gives `keys`.
void ExpectKeys(std::string_view typed, std::string_view keys) {
  EXPECT_EQ(Typed(typed), keys) << typed;
  for (std::size_t cut = 1; cut < typed.size(); ++cut) {
    Utf8Keys held;
    const std::string front = Typed(held, typed.substr(0, cut));
    EXPECT_EQ(front + Typed(held, typed.substr(cut)), keys) << typed << " cut at " << cut;
  }
}

TEST(Utf8Keys, TypedCharactersBecomeCodePage437) {
  ExpectKeys("Café", "Caf\x82");
  ExpectKeys("½ │═ ñ\u00a0", "\xab \xb3\xcd \xa4\xff");
}

TEST(Utf8Keys, BrokenAndUnknownCharactersAreDropped) {
  const struct {
    std::string_view typed;
    std::string_view keys;
  } cases[] = {
      {"\xc3"
       "A",
       "A"},                     // a lead cut short by ASCII
      {"\xc3\xc3\xa9", "\x82"},  // by another lead, which goes on
      {"\xe2\x94"
       "x",
       "x"},                     // three bytes cut after two
      {"\xa9x", "x"},            // a continuation with no lead
      {"\xc0\xaf\xc1\xbf", ""},  // overlong forms
      {"\xed\xa0\x80", ""},      // a surrogate
      {"\xfe\xff\xf5\x80", ""},  // bytes that lead nothing
      {"😀!", "!"},               // four bytes, no code page 437 glyph
      {"\xf0\x9f\x98"
       "a",
       "a"},                         // four bytes cut after three
      {"♪◘☺⌂", ""},                  // glyphs of controls are not keys
      {"\x1b[A\x7f", "\x1b[A\x7f"},  // the terminal's own keys, as sent
  };
  for (const auto& c : cases) ExpectKeys(c.typed, c.keys);
}

// The issue's own line, and letters of the languages callers write in.
TEST(Utf8Keys, CharactersCodePage437LacksBecomeTheirStandIns) {
  ExpectKeys("“Don’t” – € 😀", "\"Don't\" - EUR ");
  ExpectKeys("Wait… — ok", "Wait... - ok");
  ExpectKeys("Łódź, São Paulo, Þór",
             "L\xa2"
             "dz, Sao Paulo, Th\xa2r");
  ExpectKeys("Œuvre© ®™ ¾", "OEuvre(C) (R)TM 3/4");
  ExpectKeys("Ørsted øre Ðð", "Orsted ore Dd");
  ExpectKeys("Šťastný Brașov İstanbul", "Stastny Brasov Istanbul");
  ExpectKeys("a\u2009b\u202fc", "a b c");
}

// The sysop's screen shows a quote's ☺ ♪ ► and a lone ESC as glyphs and acts
// on BEL, BS, TAB, LF, CR and ANSI sequences; the caller gets the same.
TEST(Charset, FileTextReachesTheCallerAsTheSysopsScreenShowsIt) {
  const std::string quote =
      "\x01 Hi\x0e\x10\x0c\x1b"
      "c\x1b[1;33mgold\x1b[0m\a\b\t\r\n\x1b[1\x82";
  const struct {
    Charset charset;
    std::string sent;
  } cases[] = {
      {Charset::Cp437, quote},
      {Charset::Utf8, "☺ Hi♫►♀←c\x1b[1;33mgold\x1b[0m\a\b\t\r\n←[1é"},
      {Charset::Ascii, "o Hid>f<c\x1b[1;33mgold\x1b[0m\a\b\t\r\n<[1e"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileTextToCallerCharset(quote, c.charset), c.sent) << CharsetName(c.charset);
    std::string appended = "\x82";
    AppendFileTextToCallerCharset(appended, quote, c.charset);
    AppendToCallerCharset(appended, "\x82\r\n", c.charset);
    const std::string e = ToCallerCharset("\x82", c.charset);
    EXPECT_EQ(appended, "\x82" + c.sent + e + "\r\n") << CharsetName(c.charset);
  }
  EXPECT_EQ(FileTextToCallerCharset(std::string(1, '\0'), Charset::Utf8), std::string(1, '\0'));
  // Every code below 32 but the console's controls, one glyph or byte each.
  for (int code = 1; code < 32; ++code) {
    const auto byte = static_cast<unsigned char>(code);
    if (IsConsoleControl(byte)) continue;
    EXPECT_EQ(FileTextToCallerCharset(Byte(code), Charset::Utf8), Cp437Glyph(byte)) << code;
    const std::string ascii = FileTextToCallerCharset(Byte(code), Charset::Ascii);
    ASSERT_EQ(ascii.size(), 1u) << code;
    EXPECT_GE(ascii[0], '!') << code;
    EXPECT_LT(ascii[0], 127) << code;
  }
}

// Plain text goes a run at a time; what the runs leave out goes a byte at a
// time. Both must give what each byte gives alone, wherever a run ends: at a
// code above 126, at a control, or with the text. File text without an ESC
// is converted a byte at a time as well.
TEST(Charset, RunsOfPlainTextAsEachByteAlone) {
  std::mt19937 random(11);
  const std::string pool = std::string("ab ~}\x7f\x80\xb3\xff\x01\x0e\a\r\n\t") + Byte(0);
  std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
  for (int trial = 0; trial < 200; ++trial) {
    std::string text(static_cast<size_t>(trial) % 40, ' ');
    for (char& c : text) c = pool[pick(random)];
    for (const Charset charset : {Charset::Cp437, Charset::Utf8, Charset::Ascii}) {
      std::string sent, file;
      for (char c : text) {
        sent += ToCallerCharset(std::string(1, c), charset);
        file += FileTextToCallerCharset(std::string(1, c), charset);
      }
      EXPECT_EQ(ToCallerCharset(text, charset), sent) << trial << " " << CharsetName(charset);
      EXPECT_EQ(FileTextToCallerCharset(text, charset), file)
          << trial << " " << CharsetName(charset);
    }
  }
}

TEST(Charset, Named) {
  const struct {
    std::string_view name;
    std::optional<Charset> charset;
  } cases[] = {
      {"cp437", Charset::Cp437}, {"CP437", Charset::Cp437}, {"utf-8", Charset::Utf8},
      {"UTF8", Charset::Utf8},   {"Utf-8", Charset::Utf8},  {"ascii", Charset::Ascii},
      {"ASCII", Charset::Ascii}, {"", std::nullopt},        {"utf 8", std::nullopt},
      {"latin1", std::nullopt},  {" ascii", std::nullopt},  {"cp4370", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CharsetNamed(c.name), c.charset) << c.name;
}

TEST(Charset, Shown) {
  const struct {
    Charset charset;
    std::string_view shown;
  } cases[] = {
      {Charset::Cp437, "code page 437"},
      {Charset::Utf8, "UTF-8"},
      {Charset::Ascii, "7-bit ASCII"},
  };
  for (const auto& c : cases) EXPECT_EQ(CharsetName(c.charset), c.shown);
}

}  // namespace
}  // namespace aph
