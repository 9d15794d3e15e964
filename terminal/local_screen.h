#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace aph {

// One cell of the PC text screen: a code page 437 byte and its attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct ScreenCell {
  unsigned char code = ' ';
  unsigned char attribute = 7;
  bool operator==(const ScreenCell&) const = default;
};

// PC colour numbers in ANSI order, and ANSI's in PC order: the PC counts blue
// before red, and swapping the two is its own inverse.
constexpr unsigned char kColourOrderSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The attribute byte the PC packs for `fore` (16 and up blinking) on `back`;
// a `back` of 8 or more sets the blink bit as well.
constexpr unsigned char TextAttribute(int fore, int back) {
  const int attribute = (back % 16) * 16 + fore % 16 + ((fore & 16) != 0 ? 128 : 0);
  return static_cast<unsigned char>((attribute % 256 + 256) % 256);
}

// The sysop's 80 x 25 colour text screen as plain data. Positions are 1-based.
// The door writes here; a renderer shows it on a host terminal, tests read it.
class LocalScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  LocalScreen();

  const ScreenCell& Cell(int row, int column) const;
  // The characters of a row, trailing blanks included (tests compare rows).
  std::string RowText(int row) const;
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  bool CursorVisible() const { return cursorVisible_; }
  unsigned char Attribute() const { return attribute_; }
  int WindowTop() const { return windowTop_; }
  int WindowBottom() const { return windowBottom_; }
  int BeepCount() const { return beeps_; }
  // Grows with every change, so a renderer can skip an unchanged screen.
  std::uint64_t Generation() const { return generation_; }

  // Colour fore 0-31 (16 and up blinking) on back 0-7, as BASIC's COLOR,
  // which takes backgrounds 0 to 7 only. Set several times by every text
  // shown, so kept where the compiler sees it.
  void SetColour(int fore, int back) { SetAttribute(TextAttribute(fore, back & 7)); }
  void SetAttribute(unsigned char attribute) {
    attribute_ = attribute;
    Changed();
  }
  void Locate(int row, int column);
  void ShowCursor(bool visible);
  // The rows that printing and line ends scroll (BASIC's VIEW PRINT).
  void SetWindow(int top, int bottom);
  // Clears the text window in the current attribute; cursor to its top left.
  void Clear();
  // Writes the characters at the cursor without ending the line; every byte is
  // a glyph, control codes included. A character written in column 80 moves the
  // cursor to the next row, scrolling the window.
  void Print(std::string_view text);
  // Cursor to column 1 of the next row; at the window's bottom the window
  // scrolls, and below the window (row 25) the whole screen does.
  void NewLine();
  // Writes one cell without moving the cursor (BIOS write character and attribute).
  void WriteCell(int row, int column, unsigned char code, unsigned char attribute);
  // WriteCell of each code in turn from `column` rightwards; the cells off
  // the screen are left out.
  void WriteCells(int row, int column, std::string_view codes, unsigned char attribute);
  void Beep();
  // Text sent to the DOS console device: ANSI.SYS sequences (cursor moves,
  // colours, clear, save and restore cursor) act; other bytes print, with
  // CR, LF, BS, TAB and BEL acting as on a console. ANSI.SYS keeps a colour
  // of its own (grey on black at first), apart from SetColour's. Line ends
  // scroll the text window, so the status rows below it stay where they are.
  void AnsiSysWrite(std::string_view bytes);
  // AnsiSysWrite("\r\n"), which ends every line a listing shows; outside a
  // sequence it is a line end and nothing to parse.
  void AnsiSysLineEnd();

 private:
  enum class AnsiState : unsigned char { kText, kEscape, kCsi, kCsiQuoted };
  static constexpr int kMaxParameters = 16;

  void Changed() { ++generation_; }
  void PutGlyph(unsigned char code, unsigned char attribute);
  void LineFeed(unsigned char fill);
  void ScrollUp(int top, int bottom, unsigned char fill);
  void Blank(int row, int fromColumn, int toColumn, unsigned char attribute);
  void ConsoleByte(unsigned char byte);
  void ConsoleControl(unsigned char byte);
  void StartSequence();
  void CsiByte(unsigned char byte);
  void RunCsi(unsigned char final);
  void SelectGraphicRendition();

  ScreenCell cells_[kRows][kColumns];
  // A row of blanks in the attribute last blanked in, copied by every blank.
  ScreenCell blanks_[kColumns];
  int row_ = 1;
  int column_ = 1;
  bool cursorVisible_ = true;
  unsigned char attribute_ = 7;
  int windowTop_ = 1;
  int windowBottom_ = kRows;
  int beeps_ = 0;
  std::uint64_t generation_ = 0;
  // ANSI.SYS parser state carried between writes (a sequence may be split).
  // Parameters past the last slot overwrite it, so no sequence grows memory.
  AnsiState ansiState_ = AnsiState::kText;
  unsigned char ansiAttribute_ = 7;
  int parameters_[kMaxParameters] = {};
  int parameterCount_ = 0;
  bool sequenceUnknown_ = false;
  int savedRow_ = 1;
  int savedColumn_ = 1;
};

// The one local screen of the program.
LocalScreen& TheLocalScreen();

}  // namespace aph
