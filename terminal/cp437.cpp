#include "terminal/cp437.h"

#include <array>
#include <map>

namespace aph {
namespace {

constexpr std::array<std::string_view, 32> kLow = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};

constexpr std::array<std::string_view, 128> kHigh = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0"};

bool IsConsoleControl(unsigned char c) {
  return c == 7 || c == 8 || c == 9 || c == 10 || c == 13 || c == 27;
}

}  // namespace

std::string_view Cp437Glyph(unsigned char code) {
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
      if (shown.size() > 1) map.emplace(shown, static_cast<unsigned char>(code));
    }
    return map;
  }();
  const auto found = codes.find(glyph);
  return found == codes.end() ? -1 : found->second;
}

std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 32 && c < 127) || IsConsoleControl(c)) {
      out += ch;
    } else {
      out += Cp437Glyph(c);
    }
  }
  return out;
}

}  // namespace aph
