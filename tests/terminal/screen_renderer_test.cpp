/*
 * Checks the bytes RenderFrame sends to turn one ScreenFrame into another, and the coloured text
 * FrameText makes of a frame. The table cases change a copy of a blank frame and compare the
 * output byte for byte, so cursor moves, colour codes and their order count. The repaint tests
 * pass the same frame twice, which leaves the last argument as the reason to draw. For terminals
 * under 25 rows or 80 columns the tests follow which session rows and status columns stay in view,
 * partly by playing the bytes back into rows of text.
 */
#include "terminal/screen_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace aph {
namespace {

// Row and column count from 1, as in the escape codes, while the cells count from 0. Each byte of
// `text` fills one cell, so the text has to end by column 80. The frame's cursor stays where it
// was.
void Put(ScreenFrame& frame, int row, int column, std::string_view text, unsigned char attribute) {
  for (char c : text) {
    frame.cells[row - 1][column++ - 1] = {static_cast<unsigned char>(c), attribute};
  }
}

// Turns the blank frame into one with `text` at the top left and the cursor
// just after it.
std::function<void(ScreenFrame&)> Typed(std::string text, unsigned char attribute) {
  // Captured by value, since the lambda is called long after `text` has gone.
  return [=](ScreenFrame& f) {
    Put(f, 1, 1, text, attribute);
    // With the cursor right after the text, the expected bytes need no closing move: "A" ends at
    // column 2, where the terminal's own cursor already is.
    f.column = 1 + static_cast<int>(text.size());
  };
}

struct RenderCase {
  const char* name;
  std::function<void(ScreenFrame&)> change;  // turns the blank frame into the new one
  TerminalSize size;
  std::string bytes;
  Charset charset = Charset::Utf8;
};

class Rendering : public ::testing::TestWithParam<RenderCase> {};

TEST_P(Rendering, SendsOnlyWhatChanged) {
  const RenderCase& c = GetParam();
  const ScreenFrame before;
  ScreenFrame now = before;
  c.change(now);
  // Without a repaint, only the difference between the two frames may show up in the bytes.
  EXPECT_EQ(RenderFrame(before, now, c.size, c.charset, false), c.bytes);
}

const TerminalSize kFull;
// Control codes, NUL among them, with 255 and DEL: each is drawn as a glyph
// or a stand-in.
const std::string kControlRange("\x01\x07\x0a\x0d\x1b\x00\xff\x7f", 8);

INSTANTIATE_TEST_SUITE_P(
    Frames, Rendering,
    ::testing::ValuesIn(std::vector<RenderCase>{
        {"NothingChanged", [](ScreenFrame&) {}, kFull, ""},
        {"OneCellAtTheCursor", Typed("A", 7), kFull, "\x1b[0;37;40mA"},
        {"CellAwayFromTheCursor", [](ScreenFrame& f) { Put(f, 5, 10, "x", 0x1e); }, kFull,
         "\x1b[5;10H\x1b[0;93;44mx\x1b[1;1H"},
        {"RunInOneColourNeedsOneMove",
         [](ScreenFrame& f) {
           // Drawing three cells from column 1 leaves the terminal at column 4, the frame's own
           // cursor column, so no second move follows.
           Put(f, 2, 1, "abc", 7);
           f.row = 2;
           f.column = 4;
         },
         kFull, "\x1b[2;1H\x1b[0;37;40mabc"},
        {"ColourChangesOnlyWhereTheAttributeDoes",
         [](ScreenFrame& f) {
           // The high bit of the foreground picks the bright SGR range: 0x0a is 8 + 2, bright
           // green, hence 92, and 0x0c is bright red, 91. Cells c and d share an attribute and so
           // share one colour code.
           Put(f, 1, 1, "ab", 0x0a);
           Put(f, 1, 3, "c", 0x0c);
           Put(f, 1, 4, "d", 0x0c);
           f.column = 5;
         },
         kFull, "\x1b[0;92;40mab\x1b[0;91;40mcd"},
        {"UnchangedGapIsSkipped",
         [](ScreenFrame& f) {
           // Columns 2 to 4 are unchanged, so a move jumps to column 5. The colour still holds
           // after the move and is not sent again.
           Put(f, 3, 1, "a", 7);
           Put(f, 3, 5, "b", 7);
         },
         kFull, "\x1b[3;1H\x1b[0;37;40ma\x1b[3;5Hb\x1b[1;1H"},
        {"AttributeOnlyChange", [](ScreenFrame& f) { Put(f, 1, 1, " ", 0x70); }, kFull,
         "\x1b[0;30;47m \x1b[1;1H"},
        {"DarkColoursOnEveryBackground",
         [](ScreenFrame& f) {
           // The attribute has blue as bit 1 and red as bit 4, SGR the other way round. So 0x71,
           // blue on light grey, becomes 34;47, and 0x44, red on red, becomes 31;41.
           Put(f, 1, 1, "r", 0x71);
           Put(f, 1, 2, "g", 0x62);
           Put(f, 1, 3, "b", 0x53);
           Put(f, 1, 4, "m", 0x44);
           f.column = 5;
         },
         kFull, "\x1b[0;34;47mr\x1b[0;32;43mg\x1b[0;36;45mb\x1b[0;31;41mm"},
        {"BlinkIsSgr5", Typed("!", 0x80 | 0x70 | 4), kFull, "\x1b[0;5;31;47m!"},
        {"BoxCharactersAsUtf8", Typed("\xc9\xcd\xbb", 0x0f), kFull, "\x1b[0;97;40m╔═╗"},
        {"ControlRangeCodesAsGlyphs", Typed(kControlRange, 7), kFull, "\x1b[0;37;40m☺•◙♪← \u00a0⌂"},
        {"BoxCharactersAsCodePage437", Typed("\xc9\xcd\xbb\xdf\x82", 0x0f), kFull,
         "\x1b[0;97;40m\xc9\xcd\xbb\xdf\x82", Charset::Cp437},
        {"BoxCharactersAsAscii", Typed("\xc9\xcd\xbb\xdf\x82", 0x0f), kFull, "\x1b[0;97;40m+-+#e",
         Charset::Ascii},
        {"ControlRangeCodesAsCodePage437StandIns", Typed(kControlRange, 7), kFull,
         "\x1b[0;37;40mo*#d< \xff^", Charset::Cp437},
        {"ControlRangeCodesAsAsciiStandIns", Typed(kControlRange, 7), kFull,
         "\x1b[0;37;40mo*#d<  ^", Charset::Ascii},
        {"CursorMoveOnly",
         [](ScreenFrame& f) {
           f.row = 10;
           f.column = 20;
         },
         kFull, "\x1b[10;20H"},
        {"CursorHidden", [](ScreenFrame& f) { f.cursorVisible = false; }, kFull, "\x1b[?25l"},
        {"NewBeeps", [](ScreenFrame& f) { f.beeps = 2; }, kFull, "\a\a"},
        {"LastColumnLeavesThePlaceUnknown",
         [](ScreenFrame& f) {
           // Terminals differ in whether the cursor wraps at once after column 80. That is why "y"
           // gets a move of its own, although 2;1 is just where a wrapping terminal would stand.
           Put(f, 1, 80, "z", 7);
           Put(f, 2, 1, "y", 7);
           f.row = 2;
           f.column = 2;
         },
         kFull, "\x1b[1;80H\x1b[0;37;40mz\x1b[2;1Hy"},
        {"NarrowTerminalClipsCellsAndCursor",
         [](ScreenFrame& f) {
           // Only "q" fits, since "r" would land in column 41. The cursor is held at column 40,
           // and its move is sent because drawing the last column left the place unknown.
           Put(f, 1, 40, "qr", 7);
           f.column = 80;
         },
         TerminalSize{25, 40}, "\x1b[1;40H\x1b[0;37;40mq\x1b[1;40H"},
        {"ShortTerminalKeepsTheStatusRowsAtItsFoot",
         [](ScreenFrame& f) {
           // Of 24 rows the last two go to status rows 24 and 25, which leaves 22 for the session:
           // rows 1 to 22 show and "w" on row 23 does not.
           Put(f, 22, 1, "v", 7);
           Put(f, 23, 1, "w", 7);
           Put(f, 24, 1, "S", 0x70);
           Put(f, 25, 1, "T", 0x70);
         },
         TerminalSize{24, 80},
         "\x1b[22;1H\x1b[0;37;40mv\x1b[23;1H\x1b[0;30;47mS\x1b[24;1HT\x1b[1;1H"},
    }),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RenderFrame, RepaintClearsAndDrawsEveryCellOnce) {
  ScreenFrame frame;
  Put(frame, 25, 1, std::string(80, ' '), 0x70);
  frame.row = 3;
  frame.column = 7;
  const std::string bytes = RenderFrame(frame, frame, TerminalSize{}, Charset::Utf8, true);
  std::string expected = "\x1b[0m\x1b[2J";
  // A move opens each row, because the row before ended in the last column. The colour is sent on
  // rows 1 and 25 alone, where the attribute differs from the one in force.
  for (int row = 1; row <= 25; ++row) {
    expected += "\x1b[" + std::to_string(row) + ";1H";
    if (row == 1) expected += "\x1b[0;37;40m";
    if (row == 25) expected += "\x1b[0;30;47m";
    expected += std::string(80, ' ');
  }
  expected += "\x1b[3;7H\x1b[?25h";
  EXPECT_EQ(bytes, expected);
}

TEST(RenderFrame, RepaintOfAHiddenCursorSaysSoAndRingsNoOldBeeps) {
  ScreenFrame frame;
  frame.cursorVisible = false;
  // Beeps are a running count and only an increase rings. Both frames stand at 4, so a repaint has
  // nothing new to sound.
  frame.beeps = 4;
  const std::string bytes = RenderFrame(frame, frame, TerminalSize{}, Charset::Utf8, true);
  EXPECT_EQ(bytes.substr(bytes.size() - 6), "\x1b[?25l");
  EXPECT_EQ(bytes.find('\a'), std::string::npos);
}

// Each session row says its number, so where it lands shows.
ScreenFrame NumberedRows(int cursorRow) {
  ScreenFrame frame;
  // The blank after the text ends the number, so a search for "r1 " does not hit "r10".
  for (int row = 1; row <= 25; ++row) Put(frame, row, 1, "r" + std::to_string(row), 7);
  frame.row = cursorRow;
  return frame;
}

TEST(RenderFrame, ShortTerminalShowsTheSessionRowsThatHoldTheCursor) {
  struct Case {
    int terminalRows;
    int cursorRow;
    int firstShown;  // the session row on the terminal's first row
  };
  // The view holds two rows fewer than the terminal and scrolls just far enough to show the
  // cursor. With 10 rows it holds 8, so cursor row 17 gives 17 - 8 + 1 = 10. A cursor on row 24
  // gives 16, as the view ends at session row 23.
  for (const Case c :
       {Case{24, 22, 1}, Case{24, 23, 2}, Case{10, 5, 1}, Case{10, 17, 10}, Case{10, 24, 16}}) {
    const ScreenFrame frame = NumberedRows(c.cursorRow);
    const std::string bytes =
        RenderFrame(frame, frame, TerminalSize{c.terminalRows, 80}, Charset::Utf8, true);
    const std::string where =
        "rows " + std::to_string(c.terminalRows) + ", cursor on " + std::to_string(c.cursorRow);
    EXPECT_NE(bytes.find("\x1b[1;1H\x1b[0;37;40mr" + std::to_string(c.firstShown) + " "),
              std::string::npos)
        << where;
    EXPECT_EQ(bytes.find("r" + std::to_string(c.firstShown - 1) + " "), std::string::npos) << where;
    EXPECT_NE(bytes.find("\x1b[" + std::to_string(c.terminalRows - 1) + ";1Hr24 "),
              std::string::npos)
        << where;
    EXPECT_NE(bytes.find("\x1b[" + std::to_string(c.terminalRows) + ";1Hr25 "), std::string::npos)
        << where;
    // A move below the last row would mean that the view is taller than the terminal.
    EXPECT_EQ(bytes.find("\x1b[" + std::to_string(c.terminalRows + 1) + ";"), std::string::npos)
        << where;
  }
}

TEST(RenderFrame, CursorLeavingAShortTerminalsViewRepaintsIt) {
  const TerminalSize small{24, 80};
  ScreenFrame before = NumberedRows(1);
  ScreenFrame now = NumberedRows(23);
  // Cursor row 1 shows session rows 1 to 22 and row 23 shows 2 to 23. What is on the terminal no
  // longer lines up, so everything is sent again though no repaint was asked for.
  EXPECT_TRUE(RenderFrame(before, now, small, Charset::Utf8, false).starts_with("\x1b[0m\x1b[2J"));
  // Row 20 lies in the view that `before` already had, so the cursor move is enough.
  now.row = 20;
  EXPECT_EQ(RenderFrame(before, now, small, Charset::Utf8, false), "\x1b[20;1H");
}

// The rows a terminal of `size` shows after `bytes`: cursor moves and text,
// colours ignored. Enough of a terminal for what RenderFrame sends.
std::vector<std::string> Played(std::string_view bytes, TerminalSize size) {
  std::vector<std::string> rows(static_cast<size_t>(size.rows),
                                std::string(static_cast<size_t>(size.columns), ' '));
  int row = 1;
  int column = 1;
  for (size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] != '\x1b') {
      // Text past the right edge is dropped but still counted. One byte takes one column, so the
      // bytes played must be plain ASCII.
      if (column <= size.columns)
        rows[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)] = bytes[at];
      ++column;
      continue;
    }
    // Each escape sequence has to end in one of these letters, as the search has no other way to
    // stop.
    const size_t end = bytes.find_first_of("HJmhl", at);
    if (bytes[end] == 'H') {
      // Skips ESC and the bracket: "\x1b[25;40H" leaves "25;40".
      const std::string_view place = bytes.substr(at + 2, end - at - 2);
      row = std::stoi(std::string(place.substr(0, place.find(';'))));
      column = std::stoi(std::string(place.substr(place.find(';') + 1)));
    }
    at = end;
  }
  return rows;
}

