/*
 * Checks LocalScreen, a model of a text screen of 25 rows and 80 columns whose cells hold a code
 * and a colour attribute. Text reaches it by two paths: Print, WriteCell and WriteCells put codes
 * down as glyphs, while AnsiSysWrite interprets control codes and escape sequences and keeps a
 * colour of its own; both share the cells, the cursor and the scrolling window. Most tests start
 * from SessionScreen, whose two status rows below the window show at once when something scrolls
 * or clears too much. Later tests compare writing in blocks with writing one byte at a time, and
 * finish with random input.
 */
#include "terminal/local_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace aph {
namespace {

// Rows and columns count from 1, as they do in the calls and in the cursor sequences.
struct CellAt {
  int row;
  int column;
  unsigned char code;
  unsigned char attribute;
};

// A session screen as the door keeps it: rows 1 to 23 scroll, 24 and 25 are
// the status rows in black on grey.
LocalScreen SessionScreen() {
  LocalScreen screen;
  // Black on grey packs to 0x70, the attribute that the tests look for in the status rows.
  screen.SetColour(0, 7);
  screen.Locate(24, 1);
  // Eighty characters fill row 24 exactly and wrap the cursor to row 25, column 1, where the next
  // Print goes on.
  screen.Print(std::string(80, 'S'));
  screen.Print(std::string(79, 'T'));
  // The last cell is not printed, because a Print in column 80 of row 25 would wrap and scroll the
  // screen, pushing the S row up. WriteCell leaves the cursor alone.
  screen.WriteCell(25, 80, 'T', 0x70);
  screen.SetColour(7, 0);
  // From here on scrolling is confined to rows 1 to 23, and the status rows just drawn stay put.
  screen.SetWindow(1, 23);
  screen.Locate(1, 1);
  return screen;
}

TEST(LocalScreen, StartsBlankGreyOnBlackWithTheCursorHome) {
  LocalScreen screen;
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(screen.Cell(25, 80), (ScreenCell{' ', 7}));
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_TRUE(screen.CursorVisible());
}

TEST(LocalScreen, ColourPacksForeBackAndBlink) {
  struct Case {
    int fore, back;
    unsigned char attribute;
  };
  // The foreground takes the low four bits, the background the next three, and 16 added to the
  // foreground sets the top bit for blinking. So 4 on 7 with blink is 128 + 7 * 16 + 4 = 244. A
  // background of 8 does not fit its three bits and counts as 0, leaving 15.
  for (const Case& c : std::vector<Case>{
           {14, 4, 78}, {0, 7, 112}, {12, 0, 12}, {16 + 4, 7, 244}, {31, 1, 0x9f}, {15, 8, 15}}) {
    LocalScreen screen;
    screen.SetColour(c.fore, c.back);
    EXPECT_EQ(screen.Attribute(), c.attribute) << c.fore << " on " << c.back;
  }
}

TEST(LocalScreen, PrintInColumn80WrapsAndScrollsOnlyTheWindow) {
  LocalScreen screen = SessionScreen();
  screen.Locate(1, 1);
  screen.Print("top");
  // The b lands in column 80 and the wrap follows at once, not with the next character. Row 23 is
  // the window's bottom, so the window scrolls, and both letters are found in row 22.
  screen.Locate(23, 79);
  screen.SetColour(10, 0);
  screen.Print("ab");
  EXPECT_EQ(screen.CursorRow(), 23);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.Cell(22, 79), (ScreenCell{'a', 10}));
  EXPECT_EQ(screen.Cell(22, 80), (ScreenCell{'b', 10}));
  EXPECT_EQ(screen.RowText(23), std::string(80, ' '));
  // The row scrolled in is blank but takes the current colour, 10, not the grey the screen started
  // with.
  EXPECT_EQ(screen.Cell(23, 1).attribute, 10);
  EXPECT_NE(screen.RowText(1).substr(0, 3), "top");
  EXPECT_EQ(screen.RowText(24), std::string(80, 'S'));
  EXPECT_EQ(screen.Cell(25, 80), (ScreenCell{'T', 0x70}));
}

