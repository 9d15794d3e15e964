/*
 * Translates between code page 437 and UTF-8 and checks UTF-8 text. Two glyph tables feed
 * Cp437Glyph, and Cp437CodeOf builds its reverse map from that same function, so the two
 * directions cannot drift apart. StandIn covers characters the code page lacks, and Utf8Keys tries
 * it only after Cp437CodeOf finds nothing. Both maps are built on first use and hold views into
 * static text, so the views handed out stay valid for the whole run.
 */
#include "terminal/cp437.h"

#include <array>
#include <map>

namespace aph {
namespace {

// Indexed by the code itself; code 0 shows as a blank.
constexpr std::array<std::string_view, 32> kLow = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};

// Indexed by code less 128: "é" stands at index 2 and so is code 130. An entry added or dropped in
// the middle would shift every code after it.
constexpr std::array<std::string_view, 128> kHigh = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0"};

// The characters typed most often that code page 437 lacks, a group to each
// stand-in: the rest of Latin-1 and Latin Extended-A, the Romanian commas,
// and the punctuation that word processors and phones put in for ASCII's.
// A stand-in has no blank, so a word wrap never splits one.
struct StandInGroup {
  std::string_view characters;
  std::string_view standIn;
};
// StandIn cuts each group into characters by their lead bytes, so a group may hold only multi-byte
// characters: an ASCII one has sequence length 0 and the cutting loop would never move on. If a
// character stood in two groups, the first would win.
constexpr StandInGroup kStandIns[] = {
    {"ÀÁÂÃĀĂĄ", "A"},
    {"ãāăą", "a"},
    {"ĆĈĊČ", "C"},
    {"ćĉċč", "c"},
    {"ÐĎĐ", "D"},
    {"ðďđ", "d"},
    {"ÈÊËĒĔĖĘĚ", "E"},
    {"ēĕėęě", "e"},
    {"ĜĞĠĢ", "G"},
    {"ĝğġģ", "g"},
    {"ĤĦ", "H"},
    {"ĥħ", "h"},
    {"ÌÍÎÏĨĪĬĮİ", "I"},
    {"ĩīĭįı", "i"},
    {"Ĳ", "IJ"},
    {"ĳ", "ij"},
    {"Ĵ", "J"},
    {"ĵ", "j"},
    {"Ķ", "K"},
    {"ķĸ", "k"},
    {"ĹĻĽĿŁ", "L"},
    {"ĺļľŀł", "l"},
    {"ŃŅŇŊ", "N"},
    {"ńņňŉŋ", "n"},
    {"ÒÓÔÕØŌŎŐ", "O"},
    {"õøōŏő", "o"},
    {"Œ", "OE"},
    {"œ", "oe"},
    {"ŔŖŘ", "R"},
    {"ŕŗř", "r"},
    {"ŚŜŞŠȘ", "S"},
    {"śŝşšșſ", "s"},
    {"ŢŤŦȚ", "T"},
    {"ţťŧț", "t"},
    {"ÙÚÛŨŪŬŮŰŲ", "U"},
    {"ũūŭůűų", "u"},
    {"Ŵ", "W"},
    {"ŵ", "w"},
    {"ÝŶŸ", "Y"},
    {"ýŷ", "y"},
    {"ŹŻŽ", "Z"},
    {"źżž", "z"},
    {"Þ", "Th"},
    {"þ", "th"},
    {"‘’‚‛′´", "'"},
    {"“”„‟″", "\""},
    {"‹", "<"},
    {"›", ">"},
    {"‐‑‒–—―−", "-"},
    {"…", "..."},
    {"€", "EUR"},
    {"™", "TM"},
    {"©", "(C)"},
    {"®", "(R)"},
    {"×", "x"},
    {"¹", "1"},
    {"³", "3"},
    {"¾", "3/4"},
    {"¦", "|"},
    {"¸", ","},
    {"⁄∕", "/"},
    {"ˆ", "^"},
    {"˜", "~"},
    {"\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200a\u202f\u205f", " "},
};

}  // namespace

bool IsConsoleControl(unsigned char code) {
  return code == 7 || code == 8 || code == 9 || code == 10 || code == 13 || code == 27;
}

std::string_view Cp437Glyph(unsigned char code) {
  // Gives the plain ASCII codes static storage, so that the one-byte view returned for them
  // outlives the call, as the views of the literals do.
  static const std::array<char, 128> ascii = [] {
    std::array<char, 128> a{};
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<char>(i);
    return a;
  }();
  if (code < 32) return kLow[code];
  if (code == 127) return "⌂";
  if (code > 127) return kHigh[code - 128];
  return std::string_view(&ascii[code], 1);
}

int Cp437CodeOf(std::string_view glyph) {
  static const std::map<std::string_view, unsigned char> codes = [] {
    std::map<std::string_view, unsigned char> map;
    for (int code = 1; code < 256; ++code) {
      const std::string_view shown = Cp437Glyph(static_cast<unsigned char>(code));
      // Leaves out the one-byte glyphs, so looking up "A" gives -1 and callers must handle ASCII
      // themselves. Control codes are kept: "♪" gives 13, which is why Utf8Keys checks for results
      // below 128.
      if (shown.size() > 1) map.emplace(shown, static_cast<unsigned char>(code));
    }
    return map;
  }();
  const auto found = codes.find(glyph);
  return found == codes.end() ? -1 : found->second;
}

std::string_view StandIn(std::string_view character) {
  static const std::map<std::string_view, std::string_view> standIns = [] {
    std::map<std::string_view, std::string_view> map;
    for (const StandInGroup& group : kStandIns) {
      for (std::size_t at = 0; at < group.characters.size();) {
        const std::size_t length =
            Utf8SequenceLength(static_cast<unsigned char>(group.characters[at]));
        map.emplace(group.characters.substr(at, length), group.standIn);
        at += length;
      }
    }
    return map;
  }();
  const auto found = standIns.find(character);
  return found == standIns.end() ? std::string_view() : found->second;
}

// Returns 0 for every byte that cannot start a multi-byte sequence: ASCII, continuation bytes,
// 0xc0 and 0xc1, which could only begin overlong forms, and 0xf5 upward, which lies past U+10FFFF.
std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

bool IsUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    const size_t length = Utf8SequenceLength(lead);
    // The length must be checked before the second byte is read, or a sequence cut off by the end
    // of the text would be read past its end.
    if (length == 0 || text.size() - at < length) return false;
    // The second byte's range shuts out the overlong forms, the surrogates
    // and what lies past U+10FFFF.
    const auto second = static_cast<unsigned char>(text[at + 1]);
    // For example, e0 9f bf would spell U+07FF, which fits in two bytes, so after e0 the range
    // starts at a0. Likewise ed a0 80 would be the surrogate U+D800, and f4 90 80 80 would be
    // U+110000.
    const unsigned char lowest = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
    const unsigned char highest = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
    if (second < lowest || second > highest) return false;
    for (size_t next = 2; next < length; ++next) {
      if (!IsContinuation(static_cast<unsigned char>(text[at + next]))) return false;
    }
    at += length;
  }
  return true;
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Console controls pass through as bytes, so line ends and ESC sequences keep working. Other
    // codes below 32, and 127, become glyphs: a form feed, 12, comes out as "♀".
    if ((c >= 32 && c < 127) || IsConsoleControl(c)) {
      out += ch;
    } else {
      out += Cp437Glyph(c);
    }
  }
  return out;
}

}  // namespace aph