// Two status rows as the door draws them.
ScreenFrame StatusRows() {
  ScreenFrame frame;
  Put(frame, 24, 1, "1 ", 0x4e);
  Put(frame, 24, 3, "(2400E) ADA QUILL", 0x70);
  Put(frame, 24, 30, "Aphorium Version 6.02 Release", 0x70);
  Put(frame, 24, 71, " 96", 0x70);
  Put(frame, 24, 75, "20:15", 0x70);
  Put(frame, 25, 1, "A (12-01-26)  Sec(0)=100  Times On=12  Up:Dn=3:7           HOME=Help", 0x70);
  Put(frame, 25, 71, " 45", 0x70);
  Put(frame, 25, 75, "12:19", 0x70);
  return frame;
}

// Below 80 columns the status rows keep their start, the node and the name,
// and end in the minutes and the clock: what lies between is left out.
TEST(RenderFrame, NarrowTerminalKeepsTheStatusRowsMinutesAndClock) {
  const ScreenFrame frame = StatusRows();
  const auto cells = [&](int row, int from, int to) {
    std::string text;
    for (int column = from; column <= to; ++column)
      text += static_cast<char>(frame.cells[row - 1][column - 1].code);
    return text;
  };
  for (const int columns : {79, 60, 40, 12, 10, 5}) {
    const TerminalSize size{25, columns};
    const std::vector<std::string> shown =
        Played(RenderFrame(frame, frame, size, Charset::Utf8, true), size);
    // The last ten terminal columns show session columns 70 to 79. At 40 columns, `start` is 30
    // and the rest is cells 70 to 79; at 5 columns, `start` is 0 and only the clock in 75 to 79
    // remains.
    const int start = std::max(0, columns - 10);
    for (const int row : {24, 25}) {
      const std::string expected = cells(row, 1, start) + cells(row, 80 - (columns - start), 79);
      EXPECT_EQ(shown[static_cast<size_t>(row - 1)], expected)
          << columns << " columns, row " << row;
    }
  }
  const std::vector<std::string> forty =
      Played(RenderFrame(frame, frame, {25, 40}, Charset::Utf8, true), {25, 40});
  EXPECT_EQ(forty[23], "1 (2400E) ADA QUILL          A  96 20:15");
  EXPECT_EQ(forty[24], "A (12-01-26)  Sec(0)=100  Time  45 12:19");

  // The clock ticks: its cell is drawn where the terminal shows it.
  ScreenFrame later = frame;
  // Session column 79 is the last one kept, so it shows in terminal column 40.
  Put(later, 25, 79, "0", 0x70);
  EXPECT_EQ(RenderFrame(frame, later, {25, 40}, Charset::Utf8, false),
            "\x1b[25;40H\x1b[0;30;47m0\x1b[1;1H");
}