TEST(LocalScreen, PrintTakesControlCodesAsGlyphs) {
  LocalScreen screen;
  // The length is given so that exactly these four codes are printed. None of them acts: the bell
  // does not beep, and CR and LF each take a cell and move the cursor one column.
  screen.Print(std::string("\x07\x0d\x0a\x1b", 4));
  EXPECT_EQ(screen.RowText(1).substr(0, 4), std::string("\x07\x0d\x0a\x1b", 4));
  EXPECT_EQ(screen.CursorColumn(), 5);
  EXPECT_EQ(screen.BeepCount(), 0);
}

TEST(LocalScreen, NewLineMovesDownAndScrollsAtTheWindowBottom) {
  LocalScreen screen = SessionScreen();
  screen.Print("first");
  screen.NewLine();
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorColumn(), 1);
  screen.Locate(23, 40);
  screen.Print("last");
  screen.NewLine();
  EXPECT_EQ(screen.CursorRow(), 23);
  // RowText is indexed from 0 while columns count from 1, so column 40 is at index 39.
  EXPECT_EQ(screen.RowText(22).substr(39, 4), "last");
  EXPECT_EQ(screen.RowText(24), std::string(80, 'S'));
}

TEST(LocalScreen, NewLineBelowTheWindowScrollsTheWholeScreen) {
  LocalScreen screen = SessionScreen();
  // Row 25 lies outside the window of rows 1 to 23, so the window does not limit this scroll: the
  // S row moves from 24 to 23.
  screen.Locate(25, 1);
  screen.NewLine();
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.RowText(23), std::string(80, 'S'));
  EXPECT_EQ(screen.RowText(25), std::string(80, ' '));
}

TEST(LocalScreen, ClearBlanksTheWindowInTheColourAndHomesToItsTop) {
  LocalScreen screen = SessionScreen();
  screen.Print("gone");
  // Changing the window erases nothing, and with the top at 3, row 1 is outside what Clear may
  // touch; the word printed there shows that it was spared.
  screen.SetWindow(3, 23);
  screen.SetColour(15, 1);
  screen.Clear();
  EXPECT_EQ(screen.RowText(1).substr(0, 4), "gone");
  // Blanks carry the colour set before the Clear: 15 on 1 is 1 * 16 + 15 = 0x1f.
  EXPECT_EQ(screen.Cell(3, 1), (ScreenCell{' ', 0x1f}));
  EXPECT_EQ(screen.Cell(23, 80), (ScreenCell{' ', 0x1f}));
  EXPECT_EQ(screen.RowText(24), std::string(80, 'S'));
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(LocalScreen, WriteCellLeavesTheCursorAndIgnoresCellsOffTheScreen) {
  LocalScreen screen;
  screen.Locate(4, 7);
  screen.WriteCell(8, 20, 219, 0x4e);
  // Row 26 and column 0 are each just off the screen. Such a write is ignored, not moved to the
  // nearest cell.
  screen.WriteCell(26, 1, 'x', 7);
  screen.WriteCell(1, 0, 'x', 7);
  EXPECT_EQ(screen.Cell(8, 20), (ScreenCell{219, 0x4e}));
  EXPECT_EQ(screen.CursorRow(), 4);
  EXPECT_EQ(screen.CursorColumn(), 7);
}

TEST(LocalScreen, WriteCellsLeavesTheCursorAndTheCellsOffTheScreen) {
  LocalScreen screen;
  screen.Locate(4, 7);
  // Unlike Print, this does not wrap: a, b and c fill columns 78 to 80, and the d, for column 81,
  // is dropped.
  screen.WriteCells(8, 78, "abcd", 0x4e);
  // Columns -1 and 0 are off the screen, so x and y are lost and z still gets its own place in
  // column 1.
  screen.WriteCells(9, -1, "xyz", 0x70);
  screen.WriteCells(26, 1, "no", 7);
  EXPECT_EQ(screen.Cell(8, 78), (ScreenCell{'a', 0x4e}));
  EXPECT_EQ(screen.Cell(8, 80), (ScreenCell{'c', 0x4e}));
  EXPECT_EQ(screen.Cell(9, 1), (ScreenCell{'z', 0x70}));
  EXPECT_EQ(screen.RowText(9), "z" + std::string(79, ' '));
  EXPECT_EQ(screen.CursorRow(), 4);
  EXPECT_EQ(screen.CursorColumn(), 7);
}

TEST(LocalScreen, LocateAndWindowStayOnTheScreen) {
  LocalScreen screen;
  // Locate, unlike WriteCell, brings a bad position back to the nearest valid one: row 30 becomes
  // 25 and column 0 becomes 1.
  screen.Locate(30, 0);
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 1);
  // A bottom above the top is raised to the top, leaving a window of one row and never an inverted
  // one.
  screen.SetWindow(20, 5);
  EXPECT_EQ(screen.WindowTop(), 20);
  EXPECT_EQ(screen.WindowBottom(), 20);
}

