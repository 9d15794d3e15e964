#include "terminal/local_screen.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace aph {
namespace {

constexpr int kLargestParameter = 9999;

int AtLeastOne(int value) { return value < 1 ? 1 : value; }

// How many of the `most` bytes at `from` are glyphs (32 and up) before the
// first control, eight at a time while none is among them.
std::size_t GlyphsAtFront(const unsigned char* from, std::size_t most) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::size_t glyphs = 0;
  for (; glyphs + 8 <= most; glyphs += 8) {
    std::uint64_t word;
    std::memcpy(&word, from + glyphs, sizeof word);
    // A byte below 32 sets its high bit here; none of 32 and up does.
    if (((word - 32 * kOnes) & ~word & kHighBits) != 0) break;
  }
  while (glyphs < most && from[glyphs] >= 32) ++glyphs;
  return glyphs;
}

}  // namespace

LocalScreen::LocalScreen() = default;

const ScreenCell& LocalScreen::Cell(int row, int column) const {
  static const ScreenCell outside;
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return outside;
  return cells_[row - 1][column - 1];
}

std::string LocalScreen::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) {
    text += static_cast<char>(Cell(row, column).code);
  }
  return text;
}

// COLOR takes backgrounds 0 to 7 only.
void LocalScreen::SetColour(int fore, int back) { SetAttribute(TextAttribute(fore, back & 7)); }

void LocalScreen::SetAttribute(unsigned char attribute) {
  attribute_ = attribute;
  Changed();
}

void LocalScreen::Locate(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
  Changed();
}

void LocalScreen::ShowCursor(bool visible) {
  cursorVisible_ = visible;
  Changed();
}

void LocalScreen::SetWindow(int top, int bottom) {
  windowTop_ = std::clamp(top, 1, kRows);
  windowBottom_ = std::clamp(bottom, windowTop_, kRows);
  Changed();
}

void LocalScreen::Clear() {
  Blank(windowTop_, 1, kColumns, attribute_);
  for (int row = windowTop_ + 1; row <= windowBottom_; ++row) {
    std::copy(std::begin(cells_[windowTop_ - 1]), std::end(cells_[windowTop_ - 1]),
              std::begin(cells_[row - 1]));
  }
  row_ = windowTop_;
  column_ = 1;
  Changed();
}

void LocalScreen::Print(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    // Up to the row's last column at once; that one wraps as PutGlyph does.
    const size_t run = std::min<size_t>(text.size() - at, kColumns - column_);
    if (run == 0) {
      PutGlyph(static_cast<unsigned char>(text[at++]), attribute_);
      continue;
    }
    ScreenCell* cell = &cells_[row_ - 1][column_ - 1];
    for (const char c : text.substr(at, run)) *cell++ = {static_cast<unsigned char>(c), attribute_};
    column_ += static_cast<int>(run);
    at += run;
  }
  Changed();
}

void LocalScreen::NewLine() {
  column_ = 1;
  LineFeed(attribute_);
  Changed();
}

void LocalScreen::WriteCell(int row, int column, unsigned char code, unsigned char attribute) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return;
  cells_[row - 1][column - 1] = {code, attribute};
  Changed();
}

void LocalScreen::WriteCells(int row, int column, std::string_view codes, unsigned char attribute) {
  if (row < 1 || row > kRows) return;
  const int first = std::max(column, 1);
  const int last =
      static_cast<int>(std::min<long>(column + static_cast<long>(codes.size()) - 1, kColumns));
  if (first > last) return;
  for (int at = first; at <= last; ++at) {
    cells_[row - 1][at - 1] = {static_cast<unsigned char>(codes[at - column]), attribute};
  }
  Changed();
}

void LocalScreen::Beep() {
  ++beeps_;
  Changed();
}

void LocalScreen::AnsiSysWrite(std::string_view bytes) {
  const auto* next = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = next + bytes.size();
  while (next != end) {
    // A file's text is mostly glyphs: a run of them short of the row's end
    // goes straight into the row.
    if (ansiState_ == AnsiState::kText) {
      const std::size_t glyphs = GlyphsAtFront(
          next, std::min<std::size_t>(static_cast<std::size_t>(end - next), kColumns - column_));
      ScreenCell* const cell = &cells_[row_ - 1][column_ - 1];
      const unsigned char attribute = ansiAttribute_;
      for (std::size_t i = 0; i < glyphs; ++i) cell[i] = {next[i], attribute};
      column_ += static_cast<int>(glyphs);
      next += glyphs;
      if (next == end) break;
    }
    ConsoleByte(*next++);
  }
  if (!bytes.empty()) Changed();
}

void LocalScreen::PutGlyph(unsigned char code, unsigned char attribute) {
  cells_[row_ - 1][column_ - 1] = {code, attribute};
  if (column_ < kColumns) {
    ++column_;
  } else {
    column_ = 1;
    LineFeed(attribute);
  }
}

void LocalScreen::LineFeed(unsigned char fill) {
  if (row_ == windowBottom_) {
    ScrollUp(windowTop_, windowBottom_, fill);
  } else if (row_ < kRows) {
    ++row_;
  } else {
    ScrollUp(1, kRows, fill);
  }
}

void LocalScreen::ScrollUp(int top, int bottom, unsigned char fill) {
  for (int row = top; row < bottom; ++row) {
    std::copy(std::begin(cells_[row]), std::end(cells_[row]), std::begin(cells_[row - 1]));
  }
  Blank(bottom, 1, kColumns, fill);
}

void LocalScreen::Blank(int row, int fromColumn, int toColumn, unsigned char attribute) {
  for (int column = fromColumn; column <= toColumn; ++column) {
    cells_[row - 1][column - 1] = {' ', attribute};
  }
}

