/*
 * Checks small helpers for the local side against the fixture's clock, keyboard and screen: delays
 * and pauses by how far the clock moves, big letters and backspace by the cells they leave, colour
 * packing by its number, and file checks against files written for the test.
 */
#include "framework/local_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/font8x8.h"
#include "platform/local_keyboard.h"
#include "platform/local_screen.h"
#include "tests/support/door_session.h"

namespace aph {
namespace {

class LocalHelpersTest : public test::DoorSessionTest {};

struct DelayCase {
  const char* name;
  double startAt;
};

class Delays : public LocalHelpersTest, public ::testing::WithParamInterface<DelayCase> {};

// One second is 1193182 / 65536, about 18.2 ticks, so two seconds are 36.4 and the delay counts
// 36. When it starts between ticks the first one is cut short, which is why 35 and up will do; the
// .001 allows for rounding.
TEST_P(Delays, TwoSecondsLastThirtyFiveToThirtySixTicks) {
  clock_.Set({1996, 3, 5, GetParam().startAt});
  const double start = clock_.Now().secondsSinceMidnight;
  DelaySeconds(2);
  double elapsed = clock_.Now().secondsSinceMidnight - start;
  // The start at 86399.5 ends after midnight, where the clock has restarted at 0.
  if (elapsed < 0) elapsed += 86400;
  const double ticks = elapsed * 1193182.0 / 65536.0;
  EXPECT_GE(ticks, 35);
  EXPECT_LE(ticks, 36.001);
}

INSTANTIATE_TEST_SUITE_P(Cases, Delays,
                         ::testing::Values(DelayCase{"OnATick", 65536.0 / 1193182.0 * 1000},
                                           DelayCase{"JustAfterATick",
                                                     65536.0 / 1193182.0 * 1000 + 0.001},
                                           DelayCase{"BeforeMidnight", 86399.5}),
                         test::CaseName());

TEST_F(LocalHelpersTest, ZeroSecondsReturnsAtOnce) {
  const double start = clock_.Now().secondsSinceMidnight;
  DelaySeconds(0);
  DelaySeconds(-4);
  EXPECT_EQ(clock_.Now().secondsSinceMidnight, start);
}

TEST_F(LocalHelpersTest, PauseEndsAtAKeyAndTakesIt) {
  TypeLocal("k");
  const double start = clock_.Now().secondsSinceMidnight;
  PauseOrKey(5);
  // The waiting key ends the pause before time passes and leaves the buffer, so the second pause
  // runs its full five seconds.
  EXPECT_EQ(clock_.Now().secondsSinceMidnight, start);
  EXPECT_TRUE(TheKeyboard().Buffer().empty());
  PauseOrKey(5);
  EXPECT_DOUBLE_EQ(clock_.Now().secondsSinceMidnight, start + 5);
}

// What the caller types meanwhile is for the next prompt; it must neither end
// the pause nor turn its wait into a busy loop.
TEST_F(LocalHelpersTest, PauseWaitsOutWhatTheCallerTypes) {
  serial_.QueueInput("abc");
  const double start = clock_.Now().secondsSinceMidnight;
  PauseOrKey(2);
  EXPECT_DOUBLE_EQ(clock_.Now().secondsSinceMidnight, start + 2);
  EXPECT_EQ(serial_.Unread(), 3u);
}

class BigLetters : public LocalHelpersTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BigLetters, FollowTheFontAndTouchNothingElse) {
  const std::string fill = GetParam();
  // An empty fill means the block character 219; of a longer one just the first character is used,
  // so #x draws with #.
  const unsigned char block = fill.empty() ? 219 : static_cast<unsigned char>(fill[0]);
  BigText("ERROR!", fill, 8, 20, 12);
  const std::string text = "ERROR!";
  const LocalScreen& screen = TheLocalScreen();
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      bool set = false;
      // Six letters of 8 columns cover columns 20 to 67. Column 28 belongs to letter (28 - 20) / 8
      // = 1, the first R, and bit 0x80 of a pattern row is its leftmost dot.
      if (row >= 8 && row <= 15 && column >= 20 && column <= 67) {
        const unsigned char* pattern =
            Font8x8Pattern(static_cast<unsigned char>(text[(column - 20) / 8]));
        set = (pattern[row - 8] & (0x80 >> ((column - 20) % 8))) != 0;
      }
      const ScreenCell expected = set ? ScreenCell{block, 12} : ScreenCell{};
      ASSERT_EQ(screen.Cell(row, column), expected) << row << "," << column;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fills, BigLetters, ::testing::Values("", "#x"));

TEST_F(LocalHelpersTest, BigTextOfNothingDrawsNothing) {
  BigText("", "", 1, 1, 12);
  // As a letter, unlike as a fill, code 219 leaves row 1 blank.
  BigText("\xdb", "", 1, 1, 12);
  EXPECT_EQ(TheLocalScreen().RowText(1), std::string(80, ' '));
}

struct BackspaceCase {
  const char* name;
  int row, column;
  int blankedRow, blankedColumn;
};

class Backspaces : public LocalHelpersTest, public ::testing::WithParamInterface<BackspaceCase> {};

// The x makes the blanking visible, and its colour 0x1E has to survive. At 1,1 there is no cell
// behind the cursor, so the cursor stays and the cell under it is blanked.
TEST_P(Backspaces, BlankTheCellBehindTheCursor) {
  const BackspaceCase& c = GetParam();
  LocalScreen& screen = TheLocalScreen();
  screen.WriteCell(c.blankedRow, c.blankedColumn, 'x', 0x1E);
  screen.Locate(c.row, c.column);
  const ScreenPosition at = LocalBackspace();
  EXPECT_EQ(at.Row, c.blankedRow);
  EXPECT_EQ(at.Column, c.blankedColumn);
  EXPECT_EQ(screen.Cell(c.blankedRow, c.blankedColumn), (ScreenCell{' ', 0x1E}));
}

INSTANTIATE_TEST_SUITE_P(Cases, Backspaces,
                         ::testing::Values(BackspaceCase{"WithinTheRow", 3, 10, 3, 9},
                                           BackspaceCase{"FromColumnOne", 5, 1, 4, 80},
                                           BackspaceCase{"TopLeftStays", 1, 1, 1, 1}),
                         test::CaseName());

struct AttributeCase {
  int fore, back, attribute;
};

class Attributes : public ::testing::TestWithParam<AttributeCase> {};

// Background times 16 plus foreground: 4 and 14 give 78. A foreground of 16 or more blinks, which
// adds 128, so 20 on 7 gives 128 + 112 + 4 = 244. Background 8 lands on that same bit: 128 + 7 =
// 135.
TEST_P(Attributes, PackForeBackAndBlink) {
  EXPECT_EQ(MakeAttribute(GetParam().fore, GetParam().back), GetParam().attribute);
}

INSTANTIATE_TEST_SUITE_P(Cases, Attributes,
                         ::testing::Values(AttributeCase{12, 0, 12}, AttributeCase{14, 4, 78},
                                           AttributeCase{0, 7, 112}, AttributeCase{20, 7, 244},
                                           AttributeCase{16, 7, 240}, AttributeCase{7, 8, 135}));

TEST_F(LocalHelpersTest, FileExistsOnlyForAReadableFile) {
  // -1 means found and 0 not found. The name is matched without regard to case and ends at an
  // embedded NUL, so QUOTES, NUL, XX still finds the file.
  WriteFile("QUOTES", "x\r\n");
  EXPECT_EQ(FileExists("QUOTES"), -1);
  EXPECT_EQ(FileExists("quotes"), -1);
  EXPECT_EQ(FileExists(""), 0);
  EXPECT_EQ(FileExists("MISSING"), 0);
  EXPECT_EQ(FileExists("NODIR\\QUOTES"), 0);
  EXPECT_EQ(FileExists(std::string("QUOTES\0XX", 9)), -1);
}

TEST_F(LocalHelpersTest, FileExistsLooksAtTheFirst79Characters) {
  const std::string name(79, 'n');
  WriteFile(name, "");
  EXPECT_EQ(FileExists(name + "tail"), -1);
}

}  // namespace
}  // namespace aph
