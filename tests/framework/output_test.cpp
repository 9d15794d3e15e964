#include "framework/output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropfile/session_info.h"
#include "framework/session_state.h"
#include "platform/failure.h"
#include "platform/local_screen.h"
#include "tests/support/door_session.h"

namespace aph {
namespace {

using Writes = std::vector<std::string>;

class OutputTest : public test::DoorSessionTest {};

struct ShowCase {
  const char* name;
  std::int16_t ansiDetected;
  std::int16_t callerAnsi;
  std::string text;
  int fore, back, blink, beep, row, column, newLine, centre, caseMode;
  Writes sent;
  int rowAfter;
  int columnAfter;
};

#define E "\x1b"

const ShowCase kShowCases[] = {
    {"WorkedExample",
     -1,
     -1,
     "[{A{]dd a quote",
     10,
     0,
     0,
     0,
     4,
     30,
     1,
     0,
     0,
     {E "[4;30f" E "[1;32;40m[" E "[1;33;40mA" E "[0m" E "[1;32;40m]dd a quote", "\r\n"},
     5,
     1},
    {"WorkedExampleWithoutAnsi",
     0,
     -1,
     "[{A{]dd a quote",
     10,
     0,
     0,
     0,
     4,
     30,
     1,
     0,
     0,
     {"[A]dd a quote", "\r\n"},
     5,
     1},
    {"WorkedExampleWithoutColour",
     -1,
     0,
     "[{A{]dd a quote",
     10,
     0,
     0,
     0,
     4,
     30,
     1,
     0,
     0,
     {E "[4;30f[A]dd a quote", "\r\n"},
     5,
     1},
    {"EmptyTextMovesThere",
     -1,
     -1,
     "",
     15,
     0,
     0,
     0,
     5,
     10,
     0,
     0,
     0,
     {E "[5;10f" E "[1;37;40m"},
     5,
     10},
    {"EmptyTextWithoutColour", -1, 0, "", 15, 0, 0, 0, 5, 10, 0, 0, 0, {E "[5;10f"}, 5, 10},
    {"AsteriskDimsTheMarkedPart",
     -1,
     -1,
     "*@note@",
     15,
     0,
     0,
     0,
     1,
     1,
     0,
     0,
     0,
     {E "[1;1f" E "[0;36;40mnote" E "[0m" E "[1;37;40m"},
     1,
     8},
    {"LetterBeforeAsteriskKeepsItsColour",
     -1,
     -1,
     "x*@note@",
     15,
     0,
     0,
     0,
     1,
     1,
     0,
     0,
     0,
     {E "[1;1f" E "[1;37;40mx" E "[0;36;40mnote" E "[0m" E "[1;37;40m"},
     1,
     9},
    {"AtComesBeforeTilde",
     -1,
     -1,
     "~a~ and @b@",
     15,
     0,
     0,
     0,
     1,
     1,
     0,
     0,
     0,
     {E "[1;1f" E "[1;37;40m~a~ and " E "[1;36;40mb" E "[0m" E "[1;37;40m"},
     1,
     12},
    {"SingleMarkerIsText",
     -1,
     -1,
     "a}b",
     15,
     0,
     0,
     0,
     1,
     1,
     0,
     0,
     0,
     {E "[1;1f" E "[1;37;40ma}b"},
     1,
     4},
    {"SingleMarkerIsTextWithoutAnsi", 0, -1, "a}b", 15, 0, 0, 0, 1, 1, 0, 0, 0, {"a}b"}, 1, 4},
    {"ThirdMarkerIsShown", 0, -1, "^a^b^", 15, 0, 0, 0, 1, 1, 0, 0, 0, {"ab^"}, 1, 6},
    {"ForegroundTooHighIsWhite",
     -1,
     -1,
     "x",
     16,
     0,
     0,
     0,
     1,
     1,
     0,
     0,
     0,
     {E "[1;1f" E "[1;37;40mx"},
     1,
     2},
    {"ForegroundNegativeIsWhite",
     -1,
     -1,
     "x",
     -1,
     0,
     0,
     0,
     1,
     1,
     0,
     0,
     0,
     {E "[1;1f" E "[1;37;40mx"},
     1,
     2},
    {"BackgroundTooHighIsBlack",
     -1,
     -1,
     "x",
     1,
     9,
     0,
     0,
     1,
     1,
     0,
     0,
     0,
     {E "[1;1f" E "[0;34;40mx"},
     1,
     2},
    {"BackgroundKept", -1, -1, "x", 14, 4, 0, 0, 1, 1, 0, 0, 0, {E "[1;1f" E "[1;33;41mx"}, 1, 2},
    {"CentredThirty",
     0,
     -1,
     std::string(30, 'c'),
     15,
     0,
     0,
     0,
     1,
     0,
     0,
     1,
     0,
     {std::string(30, 'c')},
     1,
     55},
    {"CentredSeventyNine",
     -1,
     0,
     std::string(79, 'c'),
     15,
     0,
     0,
     0,
     1,
     0,
     0,
     1,
     0,
     {E "[1;1f" + std::string(79, 'c')},
     1,
     80},
    {"CentredEighty",
     -1,
     0,
     std::string(80, 'c'),
     15,
     0,
     0,
     0,
     2,
     0,
     0,
     1,
     0,
     {E "[2;1f" + std::string(80, 'c')},
     2,
     80},
    {"RowBelowSessionAreaIsRow23",
     -1,
     0,
     "x",
     15,
     0,
     0,
     0,
     30,
     90,
     0,
     0,
     0,
     {E "[23;80fx"},
     23,
     80},
    {"FirstOutputUsesRowOne", -1, 0, "x", 15, 0, 0, 0, 0, 0, 0, 0, 0, {E "[1;1fx"}, 1, 2},
    {"BlinkEndsWithReset",
     -1,
     -1,
     "Hi",
     12,
     0,
     1,
     0,
     1,
     1,
     0,
     0,
     0,
     {E "[1;1f" E "[5;31;40mHi", E "[0m"},
     1,
     3},
    {"BlinkResetAfterLineEnd",
     -1,
     -1,
     "Hi",
     12,
     0,
     1,
     0,
     1,
     1,
     1,
     0,
     0,
     {E "[1;1f" E "[5;31;40mHi", "\r\n", E "[0m"},
     2,
     1},
    {"BlinkWithoutAnsiSendsNoEscape", 0, -1, "Hi", 12, 0, 1, 0, 1, 1, 0, 0, 0, {"Hi"}, 1, 3},
    {"BlinkingMarkedPart",
     -1,
     -1,
     "<}ENTER}>",
     12,
     0,
     1,
     0,
     1,
     1,
     0,
     0,
     0,
     {E "[1;1f" E "[1;31;40m<" E "[5;37;40mENTER" E "[0m" E "[1;31;40m>", E "[0m"},
     1,
     10},
    {"BellInTheSameWrite", 0, -1, "Sorry", 12, 0, 0, 1, 1, 1, 0, 0, 0, {"Sorry\a"}, 1, 6},
    {"PromptLeavesColumnBehindIt",
     0,
     -1,
     "Enter choice: ",
     15,
     0,
     0,
     0,
     8,
     30,
     0,
     0,
     0,
     {"Enter choice: "},
     8,
     44},
    {"MarkupCountsInTheColumn",
     0,
     -1,
     "[{A{]dd a quote",
     10,
     0,
     0,
     0,
     4,
     30,
     0,
     0,
     0,
     {"[A]dd a quote"},
     4,
     45},
    {"UpperCase", 0, -1, "Aphorium v\x84", 15, 0, 0, 0, 1, 1, 0, 0, 1, {"APHORIUM V\x84"}, 1, 12},
    {"LowerCase", 0, -1, "QUIT", 15, 0, 0, 0, 1, 1, 0, 0, -1, {"quit"}, 1, 5},
};

#undef E

class ShowTextCases : public OutputTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ShowTextCases, SendsOneWriteAndTracksThePosition) {
  const ShowCase& c = GetParam();
  Session().AnsiDetected = c.ansiDetected;
  Session().CallerAnsi = c.callerAnsi;
  ShowText(c.text, c.fore, c.back, c.blink, c.beep, c.row, c.column, c.newLine, c.centre,
           c.caseMode);
  EXPECT_EQ(serial_.Writes(), c.sent);
  EXPECT_EQ(Framework().CursorRow, c.rowAfter);
  EXPECT_EQ(Framework().CursorCol, c.columnAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShowTextCases, ::testing::ValuesIn(kShowCases), test::CaseName());

TEST_F(OutputTest, WorkedExampleOnTheLocalScreen) {
  ShowText("[{A{]dd a quote", 10, 0, 0, 0, 4, 30, 1, 0, 0);
  const LocalScreen& screen = TheLocalScreen();
  EXPECT_EQ(screen.RowText(4).substr(29, 13), "[A]dd a quote");
  EXPECT_EQ(screen.Cell(4, 30).attribute, 10);
  EXPECT_EQ(screen.Cell(4, 31).attribute, 14);
  EXPECT_EQ(screen.Cell(4, 32).attribute, 10);
  EXPECT_EQ(screen.Cell(4, 42).attribute, 10);
  EXPECT_EQ(screen.Attribute(), 15);
}

TEST_F(OutputTest, LocalScreenNeverGetsEscapesOrBell) {
  ShowText("Hi", 12, 4, 1, 1, 2, 5, 0, 0, 0);
  const LocalScreen& screen = TheLocalScreen();
  EXPECT_EQ(screen.RowText(2).substr(0, 8), "    Hi  ");
  EXPECT_EQ(screen.Cell(2, 5).attribute, 0x80 | 0x40 | 12);
  EXPECT_EQ(screen.BeepCount(), 0);
}

TEST_F(OutputTest, CallerWithoutColourIsWhiteOnBlackLocallyToo) {
  Session().CallerAnsi = 0;
  ShowText("*@note@", 10, 3, 0, 0, 1, 1, 0, 0, 0);
  EXPECT_EQ(TheLocalScreen().Cell(1, 1).attribute, 15);
  EXPECT_EQ(TheLocalScreen().RowText(1).substr(0, 4), "note");
}

TEST_F(OutputTest, LiteralNextLastsOneCall) {
  Session().AnsiDetected = 0;
  Framework().LiteralNext = 1;
  ShowText("^hi^", 15, 0, 0, 0, 1, 1, 0, 0, 0);
  EXPECT_EQ(Framework().LiteralNext, 0);
  ShowText("^hi^", 15, 0, 0, 0, 2, 1, 0, 0, 0);
  EXPECT_EQ(serial_.Writes(), (Writes{"^hi^", "hi"}));
}

TEST_F(OutputTest, LocalSessionSendsNothing) {
  Session().LocalMode = 1;
  ShowText("x", 15, 0, 0, 1, 1, 1, 1, 0, 0);
  NewLines(2);
  ClearScreen();
  EXPECT_TRUE(serial_.Writes().empty());
  EXPECT_EQ(TheLocalScreen().Cell(1, 1).code, ' ');
}

TEST_F(OutputTest, LocalDisplayOffLeavesTheScreenAlone) {
  Session().LocalDisplayOn = 0;
  ShowText("hidden", 15, 0, 0, 0, 3, 3, 0, 0, 0);
  EXPECT_EQ(TheLocalScreen().RowText(3), std::string(80, ' '));
  EXPECT_EQ(serial_.Writes().size(), 1u);
}

TEST_F(OutputTest, CentredTextOverEightyEndsTheProgram) {
  EXPECT_THROW(ShowText(std::string(81, 'c'), 15, 0, 0, 0, 1, 0, 0, 1, 0), ProgramEnd);
  EXPECT_EQ(ReadFile("LINTEL.ERR").substr(0, 36), "Lintel: ERROR #  5  in Line 4444  ON");
  EXPECT_TRUE(serial_.Writes().empty());
}

TEST_F(OutputTest, NewLineAtRow23SendsTwoLineEnds) {
  ShowText("bottom", 15, 0, 0, 0, 23, 1, 0, 0, 0);
  serial_.ClearWrites();
  NewLines(1);
  EXPECT_EQ(serial_.Writes(), (Writes{"\r\n", "\r\n"}));
  EXPECT_EQ(Framework().CursorRow, 23);
  EXPECT_EQ(Framework().CursorCol, 1);
}

TEST_F(OutputTest, NewLinesCountsAndIgnoresBelowOne) {
  ShowText("top", 15, 0, 0, 0, 1, 5, 0, 0, 0);
  serial_.ClearWrites();
  NewLines(0);
  NewLines(-3);
  EXPECT_TRUE(serial_.Writes().empty());
  NewLines(3);
  EXPECT_EQ(serial_.Writes(), (Writes{"\r\n", "\r\n", "\r\n"}));
  EXPECT_EQ(Framework().CursorRow, 4);
  EXPECT_EQ(TheLocalScreen().CursorRow(), 4);
}

TEST_F(OutputTest, LocalLineEndAtRow23ScrollsTheSessionRowsOnly) {
  ClearScreen();
  ShowText("first", 15, 0, 0, 0, 1, 1, 0, 0, 0);
  ShowText("last", 15, 0, 0, 0, 23, 1, 1, 0, 0);
  const LocalScreen& screen = TheLocalScreen();
  EXPECT_EQ(screen.RowText(22).substr(0, 4), "last");
  EXPECT_EQ(screen.RowText(1).substr(0, 5), "     ");
  EXPECT_EQ(screen.Cell(24, 1).attribute, 0x4E);
}

struct ClearCase {
  const char* name;
  std::int16_t ansiDetected;
  std::int16_t localMode;
  Writes sent;
};

class ClearScreenCases : public OutputTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearScreenCases, ClearsTheCallersScreen) {
  Session().AnsiDetected = GetParam().ansiDetected;
  Session().LocalMode = GetParam().localMode;
  ShowText("x", 15, 0, 0, 0, 9, 9, 0, 0, 0);
  serial_.ClearWrites();
  ClearScreen();
  EXPECT_EQ(serial_.Writes(), GetParam().sent);
  EXPECT_EQ(Framework().CursorRow, 1);
  EXPECT_EQ(Framework().CursorCol, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClearScreenCases,
                         ::testing::Values(ClearCase{"Ansi", -1, 0, {"\x1b[1;37;40m\x1b[2J"}},
                                           ClearCase{"Plain", 0, 0, {"\f"}},
                                           ClearCase{"Local", -1, 1, {}}),
                         test::CaseName());

TEST_F(OutputTest, ClearScreenRebuildsTheLocalScreen) {
  TheLocalScreen().Print("junk");
  ClearScreen();
  const LocalScreen& screen = TheLocalScreen();
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(screen.Cell(1, 1).attribute, 7);
  EXPECT_EQ(screen.Cell(24, 80).attribute, 0x70);
  EXPECT_EQ(screen.Cell(25, 1).attribute, 0x70);
  EXPECT_EQ(screen.Cell(25, 1).code, 'G');
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowBottom(), 23);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_TRUE(screen.CursorVisible());
}

}  // namespace
}  // namespace aph
