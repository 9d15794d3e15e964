#include "platform/screen_renderer.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/cp437.h"
#include "platform/host_io.h"

namespace aph {
namespace {

// How long a terminal that takes no more output may hold up the door; past
// that the frame is dropped and the next one repaints.
constexpr int kStalledTerminalMs = 200;

std::string MoveTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

TerminalSize SizeOf(int fd) {
  winsize size{};
  TerminalSize result;
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    result.rows = size.ws_row;
    result.columns = size.ws_col;
  }
  return result;
}

constexpr int kSessionRows = LocalScreen::kRows - 2;

// Where the rows of the local screen land on a terminal of `rows` rows.
struct Viewport {
  int rows;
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
};

// A short terminal shows the session rows nearest the cursor.
Viewport ViewportFor(int cursorRow, int rows) {
  Viewport view{rows};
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
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      frame.cells[row - 1][column - 1] = screen.Cell(row, column);
    }
  }
  frame.row = screen.CursorRow();
  frame.column = screen.CursorColumn();
  frame.cursorVisible = screen.CursorVisible();
  frame.beeps = screen.BeepCount();
  return frame;
}

std::string RenderFrame(const ScreenFrame& before, const ScreenFrame& now, TerminalSize size,
                        bool repaint) {
  std::string out;
  size.rows = std::max(size.rows, 1);
  size.columns = std::max(size.columns, 1);
  const Viewport view = ViewportFor(now.row, size.rows);
  // A view that moved shows other rows in every place: nothing can be kept.
  if (ViewportFor(before.row, size.rows).top != view.top) repaint = true;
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
      const ScreenCell& cell = now.cells[row - 1][column - 1];
      if (!repaint && cell == before.cells[row - 1][column - 1]) continue;
      if (!placeKnown || atRow != shownRow || atColumn != column) out += MoveTo(shownRow, column);
      if (colour != cell.attribute) {
        out += TerminalColour(cell.attribute);
        colour = cell.attribute;
      }
      out += Cp437Glyph(cell.code);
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

std::string FrameText(const ScreenFrame& frame) {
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
      out += Cp437Glyph(cell.code);
    }
    out += "\x1b[0m\r\n";
  }
  return out;
}

void ScreenWriter::Draw(const LocalScreen& screen) {
  if (gone_) return;
  const TerminalSize size = SizeOf(fd_);
  if (size != size_) {
    size_ = size;
    repaint_ = true;
  }
  if (!repaint_ && screen.Generation() == generation_) return;
  const ScreenFrame now = ScreenFrame::Of(screen);
  ScreenFrame before = shown_ ? *shown_ : now;
  before.beeps = beepsRung_;
  const std::string bytes = RenderFrame(before, now, size_, repaint_);
  shown_ = now;
  beepsRung_ = now.beeps;
  generation_ = screen.Generation();
  repaint_ = false;
  Send(bytes);
}

void ScreenWriter::Send(std::string_view bytes) {
  if (gone_) return;
  const Unwritten left =
      WriteWhole(fd_, bytes, [this] { return AwaitWritable(fd_, kStalledTerminalMs); });
  if (left.error != 0) gone_ = true;
  // What the terminal shows now is anybody's guess.
  if (!left.bytes.empty()) repaint_ = true;
}

}  // namespace aph
