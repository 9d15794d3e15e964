/*
 * Pins down the exact bytes RenderFrame produces to take a terminal from one ScreenFrame to the
 * next. The table cases change a default frame and compare the whole output, so a superfluous move
 * or colour sequence fails just as a missing one does. Separate tests cover the full repaint and
 * the making of a frame from a LocalScreen.
 */
#include "platform/screen_renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace aph {
namespace {

// Row and column count from 1, the cells from 0. The frame's cursor stays put, so a case that
// expects no closing cursor move must set it just past its text. Nothing wraps, so the text must
// fit the row.
void Put(ScreenFrame& frame, int row, int column, std::string_view text, unsigned char attribute) {
  for (char c : text) {
    frame.cells[row - 1][column++ - 1] = {static_cast<unsigned char>(c), attribute};
  }
}

struct RenderCase {
  // Becomes part of the GoogleTest name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::function<void(ScreenFrame&)> change;  // turns the blank frame into the new one
  TerminalSize size;
  std::string bytes;
};

class Rendering : public ::testing::TestWithParam<RenderCase> {};

TEST_P(Rendering, SendsOnlyWhatChanged) {
  const RenderCase& c = GetParam();
  const ScreenFrame before;
  ScreenFrame now = before;
  c.change(now);
  EXPECT_EQ(RenderFrame(before, now, c.size, false), c.bytes);
}

const TerminalSize kFull;

INSTANTIATE_TEST_SUITE_P(
    Frames, Rendering,
    ::testing::ValuesIn(std::vector<RenderCase>{
        {"NothingChanged", [](ScreenFrame&) {}, kFull, ""},
        {"OneCellAtTheCursor",
         [](ScreenFrame& f) {
           Put(f, 1, 1, "A", 7);
           f.column = 2;
         },
         kFull, "\x1b[0;37;40mA"},
        {"CellAwayFromTheCursor", [](ScreenFrame& f) { Put(f, 5, 10, "x", 0x1e); }, kFull,
         "\x1b[5;10H\x1b[0;93;44mx\x1b[1;1H"},
        {"RunInOneColourNeedsOneMove",
         [](ScreenFrame& f) {
           Put(f, 2, 1, "abc", 7);
           f.row = 2;
           f.column = 4;
         },
         kFull, "\x1b[2;1H\x1b[0;37;40mabc"},
        {"ColourChangesOnlyWhereTheAttributeDoes",
         [](ScreenFrame& f) {
           Put(f, 1, 1, "ab", 0x0a);
           Put(f, 1, 3, "c", 0x0c);
           Put(f, 1, 4, "d", 0x0c);
           f.column = 5;
         },
         kFull, "\x1b[0;92;40mab\x1b[0;91;40mcd"},
        {"UnchangedGapIsSkipped",
         [](ScreenFrame& f) {
           Put(f, 3, 1, "a", 7);
           // The attribute is still 7, so b costs a move across the gap but no second colour
           // sequence.
           Put(f, 3, 5, "b", 7);
         },
         kFull, "\x1b[3;1H\x1b[0;37;40ma\x1b[3;5Hb\x1b[1;1H"},
        {"AttributeOnlyChange", [](ScreenFrame& f) { Put(f, 1, 1, " ", 0x70); }, kFull,
         "\x1b[0;30;47m \x1b[1;1H"},
        {"DarkColoursOnEveryBackground",
         [](ScreenFrame& f) {
           // The low four bits are the foreground and the next three the background. Blue is 1 and
           // red 4 here, the reverse of SGR: 0x71 is foreground 1, sent as 34, on background 7,
           // sent as 47.
           Put(f, 1, 1, "r", 0x71);
           Put(f, 1, 2, "g", 0x62);
           Put(f, 1, 3, "b", 0x53);
           Put(f, 1, 4, "m", 0x44);
           f.column = 5;
         },
         kFull, "\x1b[0;34;47mr\x1b[0;32;43mg\x1b[0;36;45mb\x1b[0;31;41mm"},
        {"BlinkIsSgr5",
         [](ScreenFrame& f) {
           Put(f, 1, 1, "!", 0x80 | 0x70 | 4);
           f.column = 2;
         },
         kFull, "\x1b[0;5;31;47m!"},
        {"BoxCharactersAsUtf8",
         [](ScreenFrame& f) {
           Put(f, 1, 1, "\xc9\xcd\xbb", 0x0f);
           f.column = 4;
         },
         kFull, "\x1b[0;97;40m╔═╗"},
        {"ControlRangeCodesAsGlyphs",
         [](ScreenFrame& f) {
           // The explicit length keeps the NUL from ending the string early. Eight codes fill
           // eight cells, which puts the cursor at column 9.
           Put(f, 1, 1, std::string("\x01\x07\x0a\x0d\x1b\x00\xff\x7f", 8), 7);
           f.column = 9;
         },
         kFull, "\x1b[0;37;40m☺•◙♪← \u00a0⌂"},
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
           Put(f, 1, 80, "z", 7);
           // Terminals differ on where the cursor stands after a write in the last column, so the
           // next cell needs an absolute move.
           Put(f, 2, 1, "y", 7);
           f.row = 2;
           f.column = 2;
         },
         kFull, "\x1b[1;80H\x1b[0;37;40mz\x1b[2;1Hy"},
        {"SmallTerminalClipsCellsAndCursor",
         [](ScreenFrame& f) {
           // With 20 rows of 40 columns, q just fits, r and s are dropped, and the cursor is
           // clamped from 25,80 to 20,40.
           Put(f, 1, 40, "qr", 7);
           Put(f, 21, 1, "s", 7);
           f.row = 25;
           f.column = 80;
         },
         TerminalSize{20, 40}, "\x1b[1;40H\x1b[0;37;40mq\x1b[20;40H"},
    }),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RenderFrame, RepaintClearsAndDrawsEveryCellOnce) {
  ScreenFrame frame;
  Put(frame, 25, 1, std::string(80, ' '), 0x70);
  frame.row = 3;
  frame.column = 7;
  const std::string bytes = RenderFrame(frame, frame, TerminalSize{}, true);
  std::string expected = "\x1b[0m\x1b[2J";
  for (int row = 1; row <= 25; ++row) {
    // The row before ended in the last column, so each row starts with its own move.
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
  frame.beeps = 4;
  const std::string bytes = RenderFrame(frame, frame, TerminalSize{}, true);
  // The hide sequence is six bytes long and must come last.
  EXPECT_EQ(bytes.substr(bytes.size() - 6), "\x1b[?25l");
  EXPECT_EQ(bytes.find('\a'), std::string::npos);
}

TEST(RenderFrame, FrameOfTheScreenCarriesCellsCursorAndBeeps) {
  LocalScreen screen;
  screen.SetColour(14, 1);
  screen.Locate(4, 6);
  screen.Print("Hi");
  screen.ShowCursor(false);
  screen.Beep();
  const ScreenFrame frame = ScreenFrame::Of(screen);
  // Foreground 14 plus background 1 times 16 is 0x1e.
  EXPECT_EQ(frame.cells[3][5], (ScreenCell{'H', 0x1e}));
  EXPECT_EQ(frame.cells[3][6], (ScreenCell{'i', 0x1e}));
  EXPECT_EQ(frame.row, 4);
  EXPECT_EQ(frame.column, 8);
  EXPECT_FALSE(frame.cursorVisible);
  EXPECT_EQ(frame.beeps, 1);
}

}  // namespace
}  // namespace aph
