/*
 * Shows texts through ShowText, NewLines and ClearScreen and compares the writes sent to the
 * caller, the tracked row and column, and the cells of the local screen. A table of cases runs
 * through ShowText twice, as plain text and as a kept MarkedText, and both must send the same. The
 * session flags AnsiDetected, CallerAnsi, LocalMode and LocalDisplayOn decide what goes where, so
 * tests set them before the call they check.
 */
#include "framework/output.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dropfile/session_info.h"
#include "framework/framework_state.h"
#include "platform/failure.h"
#include "terminal/local_screen.h"
#include "tests/framework/door_session.h"

namespace aph {
namespace {

using Writes = std::vector<std::string>;

class OutputTest : public test::DoorSessionTest {};

// What the caller's terminal understands: AnsiDetected and CallerAnsi.
struct Caller {
  std::int16_t ansiDetected;
  std::int16_t callerAnsi;
};
// With both flags set the caller gets positions and colours, without CallerAnsi just positions,
// and without AnsiDetected no escapes. kPlain keeps CallerAnsi at -1 to show that AnsiDetected
// decides by itself.
constexpr Caller kColour{-1, -1};
constexpr Caller kNoColour{-1, 0};
constexpr Caller kPlain{0, -1};

struct Position {
  int row;
  int column;
};

struct ShowCase {
  const char* name;
  Caller caller;
  // A pair of the same marker colours what stands between and is not shown. One pair is taken:
  // ^a^b^ gives ab^, a lone marker is plain text, and with both @ and ~ present the @ pair wins.
  // An asterisk right before the opening marker is dropped too and dims the marked part.
  std::string text;
  // A foreground outside 0 to 15 falls back to white, a background of 9 to black. Centred text
  // starts at (80 - length) / 2, but at least 1: 30 characters start at column 25 and end with the
  // column at 55. Row 30 is held to 23 and column 90 to 80.
  ShowOptions options;
  // The text with its escapes and bell is one write; the line end and then the reset after
  // blinking follow as writes of their own.
  Writes sent;
  // Markers count in the column: [{A{]dd a quote shows 13 characters but is 15 long, so from
  // column 30 it ends at 45. The column stops at 80.
  Position after;
};

// What is asked, then what the caller is sent and the tracked position after.
ShowCase Case(const char* name, Caller caller, std::string text, ShowOptions options, Writes sent,
              Position after) {
  return {name, caller, std::move(text), options, std::move(sent), after};
}

// A macro, because adjacent string literals join at compile time; the short name is undefined
// again after the table.
#define E "\x1b"

// In the first case fore 10 gives 1;32 and the braces turn A into 1;33; a reset and the first
// colour follow, so the rest is green again. PC colours swap red and blue against ANSI: fore 1 is
// 34 and back 4 is 41. Blinking puts 5 in place of the bright 1, so a blinking 12 goes out as
// 5;31.
const ShowCase kShowCases[] = {
    Case("WorkedExample", kColour, "[{A{]dd a quote",
         {.fore = 10, .row = 4, .column = 30, .lineEnd = true},
         {E "[4;30f" E "[1;32;40m[" E "[1;33;40mA" E "[0m" E "[1;32;40m]dd a quote", "\r\n"},
         {5, 1}),
    Case("WorkedExampleWithoutAnsi", kPlain, "[{A{]dd a quote",
         {.fore = 10, .row = 4, .column = 30, .lineEnd = true}, {"[A]dd a quote", "\r\n"}, {5, 1}),
    Case("WorkedExampleWithoutColour", kNoColour, "[{A{]dd a quote",
         {.fore = 10, .row = 4, .column = 30, .lineEnd = true}, {E "[4;30f[A]dd a quote", "\r\n"},
         {5, 1}),
    Case("EmptyTextMovesThere", kColour, "", {.fore = 15, .row = 5, .column = 10},
         {E "[5;10f" E "[1;37;40m"}, {5, 10}),
    Case("EmptyTextWithoutColour", kNoColour, "", {.fore = 15, .row = 5, .column = 10},
         {E "[5;10f"}, {5, 10}),
    Case("AsteriskDimsTheMarkedPart", kColour, "*@note@", {.fore = 15, .row = 1, .column = 1},
         {E "[1;1f" E "[0;36;40mnote" E "[0m" E "[1;37;40m"}, {1, 8}),
    Case("LetterBeforeAsteriskKeepsItsColour", kColour, "x*@note@",
         {.fore = 15, .row = 1, .column = 1},
         {E "[1;1f" E "[1;37;40mx" E "[0;36;40mnote" E "[0m" E "[1;37;40m"}, {1, 9}),
    Case("AtComesBeforeTilde", kColour, "~a~ and @b@", {.fore = 15, .row = 1, .column = 1},
         {E "[1;1f" E "[1;37;40m~a~ and " E "[1;36;40mb" E "[0m" E "[1;37;40m"}, {1, 12}),
    Case("SingleMarkerIsText", kColour, "a}b", {.fore = 15, .row = 1, .column = 1},
         {E "[1;1f" E "[1;37;40ma}b"}, {1, 4}),
    Case("SingleMarkerIsTextWithoutAnsi", kPlain, "a}b", {.fore = 15, .row = 1, .column = 1},
         {"a}b"}, {1, 4}),
    Case("ThirdMarkerIsShown", kPlain, "^a^b^", {.fore = 15, .row = 1, .column = 1}, {"ab^"},
         {1, 6}),
    Case("ForegroundTooHighIsWhite", kColour, "x", {.fore = 16, .row = 1, .column = 1},
         {E "[1;1f" E "[1;37;40mx"}, {1, 2}),
    Case("ForegroundNegativeIsWhite", kColour, "x", {.fore = -1, .row = 1, .column = 1},
         {E "[1;1f" E "[1;37;40mx"}, {1, 2}),
    Case("BackgroundTooHighIsBlack", kColour, "x", {.fore = 1, .back = 9, .row = 1, .column = 1},
         {E "[1;1f" E "[0;34;40mx"}, {1, 2}),
    Case("BackgroundKept", kColour, "x", {.fore = 14, .back = 4, .row = 1, .column = 1},
         {E "[1;1f" E "[1;33;41mx"}, {1, 2}),
    Case("CentredThirty", kPlain, std::string(30, 'c'), {.fore = 15, .row = 1, .centre = true},
         {std::string(30, 'c')}, {1, 55}),
    Case("CentredSeventyNine", kNoColour, std::string(79, 'c'),
         {.fore = 15, .row = 1, .centre = true}, {E "[1;1f" + std::string(79, 'c')}, {1, 80}),
    Case("CentredEighty", kNoColour, std::string(80, 'c'), {.fore = 15, .row = 2, .centre = true},
         {E "[2;1f" + std::string(80, 'c')}, {2, 80}),
    Case("RowBelowSessionAreaIsRow23", kNoColour, "x", {.fore = 15, .row = 30, .column = 90},
         {E "[23;80fx"}, {23, 80}),
    Case("FirstOutputUsesRowOne", kNoColour, "x", {.fore = 15}, {E "[1;1fx"}, {1, 2}),
    Case("BlinkEndsWithReset", kColour, "Hi", {.fore = 12, .row = 1, .column = 1, .blink = true},
         {E "[1;1f" E "[5;31;40mHi", E "[0m"}, {1, 3}),
    Case("BlinkResetAfterLineEnd", kColour, "Hi",
         {.fore = 12, .row = 1, .column = 1, .blink = true, .lineEnd = true},
         {E "[1;1f" E "[5;31;40mHi", "\r\n", E "[0m"}, {2, 1}),
    Case("BlinkingDimColour", kColour, "Hi", {.fore = 3, .row = 1, .column = 1, .blink = true},
         {E "[1;1f" E "[5;36;40mHi", E "[0m"}, {1, 3}),
    Case("BlinkWithoutAnsiSendsNoEscape", kPlain, "Hi",
         {.fore = 12, .row = 1, .column = 1, .blink = true}, {"Hi"}, {1, 3}),
    Case("BlinkingMarkedPart", kColour, "<}ENTER}>",
         {.fore = 12, .row = 1, .column = 1, .blink = true},
         {E "[1;1f" E "[1;31;40m<" E "[5;37;40mENTER" E "[0m" E "[1;31;40m>", E "[0m"}, {1, 10}),
    Case("BellInTheSameWrite", kPlain, "Sorry", {.fore = 12, .row = 1, .column = 1, .bell = true},
         {"Sorry\a"}, {1, 6}),
    Case("PromptLeavesColumnBehindIt", kPlain,
         "Enter choice: ", {.fore = 15, .row = 8, .column = 30}, {"Enter choice: "}, {8, 44}),
    Case("MarkupCountsInTheColumn", kPlain, "[{A{]dd a quote", {.fore = 10, .row = 4, .column = 30},
         {"[A]dd a quote"}, {4, 45}),
    Case("UpperCase", kPlain, "Aphorium v\x84",
         {.fore = 15, .row = 1, .column = 1, .textCase = TextCase::kUpper}, {"APHORIUM V\x84"},
         {1, 12}),
    Case("LowerCase", kPlain, "QUIT",
         {.fore = 15, .row = 1, .column = 1, .textCase = TextCase::kLower}, {"quit"}, {1, 5}),
};

#undef E

class ShowTextCases : public OutputTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ShowTextCases, SendsOneWriteAndTracksThePosition) {
  const ShowCase& c = GetParam();
  Session().AnsiDetected = c.caller.ansiDetected;
  Session().CallerAnsi = c.caller.callerAnsi;
  ShowText(c.text, c.options);
  EXPECT_EQ(serial_.Writes(), c.sent);
  EXPECT_EQ(Framework().CursorRow, c.after.row);
  EXPECT_EQ(Framework().CursorCol, c.after.column);
}

TEST_P(ShowTextCases, KeptTextSendsTheSame) {
  const ShowCase& c = GetParam();
  Session().AnsiDetected = c.caller.ansiDetected;
  Session().CallerAnsi = c.caller.callerAnsi;
  const MarkedText kept(c.text);
  ShowText(kept, c.options);
  EXPECT_EQ(serial_.Writes(), c.sent);
  EXPECT_EQ(Framework().CursorRow, c.after.row);
  EXPECT_EQ(Framework().CursorCol, c.after.column);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShowTextCases, ::testing::ValuesIn(kShowCases), test::CaseName());

// What a showing leaves: the caller's bytes, the tracked position and the
// whole local screen.
struct Shown {
  Writes sent;
  int row;
  int column;
  std::vector<ScreenCell> cells;
  int screenRow;
  int screenColumn;
  // Compares every member, so a single wrong cell or a misplaced local cursor fails as well.
  bool operator==(const Shown&) const = default;
};

// One kept text shown again and again, each time in a form unlike the one
// before in one thing: it sends and shows what the same text shown afresh does.
TEST_F(OutputTest, KeptTextFollowsEveryChangeOfForm) {
  struct Showing {
    const char* what;
    Caller caller;
    // Put into the state before the showing; it matters when the options name no row or column.
    Position tracked;
    ShowOptions options;
    std::int16_t literal = 0;
  };
  // Neighbouring entries mostly differ in one thing, so a result kept from the entry before and
  // wrongly reused shows up at once. The last entry returns to the first form after the others
  // have intervened.
  const Showing showings[] = {
      {"First", kColour, {2, 7}, {.fore = 12, .row = 3, .column = 5}},
      {"Same", kColour, {2, 7}, {.fore = 12, .row = 3, .column = 5}},
      {"Row", kColour, {2, 7}, {.fore = 12, .row = 4, .column = 5}},
      {"Column", kColour, {2, 7}, {.fore = 12, .row = 4, .column = 6}},
      {"Tracked", kColour, {2, 7}, {.fore = 12}},
      {"TrackedMoved", kColour, {9, 70}, {.fore = 12}},
      {"Centred", kColour, {9, 70}, {.fore = 12, .centre = true}},
      {"Fore", kColour, {2, 7}, {.fore = 3, .row = 4, .column = 6}},
      {"Back", kColour, {2, 7}, {.fore = 3, .back = 5, .row = 4, .column = 6}},
      {"Blink", kColour, {2, 7}, {.fore = 3, .back = 5, .row = 4, .column = 6, .blink = true}},
      {"Bell", kColour, {2, 7}, {.fore = 3, .row = 4, .column = 6, .bell = true}},
      {"Upper", kColour, {2, 7}, {.fore = 3, .row = 4, .column = 6, .textCase = TextCase::kUpper}},
      {"Literal", kColour, {2, 7}, {.fore = 3, .row = 4, .column = 6}, 1},
      {"NoColour", kNoColour, {2, 7}, {.fore = 3, .row = 4, .column = 6}},
      {"Plain", kPlain, {2, 7}, {.fore = 3, .row = 4, .column = 6}},
      {"FirstAgain", kColour, {2, 7}, {.fore = 12, .row = 3, .column = 5}},
  };
  const std::string text = "x *@note@ and more";
  const MarkedText kept(text);
  LocalScreen& screen = TheLocalScreen();
  for (const Showing& showing : showings) {
    SCOPED_TRACE(showing.what);
    Session().AnsiDetected = showing.caller.ansiDetected;
    Session().CallerAnsi = showing.caller.callerAnsi;
    // Takes either kind of text and starts both from the same state. The colour is set before
    // clearing so that blank cells do not carry over the last showing's, and LiteralNext is set
    // each time because a showing uses it up.
    const auto show = [&](const auto& shown) {
      screen.SetColour(7, 0);
      screen.Clear();
      serial_.ClearWrites();
      Framework().CursorRow = static_cast<std::int16_t>(showing.tracked.row);
      Framework().CursorCol = static_cast<std::int16_t>(showing.tracked.column);
      Framework().LiteralNext = showing.literal;
      ShowText(shown, showing.options);
      Shown result{serial_.Writes(),   Framework().CursorRow, Framework().CursorCol, {},
                   screen.CursorRow(), screen.CursorColumn()};
      for (int row = 1; row <= LocalScreen::kRows; ++row) {
        for (int column = 1; column <= LocalScreen::kColumns; ++column) {
          result.cells.push_back(screen.Cell(row, column));
        }
      }
      return result;
    };
    const Shown afresh = show(std::string_view(text));
    EXPECT_EQ(show(kept), afresh);
  }
}

TEST_F(OutputTest, WorkedExampleOnTheLocalScreen) {
  ShowText("[{A{]dd a quote", {.fore = 10, .row = 4, .column = 30, .lineEnd = true});
  const LocalScreen& screen = TheLocalScreen();
  EXPECT_EQ(screen.RowText(4).substr(29, 13), "[A]dd a quote");
  EXPECT_EQ(screen.Cell(4, 30).attribute, 10);
  EXPECT_EQ(screen.Cell(4, 31).attribute, 14);
  EXPECT_EQ(screen.Cell(4, 32).attribute, 10);
  EXPECT_EQ(screen.Cell(4, 42).attribute, 10);
  // After the text the screen's current colour is 15, not the 10 it was shown in.
  EXPECT_EQ(screen.Attribute(), 15);
}

TEST_F(OutputTest, LocalScreenNeverGetsEscapesOrBell) {
  ShowText("Hi", {.fore = 12, .back = 4, .row = 2, .column = 5, .blink = true, .bell = true});
  const LocalScreen& screen = TheLocalScreen();
  EXPECT_EQ(screen.RowText(2).substr(0, 8), "    Hi  ");
  // Blinking is bit 0x80, background 4 is 0x40 and 12 is the foreground. The bell makes no local
  // beep.
  EXPECT_EQ(screen.Cell(2, 5).attribute, 0x80 | 0x40 | 12);
  EXPECT_EQ(screen.BeepCount(), 0);
}

TEST_F(OutputTest, CallerWithoutColourIsWhiteOnBlackLocallyToo) {
  Session().CallerAnsi = 0;
  ShowText("*@note@", {.fore = 10, .back = 3, .row = 1, .column = 1});
  // Neither the requested colours nor the dimming get through, so the sysop sees the text as the
  // caller does; the markers are still taken out.
  EXPECT_EQ(TheLocalScreen().Cell(1, 1).attribute, 15);
  EXPECT_EQ(TheLocalScreen().RowText(1).substr(0, 4), "note");
}

TEST_F(OutputTest, LiteralNextLastsOneCall) {
  Session().AnsiDetected = 0;
  // The first call shows the markers as text and clears the flag; the second takes the same text
  // as markup again.
  Framework().LiteralNext = 1;
  ShowText("^hi^", {.fore = 15, .row = 1, .column = 1});
  EXPECT_EQ(Framework().LiteralNext, 0);
  ShowText("^hi^", {.fore = 15, .row = 2, .column = 1});
  EXPECT_EQ(serial_.Writes(), (Writes{"^hi^", "hi"}));
}

TEST_F(OutputTest, LocalSessionSendsNothing) {
  Session().LocalMode = 1;
  ShowText("x", {.fore = 15, .row = 1, .column = 1, .bell = true, .lineEnd = true});
  NewLines(2);
  ClearScreen();
  EXPECT_TRUE(serial_.Writes().empty());
  EXPECT_EQ(TheLocalScreen().Cell(1, 1).code, ' ');
}

TEST_F(OutputTest, LocalDisplayOffLeavesTheScreenAlone) {
  Session().LocalDisplayOn = 0;
  ShowText("hidden", {.fore = 15, .row = 3, .column = 3});
  EXPECT_EQ(TheLocalScreen().RowText(3), std::string(80, ' '));
  // Switching the local display off must not cut off the caller, who still gets the write.
  EXPECT_EQ(serial_.Writes().size(), 1u);
}

TEST_F(OutputTest, CentredTextOverEightyEndsTheProgram) {
  // 80 characters is the longest text that can be centred. At 81 the error is logged and
  // ProgramEnd thrown before anything is sent. The file is compared for its first 36 characters,
  // so what follows them is left open.
  EXPECT_THROW(ShowText(std::string(81, 'c'), {.fore = 15, .row = 1, .centre = true}), ProgramEnd);
  EXPECT_EQ(ReadFile("LINTEL.ERR").substr(0, 36), "Lintel: ERROR #  5  in Line 4444  ON");
  EXPECT_TRUE(serial_.Writes().empty());
}

TEST_F(OutputTest, NewLineAtRow23SendsTwoLineEnds) {
  ShowText("bottom", {.fore = 15, .row = 23, .column = 1});
  serial_.ClearWrites();
  // On the last session row one requested line end goes out as two, while the tracked position
  // stays on row 23.
  NewLines(1);
  EXPECT_EQ(serial_.Writes(), (Writes{"\r\n", "\r\n"}));
  EXPECT_EQ(Framework().CursorRow, 23);
  EXPECT_EQ(Framework().CursorCol, 1);
}

TEST_F(OutputTest, NewLinesCountsAndIgnoresBelowOne) {
  ShowText("top", {.fore = 15, .row = 1, .column = 5});
  serial_.ClearWrites();
  // Counts below 1 send nothing; three line ends from row 1 then lead to row 4, on the local
  // screen too.
  NewLines(0);
  NewLines(-3);
  EXPECT_TRUE(serial_.Writes().empty());
  NewLines(3);
  EXPECT_EQ(serial_.Writes(), (Writes{"\r\n", "\r\n", "\r\n"}));
  EXPECT_EQ(Framework().CursorRow, 4);
  EXPECT_EQ(TheLocalScreen().CursorRow(), 4);
}

TEST_F(OutputTest, LocalLineEndAtRow23ScrollsTheSessionRowsOnly) {
  // ClearScreen sets the scrolling window to rows 1 to 23. The line end at row 23 then pushes last
  // up to row 22 and first off the top, while row 24 keeps its colour.
  ClearScreen();
  ShowText("first", {.fore = 15, .row = 1, .column = 1});
  ShowText("last", {.fore = 15, .row = 23, .column = 1, .lineEnd = true});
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
  // Moves the position away from 1,1 first, so that finding it there afterwards is ClearScreen's
  // doing, in local mode too, where nothing is sent.
  ShowText("x", {.fore = 15, .row = 9, .column = 9});
  serial_.ClearWrites();
  ClearScreen();
  // An ANSI caller gets the colour ahead of the erase, in one write; a plain caller gets a form
  // feed.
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
  // Printed straight to the screen, past ShowText, so the clearing cannot depend on what ShowText
  // tracked.
  TheLocalScreen().Print("junk");
  ClearScreen();
  const LocalScreen& screen = TheLocalScreen();
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(screen.Cell(1, 1).attribute, 7);
  EXPECT_EQ(screen.Cell(24, 80).attribute, 0x70);
  EXPECT_EQ(screen.Cell(25, 1).attribute, 0x70);
  EXPECT_EQ(screen.Cell(25, 1).code, 'G');
  EXPECT_EQ(screen.WindowTop(), 1);
  // Rows 24 and 25 lie outside the window, so session output does not scroll what is drawn there.
  EXPECT_EQ(screen.WindowBottom(), 23);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_TRUE(screen.CursorVisible());
}

}  // namespace
}  // namespace aph