TEST(LocalScreen, EveryChangeMovesTheGeneration) {
  LocalScreen screen;
  auto generation = screen.Generation();
  // Reports whether the generation differs from the last look, and remembers the new value, so
  // each call covers only what was done since the one before.
  auto moved = [&] {
    const bool changed = screen.Generation() != generation;
    generation = screen.Generation();
    return changed;
  };
  screen.Print("x");
  EXPECT_TRUE(moved());
  screen.Beep();
  EXPECT_TRUE(moved());
  EXPECT_EQ(screen.BeepCount(), 1);
  screen.ShowCursor(false);
  EXPECT_TRUE(moved());
  screen.WriteCell(2, 2, 'y', 7);
  EXPECT_TRUE(moved());
  // This moves the cursor and changes no cell, yet it must count as a change, as must the beep and
  // the hidden cursor above.
  screen.AnsiSysWrite("\x1b[5C");
  EXPECT_TRUE(moved());
  // An empty write changes nothing, so the generation must stand still.
  screen.AnsiSysWrite("");
  EXPECT_FALSE(moved());
}

struct AnsiCase {
  const char* name;
  std::vector<std::string> writes;  // one AnsiSysWrite each
  int row;
  int column;
  std::vector<CellAt> cells;
  // Checked in every row, so a case that does not set it also proves that nothing beeped.
  int beeps = 0;
};

class ConsoleDevice : public ::testing::TestWithParam<AnsiCase> {};

TEST_P(ConsoleDevice, ActsAsAnsiSys) {
  const AnsiCase& c = GetParam();
  LocalScreen screen = SessionScreen();
  // The pieces go to the same screen, so a sequence cut between two writes has to be carried over
  // from one to the next.
  for (const std::string& bytes : c.writes) screen.AnsiSysWrite(bytes);
  EXPECT_EQ(screen.CursorRow(), c.row);
  EXPECT_EQ(screen.CursorColumn(), c.column);
  for (const CellAt& cell : c.cells) {
    EXPECT_EQ(screen.Cell(cell.row, cell.column), (ScreenCell{cell.code, cell.attribute}))
        << "row " << cell.row << " column " << cell.column;
  }
  EXPECT_EQ(screen.BeepCount(), c.beeps);
}

// Twenty thousand bytes of parameters before the one that sets red. The case expects attribute 12,
// so both the bold from the repeated 1s and the final 31 must take effect, however long the list.
const std::string kHugeList = "\x1b[" + [] {
  std::string list;
  for (int i = 0; i < 10000; ++i) list += "1;";
  return list;
}() + "31mA";

