#include "terminal/screen_renderer.h"

#include <algorithm>

namespace aph {
namespace {

std::string MoveTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

constexpr int kSessionRows = LocalScreen::kRows - 2;
// The status rows' right-hand fields, the minutes and the clock, and the
// blank before them.
constexpr int kStatusTailFirst = 70;
constexpr int kStatusTailLast = 79;

// Where the cells of the local screen land on a terminal of `rows` x
// `columns`.
struct Viewport {
  int rows;
  int columns;
  int top = 1;                     // the first session row shown
  int sessionRows = kSessionRows;  // how many are shown

  // The terminal row that shows `row`; 0 when none does.
  int TerminalRow(int row) const {
    if (rows >= LocalScreen::kRows) return row;
    if (row > kSessionRows) return std::max(0, rows - (LocalScreen::kRows - row));
    return row >= top && row < top + sessionRows ? row - top + 1 : 0;
  }
  int CursorRow(int row) const {
    const int shown = TerminalRow(row);
    return shown > 0 ? shown : std::min(row, rows);
  }
  // The cell of `row` that the terminal's `column` shows. A narrow terminal
  // shows the start of each status row (the node, the caller's name) and, at
  // its right edge, the minutes and the clock; the middle is left out.
  int LocalColumn(int row, int column) const {
    if (columns >= LocalScreen::kColumns || row <= kSessionRows) return column;
    const int tail = kStatusTailLast - kStatusTailFirst + 1;
    if (column <= columns - tail) return column;
    return kStatusTailLast - (columns - column);
  }
};

// A short terminal shows the session rows nearest the cursor.
Viewport ViewportFor(int cursorRow, TerminalSize size) {
  Viewport view{size.rows, size.columns};
  const int rows = size.rows;
  if (rows >= LocalScreen::kRows) return view;
  view.sessionRows = std::max(0, rows - 2);
  const int row = std::clamp(cursorRow, 1, kSessionRows);
  view.top = std::clamp(row - view.sessionRows + 1, 1, kSessionRows - view.sessionRows + 1);
  return view;
}

}  // namespace

std::string TerminalColour(unsigned char attribute) {
  const int fore = attribute & 15;
  std::string sgr = "\x1b[0;";
  if (attribute & 128) sgr += "5;";
  sgr += std::to_string((fore >= 8 ? 90 : 30) + kColourOrderSwap[fore & 7]);
  sgr += ';';
  sgr += std::to_string(40 + kColourOrderSwap[(attribute >> 4) & 7]);
  sgr += 'm';
  return sgr;
}

ScreenFrame ScreenFrame::Of(const LocalScreen& screen) {
  ScreenFrame frame;
  // A row's cells lie side by side in the screen.
  for (int row = 1; row <= LocalScreen::kRows; ++row)
    std::copy_n(&screen.Cell(row, 1), LocalScreen::kColumns, frame.cells[row - 1]);
  frame.row = screen.CursorRow();
  frame.column = screen.CursorColumn();
  frame.cursorVisible = screen.CursorVisible();
  frame.beeps = screen.BeepCount();
  return frame;
}

std::string RenderFrame(const ScreenFrame& before, const ScreenFrame& now, TerminalSize size,
                        Charset charset, bool repaint) {
  std::string out;
  size.rows = std::max(size.rows, 1);
  size.columns = std::max(size.columns, 1);
  const Viewport view = ViewportFor(now.row, size);
  // A view that moved shows other rows in every place: nothing can be kept.
  if (ViewportFor(before.row, size).top != view.top) repaint = true;
  bool placeKnown = !repaint;
  int atRow = view.CursorRow(before.row);
  int atColumn = std::min(before.column, size.columns);
  std::optional<unsigned char> colour;
  if (repaint) out += "\x1b[0m\x1b[2J";

  const int columns = std::min(LocalScreen::kColumns, size.columns);
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    const int shownRow = view.TerminalRow(row);
    if (shownRow == 0) continue;
    for (int column = 1; column <= columns; ++column) {
      const int shownColumn = view.LocalColumn(row, column);
      const ScreenCell& cell = now.cells[row - 1][shownColumn - 1];
      if (!repaint && cell == before.cells[row - 1][shownColumn - 1]) continue;
      if (!placeKnown || atRow != shownRow || atColumn != column) out += MoveTo(shownRow, column);
      if (colour != cell.attribute) {
        out += TerminalColour(cell.attribute);
        colour = cell.attribute;
      }
      out += ScreenGlyph(cell.code, charset);
      // After the last column the terminal holds the cursor there, waiting
      // to wrap; where the next glyph goes is then its own business.
      placeKnown = column < size.columns;
      atRow = shownRow;
      atColumn = column + 1;
    }
  }

  const int cursorRow = view.CursorRow(now.row);
  const int cursorColumn = std::min(now.column, size.columns);
  if (!placeKnown || atRow != cursorRow || atColumn != cursorColumn) {
    out += MoveTo(cursorRow, cursorColumn);
  }
  if (repaint || now.cursorVisible != before.cursorVisible) {
    out += now.cursorVisible ? "\x1b[?25h" : "\x1b[?25l";
  }
  for (int beep = before.beeps; beep < now.beeps; ++beep) out += '\a';
  return out;
}

std::string FrameText(const ScreenFrame& frame, Charset charset) {
  const auto blank = [](const ScreenCell& cell) {
    return (cell.code == ' ' || cell.code == 0) && (cell.attribute & 0x70) == 0;
  };
  int lengths[LocalScreen::kRows] = {};
  int lastRow = 0;
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    const ScreenCell* cells = frame.cells[row - 1];
    int& length = lengths[row - 1];
    for (length = LocalScreen::kColumns; length > 0 && blank(cells[length - 1]); --length) {
    }
    if (length > 0) lastRow = row;
  }
  std::string out;
  for (int row = 1; row <= lastRow; ++row) {
    std::optional<unsigned char> colour;
    for (int column = 1; column <= lengths[row - 1]; ++column) {
      const ScreenCell& cell = frame.cells[row - 1][column - 1];
      if (colour != cell.attribute) {
        out += TerminalColour(cell.attribute);
        colour = cell.attribute;
      }
      out += ScreenGlyph(cell.code, charset);
    }
    out += "\x1b[0m\r\n";
  }
  return out;
}

}  // namespace aph
