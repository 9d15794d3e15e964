#include "terminal/local_screen.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace aph {
namespace {

constexpr int kLargestParameter = 9999;

int AtLeastOne(int value) { return value < 1 ? 1 : value; }

// Whether the `N` bytes at `from` are all glyphs (32 and up), looked at a word
// at a time.
template <std::size_t N>
bool AllGlyphs(const unsigned char* from) {
  using Word = std::conditional_t<N % 8 == 0, std::uint64_t, std::uint32_t>;
  constexpr Word kOnes = static_cast<Word>(0x0101010101010101);
  Word controls = 0;
  for (std::size_t at = 0; at < N; at += sizeof(Word)) {
    Word word;
    std::memcpy(&word, from + at, sizeof word);
    // A byte below 32 sets its high bit here; none of 32 and up does.
    controls |= (word - 32 * kOnes) & ~word;
  }
  return (controls & 0x80 * kOnes) == 0;
}

// `N` codes into their cells in one attribute. Read through an array of its
// own, which the cells cannot overlap, the codes go a vector at a time.
template <std::size_t N>
void FillBlock(ScreenCell* cell, const unsigned char* from, unsigned char attribute) {
  unsigned char codes[N];
  std::memcpy(codes, from, N);
  for (std::size_t i = 0; i < N; ++i) cell[i] = {codes[i], attribute};
}

// A block of `N` codes at `put` into their cells, when it fits in `most` and,
// with `kGlyphsOnly`, holds no control; `put` moves past it.
template <std::size_t N, bool kGlyphsOnly>
void PutBlock(ScreenCell* cell, const unsigned char* from, std::size_t most,
              unsigned char attribute, std::size_t& put) {
  if (put + N > most || (kGlyphsOnly && !AllGlyphs<N>(from + put))) return;
  FillBlock<N>(cell + put, from + put, attribute);
  put += N;
}

// Puts the codes at the front of the `most` bytes at `from` into the cells from
// `cell` on, in one attribute, and returns how many; with `kGlyphsOnly`, the
// first control (below 32) ends them.
template <bool kGlyphsOnly>
std::size_t PutCodes(ScreenCell* cell, const unsigned char* from, std::size_t most,
                     unsigned char attribute) {
  constexpr std::size_t kBlock = 32;
  std::size_t put = 0;
  // Whole blocks; the last one ends where the run does, putting the same
  // codes again in the cells it shares with the block before.
  while (most >= kBlock && put < most) {
    const std::size_t at = std::min(put, most - kBlock);
    if (kGlyphsOnly && !AllGlyphs<kBlock>(from + at)) break;
    FillBlock<kBlock>(cell + at, from + at, attribute);
    put = at + kBlock;
  }
  if (put == most) return put;
  // A short run, or the codes before a control.
  PutBlock<16, kGlyphsOnly>(cell, from, most, attribute, put);
  PutBlock<8, kGlyphsOnly>(cell, from, most, attribute, put);
  PutBlock<4, kGlyphsOnly>(cell, from, most, attribute, put);
  for (; put < most && (!kGlyphsOnly || from[put] >= 32); ++put) cell[put] = {from[put], attribute};
  return put;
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
  for (int row = windowTop_; row <= windowBottom_; ++row) Blank(row, 1, kColumns, attribute_);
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
    PutCodes<false>(&cells_[row_ - 1][column_ - 1],
                    reinterpret_cast<const unsigned char*>(&text[at]), run, attribute_);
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
  PutCodes<false>(&cells_[row - 1][first - 1],
                  reinterpret_cast<const unsigned char*>(&codes[first - column]),
                  static_cast<std::size_t>(last - first + 1), attribute);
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
    if (ansiState_ != AnsiState::kText) {
      ConsoleByte(*next++);
    } else if (*next < 32) {
      ConsoleControl(*next++);
    } else if (column_ == kColumns) {
      PutGlyph(*next++, ansiAttribute_);
    } else {
      // A file's text is mostly glyphs: a run of them short of the row's end
      // goes straight into the row.
      const std::size_t room =
          std::min<std::size_t>(static_cast<std::size_t>(end - next), kColumns - column_);
      const std::size_t glyphs =
          PutCodes<true>(&cells_[row_ - 1][column_ - 1], next, room, ansiAttribute_);
      column_ += static_cast<int>(glyphs);
      next += glyphs;
    }
  }
  if (!bytes.empty()) Changed();
}

void LocalScreen::AnsiSysLineEnd() {
  if (ansiState_ != AnsiState::kText) {
    AnsiSysWrite("\r\n");
    return;
  }
  ConsoleControl('\r');
  ConsoleControl('\n');
  Changed();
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
  // The rows lie one after another, so the window moves up in one go.
  std::memmove(cells_[top - 1], cells_[top],
               sizeof cells_[0] * static_cast<std::size_t>(bottom - top));
  Blank(bottom, 1, kColumns, fill);
}

void LocalScreen::Blank(int row, int fromColumn, int toColumn, unsigned char attribute) {
  if (blanks_[0].attribute != attribute) {
    std::fill(std::begin(blanks_), std::end(blanks_), ScreenCell{' ', attribute});
  }
  std::memcpy(&cells_[row - 1][fromColumn - 1], &blanks_[fromColumn - 1],
              sizeof(ScreenCell) * static_cast<std::size_t>(toColumn - fromColumn + 1));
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