// The sequences number colours differently from the attribute: 31 is red, 4 in the attribute, and
// 34 is blue, 1; bold adds 8 and blink 0x80, so bold red is 12. Tab stops stand at columns 1, 9,
// 17 and so on: from 77 the next would be 81, hence the wrap to the next row. In
// PositionClampedToTheScreen the z lands in row 25, column 80, and its wrap below the window
// scrolls the whole screen, which is why it is found in row 24.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ConsoleDevice,
    ::testing::ValuesIn(std::vector<AnsiCase>{
        {"PositionH", {"\x1b[5;10Hx"}, 5, 11, {{5, 10, 'x', 7}}},
        {"PositionF", {"\x1b[12;3fx"}, 12, 4, {{12, 3, 'x', 7}}},
        {"PositionDefaults", {"abc\x1b[H"}, 1, 1, {{1, 1, 'a', 7}}},
        {"PositionRowOnly", {"\x1b[7H"}, 7, 1, {}},
        {"PositionColumnOnly", {"\x1b[;9H"}, 1, 9, {}},
        {"PositionZeroIsOne", {"\x1b[0;0H"}, 1, 1, {}},
        {"PositionClampedToTheScreen",
         {"\x1b[99;99Hz"},
         25,
         1,
         {{24, 80, 'z', 7}, {25, 1, ' ', 7}}},
        {"HugeNumberClamped", {"\x1b[5;99999999999999999999H"}, 5, 80, {}},
        {"Up", {"\x1b[10;10H\x1b[3A"}, 7, 10, {}},
        {"UpStopsAtRow1", {"\x1b[2;10H\x1b[9A"}, 1, 10, {}},
        {"DownDefaultsToOne", {"\x1b[10;10H\x1b[B"}, 11, 10, {}},
        {"DownStopsAtRow25", {"\x1b[30B"}, 25, 1, {}},
        {"Right", {"\x1b[4C"}, 1, 5, {}},
        {"RightStopsAtColumn80", {"\x1b[200C"}, 1, 80, {}},
        {"Left", {"\x1b[1;10H\x1b[2D"}, 1, 8, {}},
        {"LeftStopsAtColumn1", {"\x1b[1;10H\x1b[20D"}, 1, 1, {}},
        {"ClearScreenIncludingStatusRows",
         {"\x1b[1;31m\x1b[5;5Hx\x1b[2J"},
         1,
         1,
         {{5, 5, ' ', 12}, {24, 1, ' ', 12}, {25, 80, ' ', 12}}},
        {"OtherEraseDisplayIgnored", {"x\x1b[J"}, 1, 2, {{1, 1, 'x', 7}, {24, 1, 'S', 0x70}}},
        {"EraseToEndOfLine",
         {"\x1b[24;78H\x1b[K"},
         24,
         78,
         {{24, 77, 'S', 0x70}, {24, 78, ' ', 7}, {24, 80, ' ', 7}, {25, 1, 'T', 0x70}}},
        {"BoldRed", {"\x1b[1;31mR"}, 1, 2, {{1, 1, 'R', 12}}},
        {"BlueOnGrey", {"\x1b[0;34;47mB"}, 1, 2, {{1, 1, 'B', 0x71}}},
        {"YellowOnBlue", {"\x1b[1;33;44mY"}, 1, 2, {{1, 1, 'Y', 0x1e}}},
        {"CyanAndMagenta", {"\x1b[36mC\x1b[35mM"}, 1, 3, {{1, 1, 'C', 3}, {1, 2, 'M', 5}}},
        {"BlinkGreen", {"\x1b[5;32mG"}, 1, 2, {{1, 1, 'G', 0x82}}},
        {"BoldKeptAcrossColourChange", {"\x1b[1m\x1b[32mG"}, 1, 2, {{1, 1, 'G', 10}}},
        {"EmptySgrResets", {"\x1b[1;5;41m\x1b[mX"}, 1, 2, {{1, 1, 'X', 7}}},
        {"Reverse", {"\x1b[0;32;44m\x1b[7mR"}, 1, 2, {{1, 1, 'R', 0x21}}},
        {"Concealed", {"\x1b[0;32;44m\x1b[8mH"}, 1, 2, {{1, 1, 'H', 0x11}}},
        {"UnknownSgrIgnored", {"\x1b[1;4;38;99mU"}, 1, 2, {{1, 1, 'U', 15}}},
        {"SaveRestore", {"\x1b[3;4H\x1b[s\x1b[10;10Hx\x1b[u"}, 3, 4, {{10, 10, 'x', 7}}},
        {"CarriageReturn", {"ab\rc"}, 1, 2, {{1, 1, 'c', 7}, {1, 2, 'b', 7}}},
        {"LineFeedKeepsColumn", {"ab\nc"}, 2, 4, {{2, 3, 'c', 7}}},
        {"CrLf", {"ab\r\nc"}, 2, 2, {{2, 1, 'c', 7}}},
        {"BackspaceMovesOnly", {"abc\b\bX"}, 1, 3, {{1, 2, 'X', 7}, {1, 3, 'c', 7}}},
        {"BackspaceStopsAtColumn1", {"\b\bQ"}, 1, 2, {{1, 1, 'Q', 7}}},
        {"TabToNextStop", {"a\tb"}, 1, 10, {{1, 2, ' ', 7}, {1, 9, 'b', 7}}},
        {"TabOnAStopMovesAWholeStop", {"\x1b[1;9H\tb"}, 1, 18, {{1, 17, 'b', 7}}},
        {"TabNearTheEndWraps", {"\x1b[1;77H\tb"}, 2, 2, {{1, 80, ' ', 7}, {2, 1, 'b', 7}}},
        {"BellBeepsWithoutACell", {"\a\a"}, 1, 1, {{1, 1, ' ', 7}}, 2},
        {"OtherControlCodesShowAsGlyphs", {"\x01\x0c\x7f"}, 1, 4, {{1, 1, 1, 7}, {1, 2, 12, 7}}},
        {"WrapAtColumn80", {"\x1b[3;80Hxy"}, 4, 2, {{3, 80, 'x', 7}, {4, 1, 'y', 7}}},
        {"LineFeedAtWindowBottomKeepsStatusRows",
         {"\x1b[1;1Htop\x1b[23;1Hend\n"},
         23,
         4,
         {{22, 1, 'e', 7}, {1, 1, ' ', 7}, {24, 1, 'S', 0x70}, {25, 1, 'T', 0x70}}},
        {"SplitSequence",
         {"\x1b", "[1", "0;2", "0H", "x"},
         10,
         21,
         {{10, 20, 'x', 7}, {1, 1, ' ', 7}}},
        {"SplitColour", {"\x1b[1;", "33mY"}, 1, 2, {{1, 1, 'Y', 14}}},
        {"PrivateModeSwallowed", {"\x1b[?7hA"}, 1, 2, {{1, 1, 'A', 7}}},
        {"EqualsModeSwallowed", {"\x1b[=3hA"}, 1, 2, {{1, 1, 'A', 7}}},
        {"KeyReassignmentSwallowed", {"\x1b[0;59;\"dir mH\";13pA"}, 1, 2, {{1, 1, 'A', 7}}},
        {"StatusReportSwallowed", {"\x1b[6nA"}, 1, 2, {{1, 1, 'A', 7}}},
        {"UnknownFinalSwallowed", {"\x1b[1;2zA"}, 1, 2, {{1, 1, 'A', 7}}},
        {"TwoByteEscapeSwallowed",
         {"\x1b",
          "7A\x1b"
          "cB"},
         1,
         3,
         {{1, 1, 'A', 7}, {1, 2, 'B', 7}}},
        {"ControlBreaksASequence", {"xy\x1b[1\rZ"}, 1, 2, {{1, 1, 'Z', 7}, {1, 2, 'y', 7}}},
        {"EscapeRestartsASequence", {"\x1b[5\x1b[2;3HQ"}, 2, 4, {{2, 3, 'Q', 7}}},
        {"OverlongParameterList", {kHugeList}, 1, 2, {{1, 1, 'A', 12}}},
        {"GlyphRunsWrapAtColumn80AndStopAtControls",
         {std::string(78, 'a') + "bcd0123456\a78\xdb\x1b[1m9",
          "\x1b[2;79Hvw"
          "xyzABCDEFGH\x01I"},
         3,
         14,
         {{1, 78, 'a', 7},
          {1, 79, 'b', 7},
          {1, 80, 'c', 7},
          {2, 1, 'd', 7},
          {2, 8, '6', 7},
          {2, 11, 0xdb, 7},
          {2, 12, '9', 15},
          {2, 79, 'v', 15},
          {2, 80, 'w', 15},
          {3, 1, 'x', 15},
          {3, 11, 'H', 15},
          {3, 12, 0x01, 15},
          {3, 13, 'I', 15},
          {3, 14, ' ', 7}},
         1},
    }),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ConsoleDevice, KeepsAColourOfItsOwnAcrossWrites) {
  LocalScreen screen;
  screen.SetColour(15, 1);
  screen.AnsiSysWrite("a\x1b[1;31m");
  // The sequence sets bold red for later AnsiSysWrite calls only: the b still prints in 0x1f, and
  // the c, in another write, comes out in 12.
  screen.Print("b");
  screen.AnsiSysWrite("c");
  EXPECT_EQ(screen.Cell(1, 1), (ScreenCell{'a', 7}));
  EXPECT_EQ(screen.Cell(1, 2), (ScreenCell{'b', 0x1f}));
  EXPECT_EQ(screen.Cell(1, 3), (ScreenCell{'c', 12}));
  EXPECT_EQ(screen.Attribute(), 0x1f);
}