void LocalScreen::ConsoleByte(unsigned char byte) {
  switch (ansiState_) {
    case AnsiState::kText:
      if (byte < 32) {
        ConsoleControl(byte);
      } else {
        PutGlyph(byte, ansiAttribute_);
      }
      return;
    case AnsiState::kEscape:
      if (byte == '[') {
        StartSequence();
      } else if (byte < 32) {
        ansiState_ = AnsiState::kText;
        ConsoleControl(byte);
      } else {
        // A two-byte escape that ANSI.SYS does not know: swallowed whole.
        ansiState_ = AnsiState::kText;
      }
      return;
    case AnsiState::kCsi:
      CsiByte(byte);
      return;
    case AnsiState::kCsiQuoted:
      // Key reassignment strings (ESC [ 0;59;"dir";13 p) may hold anything.
      if (byte == '"') ansiState_ = AnsiState::kCsi;
      return;
  }
}

void LocalScreen::ConsoleControl(unsigned char byte) {
  switch (byte) {
    case 7:
      ++beeps_;
      break;
    case 8:
      if (column_ > 1) --column_;
      break;
    case 9:
      do {
        PutGlyph(' ', ansiAttribute_);
      } while ((column_ - 1) % 8 != 0);
      break;
    case 10:
      LineFeed(ansiAttribute_);
      break;
    case 13:
      column_ = 1;
      break;
    case 27:
      ansiState_ = AnsiState::kEscape;
      break;
    default:
      PutGlyph(byte, ansiAttribute_);
  }
}

void LocalScreen::StartSequence() {
  ansiState_ = AnsiState::kCsi;
  parameters_[0] = 0;
  parameterCount_ = 1;
  sequenceUnknown_ = false;
}

void LocalScreen::CsiByte(unsigned char byte) {
  if (byte >= '0' && byte <= '9') {
    int& parameter = parameters_[parameterCount_ - 1];
    parameter = std::min(parameter * 10 + (byte - '0'), kLargestParameter);
  } else if (byte == ';') {
    if (parameterCount_ < kMaxParameters) {
      parameters_[parameterCount_++] = 0;
    } else {
      parameters_[parameterCount_ - 1] = 0;
    }
  } else if (byte == '"') {
    ansiState_ = AnsiState::kCsiQuoted;
  } else if ((byte >= 0x20 && byte <= 0x2f) || (byte >= 0x3a && byte <= 0x3f)) {
    // Intermediates and private markers (ESC [ ? 7 h, ESC [ = 3 h) select modes
    // that an 80 x 25 colour screen keeps as they are.
    sequenceUnknown_ = true;
  } else if (byte >= 0x40 && byte <= 0x7e) {
    ansiState_ = AnsiState::kText;
    if (!sequenceUnknown_) RunCsi(byte);
  } else if (byte == 27) {
    ansiState_ = AnsiState::kEscape;
  } else if (byte != 0x7f) {
    // A broken sequence ends here; the byte is text again.
    ansiState_ = AnsiState::kText;
    ConsoleByte(byte);
  }
}

void LocalScreen::RunCsi(unsigned char final) {
  const int first = parameters_[0];
  switch (final) {
    case 'H':
    case 'f':
      row_ = std::clamp(AtLeastOne(first), 1, kRows);
      column_ = std::clamp(AtLeastOne(parameterCount_ > 1 ? parameters_[1] : 0), 1, kColumns);
      break;
    case 'A':
      row_ = std::max(1, row_ - AtLeastOne(first));
      break;
    case 'B':
      row_ = std::min(kRows, row_ + AtLeastOne(first));
      break;
    case 'C':
      column_ = std::min(kColumns, column_ + AtLeastOne(first));
      break;
    case 'D':
      column_ = std::max(1, column_ - AtLeastOne(first));
      break;
    case 'J':
      if (first == 2) {
        for (int row = 1; row <= kRows; ++row) Blank(row, 1, kColumns, ansiAttribute_);
        row_ = 1;
        column_ = 1;
      }
      break;
    case 'K':
      Blank(row_, column_, kColumns, ansiAttribute_);
      break;
    case 'm':
      SelectGraphicRendition();
      break;
    case 's':
      savedRow_ = row_;
      savedColumn_ = column_;
      break;
    case 'u':
      row_ = savedRow_;
      column_ = savedColumn_;
      break;
    default:
      break;
  }
}

void LocalScreen::SelectGraphicRendition() {
  for (int i = 0; i < parameterCount_; ++i) {
    const int p = parameters_[i];
    const int fore = ansiAttribute_ & 7;
    const int back = (ansiAttribute_ >> 4) & 7;
    if (p == 0) {
      ansiAttribute_ = 7;
    } else if (p == 1) {
      ansiAttribute_ |= 8;
    } else if (p == 5) {
      ansiAttribute_ |= 128;
    } else if (p == 7) {
      ansiAttribute_ = static_cast<unsigned char>((ansiAttribute_ & 0x88) | (fore << 4) | back);
    } else if (p == 8) {
      ansiAttribute_ = static_cast<unsigned char>((ansiAttribute_ & 0xf0) | back);
    } else if (p >= 30 && p <= 37) {
      ansiAttribute_ = static_cast<unsigned char>((ansiAttribute_ & ~7) | kColourOrderSwap[p - 30]);
    } else if (p >= 40 && p <= 47) {
      ansiAttribute_ =
          static_cast<unsigned char>((ansiAttribute_ & ~0x70) | (kColourOrderSwap[p - 40] << 4));
    }
  }
}

LocalScreen& TheLocalScreen() {
  static LocalScreen screen;
  return screen;
}

}  // namespace aph