TEST(FrameText, LinesOfTheLastScreenWithoutTrailingBlanks) {
  ScreenFrame frame;
  Put(frame, 1, 1, "Carrier lost ...", 0x0c);
  Put(frame, 1, 17, " Loading Owl", 0x0b);
  Put(frame, 3, 1, "\xc9", 0x0f);
  // A blank in another colour than the default counts as content. Row 4 therefore keeps the 69
  // plain blanks before it, while rows 5 to 25 vanish.
  Put(frame, 4, 70, " ", 0x70);
  EXPECT_EQ(FrameText(frame, Charset::Utf8),
            "\x1b[0;91;40mCarrier lost ...\x1b[0;96;40m Loading Owl\x1b[0m\r\n"
            "\x1b[0m\r\n"
            "\x1b[0;97;40m╔\x1b[0m\r\n" +
                std::string("\x1b[0;37;40m") + std::string(69, ' ') + "\x1b[0;30;47m \x1b[0m\r\n");
  EXPECT_EQ(FrameText(ScreenFrame{}, Charset::Utf8), "");
}

TEST(RenderFrame, FrameOfTheScreenCarriesCellsCursorAndBeeps) {
  LocalScreen screen;
  screen.SetColour(14, 1);
  screen.Locate(4, 6);
  screen.Print("Hi");
  screen.ShowCursor(false);
  screen.Beep();
  const ScreenFrame frame = ScreenFrame::Of(screen);
  // Locate counts from 1, so row 4, column 6 is cells[3][5]. Colour 14 on 1 packs into 0x1e.
  EXPECT_EQ(frame.cells[3][5], (ScreenCell{'H', 0x1e}));
  EXPECT_EQ(frame.cells[3][6], (ScreenCell{'i', 0x1e}));
  EXPECT_EQ(frame.row, 4);
  EXPECT_EQ(frame.column, 8);
  EXPECT_FALSE(frame.cursorVisible);
  EXPECT_EQ(frame.beeps, 1);
}

}  // namespace
}  // namespace aph