// Compares what can be seen, the cells and the cursor. The current colours and a half-read
// sequence are not looked at, so a difference there shows only once more text is written.
bool SameScreen(const LocalScreen& a, const LocalScreen& b) {
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      if (!(a.Cell(row, column) == b.Cell(row, column))) return false;
    }
  }
  return a.CursorRow() == b.CursorRow() && a.CursorColumn() == b.CursorColumn();
}

// Runs of glyphs go into the row in blocks; a byte at a time takes none of
// them. Every length against every place of a control, and of the row's end,
// must leave the same cells and cursor either way.
TEST(ConsoleDevice, GlyphRunsPutTheCellsThatBytesOneAtATimeDo) {
  // From column 75 a run of 90 bytes with no tab fills the last 6 columns, all 80 of the next row
  // and 4 of the one after, so the longer runs cross the row's end, some of them twice.
  for (const int start : {1, 30, 47, 49, 64, 75}) {
    for (int length = 1; length <= 90; ++length) {
      // The first pass, with -1, has no control at all. After that the tab takes each position in
      // runs shorter than 40 and every seventh in longer ones, which keeps the number of
      // combinations down.
      for (int control = -1; control < length; control += length < 40 ? 1 : 7) {
        std::string bytes;
        for (int i = 0; i < length; ++i)
          bytes += static_cast<char>(i == control ? '\t' : 'A' + i % 26);
        LocalScreen whole = SessionScreen();
        LocalScreen single = SessionScreen();
        // Both screens get the same start and a colour other than the default, so cells written
        // without the current attribute would not go unnoticed where the column is right.
        whole.AnsiSysWrite("\x1b[1;" + std::to_string(start) + "H\x1b[1;36m");
        single.AnsiSysWrite("\x1b[1;" + std::to_string(start) + "H\x1b[1;36m");
        whole.AnsiSysWrite(bytes);
        for (const char c : bytes) single.AnsiSysWrite(std::string(1, c));
        // Stops at the first difference, as one fault would otherwise be reported for thousands of
        // combinations.
        ASSERT_TRUE(SameScreen(whole, single))
            << "from column " << start << ", " << length << " bytes, control at " << control;
      }
    }
  }
}

// A line end taken as such does what CR LF written does: in text, at the
// window's bottom and below it, in column 80, and inside a sequence, where
// the CR and LF are the sequence's bytes; the bytes after it then act alike.
TEST(ConsoleDevice, LineEndIsWhatCrLfWrittenDoes) {
  const std::string before[] = {
      "",           "text",  "\x1b[23;5Hbottom", "\x1b[25;1Hlast row", "\x1b[3;80H",
      "\x1b[1;44m", "x\x1b", "x\x1b[",           "x\x1b[1;3",          "x\x1b[0;59;\"dir",
  };
  for (const std::string& bytes : before) {
    LocalScreen ended = SessionScreen();
    LocalScreen written = SessionScreen();
    ended.AnsiSysWrite(bytes);
    written.AnsiSysWrite(bytes);
    // Taken after the shared text, so that the comparison below shows that the line end itself
    // moved the generation; two equal but unmoved counts would not do.
    const std::uint64_t generation = written.Generation();
    ended.AnsiSysLineEnd();
    written.AnsiSysWrite("\r\n");
    EXPECT_EQ(ended.Generation(), written.Generation()) << bytes;
    EXPECT_GT(ended.Generation(), generation) << bytes;
    // The quote closes the string that the last entry leaves open, and 7m can end a sequence still
    // being read; where none is open they are plain text. A line end that left the reading in a
    // different state would therefore put down different cells.
    ended.AnsiSysWrite("\"7mafter");
    written.AnsiSysWrite("\"7mafter");
    EXPECT_TRUE(SameScreen(ended, written)) << bytes;
  }
}

// Print and WriteCells put codes in blocks too: against one code at a time.
TEST(LocalScreen, PrintAndWriteCellsPutWhatOneCodeAtATimeDoes) {
  for (const int column : {-3, 1, 17, 50, 79}) {
    for (int length = 0; length <= 85; ++length) {
      std::string codes;
      // Mixes in the values 3, 10, 17, 24 and so on among the letters, because these calls must
      // put control codes into cells like any other glyph, even in the middle of a block.
      for (int i = 0; i < length; ++i) codes += static_cast<char>(i % 7 == 3 ? i : 'a' + i % 26);
      LocalScreen printed, written, single;
      // Print starts from the cursor, which is never left of column 1, so the negative column is
      // meant for WriteCells alone; both printing screens start at 1 instead.
      printed.Locate(2, std::max(column, 1));
      single.Locate(2, std::max(column, 1));
      printed.Print(codes);
      written.WriteCells(5, column, codes, 0x1e);
      for (const char c : codes) single.Print(std::string(1, c));
      for (int i = 0; i < length; ++i) {
        // The codes that fall left or right of the screen have no cell to compare; the others must
        // keep their own place, so from column -3 the fifth code is the one in column 1.
        if (column + i >= 1 && column + i <= LocalScreen::kColumns) {
          ASSERT_EQ(written.Cell(5, column + i),
                    (ScreenCell{static_cast<unsigned char>(codes[i]), 0x1e}))
              << column << " + " << i;
        }
      }
      // The cell right after the run must be untouched, which catches a block written too far.
      // When that place is off the screen, Cell is expected to give a default cell as well.
      ASSERT_EQ(written.Cell(5, column + length), (ScreenCell{}));
      // Four rows are enough: 85 codes from row 2, column 79 fill 2 cells there, 80 in row 3 and 3
      // in row 4, while row 1 must stay blank.
      for (int row = 1; row <= 4; ++row) {
        ASSERT_EQ(printed.RowText(row), single.RowText(row)) << column << ", " << length;
      }
      ASSERT_EQ(printed.CursorColumn(), single.CursorColumn());
    }
  }
}

TEST(ConsoleDevice, RandomBytesKeepTheCursorOnTheScreen) {
  // The fixed seed repeats the same run each time, and half the bytes come from the list below so
  // that real sequences turn up often.
  std::mt19937 random(1996);
  const std::string likely = "\x1b[;0123456789HfABCDJKmsu\"?=\r\n\b\t\a";
  // The same screen is used throughout, so the position, the window and any half-read sequence
  // carry over into the next round.
  LocalScreen screen = SessionScreen();
  for (int round = 0; round < 20000; ++round) {
    std::string chunk;
    const int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) {
      chunk += random() % 2 ? likely[random() % likely.size()] : static_cast<char>(random() % 256);
    }
    screen.AnsiSysWrite(chunk);
    // The top ranges from -2 to 27 against a bottom of 23, so tops above the screen and tops below
    // the bottom are both tried while text keeps scrolling.
    if (random() % 50 == 0) screen.SetWindow(static_cast<int>(random() % 30) - 2, 23);
    // Checked after each chunk and not just at the end, since a later sequence could bring a stray
    // cursor back onto the screen and hide it.
    ASSERT_GE(screen.CursorRow(), 1);
    ASSERT_LE(screen.CursorRow(), LocalScreen::kRows);
    ASSERT_GE(screen.CursorColumn(), 1);
    ASSERT_LE(screen.CursorColumn(), LocalScreen::kColumns);
  }
}

}  // namespace
}  // namespace aph
