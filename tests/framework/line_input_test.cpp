/*
 * Feeds LineInput and the two press-Enter prompts with bytes queued as the caller's and keys
 * pressed as the sysop's, then compares the line in LastInput, the writes sent to the caller, the
 * tracked cursor and the local screen. Input is queued first, since a call runs until a key, a
 * full line, a wrap or a timeout ends it. The session starts without ANSI, so an echo is the bare
 * character; tests about escapes switch AnsiDetected on before their prompt.
 */
#include "framework/line_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropfile/session_info.h"
#include "framework/caller_line.h"
#include "framework/framework_state.h"
#include "framework/output.h"
#include "terminal/local_keyboard.h"
#include "terminal/local_screen.h"
#include "tests/framework/door_session.h"

namespace aph {
namespace {

using Writes = std::vector<std::string>;

class LineInputTest : public test::DoorSessionTest {
 protected:
  void SetUp() override {
    DoorSessionTest::SetUp();
    Session().AnsiDetected = 0;
  }

  // Shows a prompt at row 5 and forgets what it sent.
  void PromptAt(int column) {
    // Dots in the columns before it leave the cursor at the wanted column: PromptAt(7) shows six.
    // PromptAt(1) shows an empty text, which just moves there. The column must be at least 1,
    // because 0 would turn the length into a huge size_t.
    ShowText(std::string(static_cast<size_t>(column - 1), '.'),
             {.fore = 15, .row = 5, .column = 1});
    serial_.ClearWrites();
  }
};

class BackspaceTracking : public LineInputTest, public ::testing::WithParamInterface<int> {};

// Runs with LocalDisplayOn at -1 and at 0, so the tracked column has to follow the keys and not
// the local screen's cursor. From column 7, abc leads to 10, the backspace to 9 and d to 10 again.
TEST_P(BackspaceTracking, RubsOutOnBothSidesAndTracksTheColumn) {
  Session().LocalDisplayOn = static_cast<std::int16_t>(GetParam());
  PromptAt(7);
  serial_.QueueInput("abc\bd\r");
  Framework().SuppressNewline = 1;
  LineInput({.echoFore = 10});
  EXPECT_EQ(Framework().LastInput, "abd");
  EXPECT_EQ(serial_.Writes(), (Writes{"a", "b", "c", "\b \b", "d"}));
  EXPECT_EQ(Framework().CursorRow, 5);
  EXPECT_EQ(Framework().CursorCol, 10);
}

INSTANTIATE_TEST_SUITE_P(LocalDisplay, BackspaceTracking, ::testing::Values(-1, 0));

TEST_F(LineInputTest, BackspaceBlanksTheLocalCell) {
  PromptAt(7);
  serial_.QueueInput("abc\bd\r");
  LineInput({.echoFore = 10});
  EXPECT_EQ(TheLocalScreen().RowText(5).substr(0, 10), "......abd ");
  EXPECT_EQ(serial_.Writes().back(), "\r\n");
}

TEST_F(LineInputTest, BackspaceOnAnEmptyLineDoesNothing) {
  PromptAt(7);
  // An empty line has nothing to rub out. An echoed backspace would eat into the prompt, so both
  // are swallowed without a write and the column stays at 7.
  serial_.QueueInput("\b\b\r");
  Framework().SuppressNewline = 1;
  LineInput({.echoFore = 10});
  EXPECT_TRUE(serial_.Writes().empty());
  EXPECT_EQ(Framework().CursorCol, 7);
}

TEST_F(LineInputTest, EchoForAnAnsiCallerIsPlacedAndColoured) {
  Session().AnsiDetected = -1;
  PromptAt(7);
  serial_.QueueInput("a\r");
  LineInput({.echoFore = 10});
  // With ANSI an echo carries its position and colour in the same write, so it does not depend on
  // where the caller's cursor was left. Colour 10 is 8 + 2, bright green, which ANSI writes as
  // 1;32.
  EXPECT_EQ(serial_.Writes(), (Writes{"\x1b[5;7f\x1b[1;32;40ma", "\r\n"}));
  EXPECT_EQ(TheLocalScreen().Cell(5, 7).attribute, 10);
}

TEST_F(LineInputTest, MarkupTypedIsShownAsTyped) {
  PromptAt(1);
  // ShowText takes a pair of @ as colour marks and leaves them out; typed ones must not get lost
  // that way.
  serial_.QueueInput("@x@\r");
  LineInput({.echoFore = 10});
  EXPECT_EQ(TheLocalScreen().RowText(5).substr(0, 3), "@x@");
}

struct EndingCase {
  const char* name;
  // 0 sets no limit; otherwise the call ends by itself once the line holds this many characters.
  int maxLength;
  std::string typed;
  std::string result;
  Writes sent;
};

// The byte cases pin how escape sequences are swallowed. A sequence runs to its final byte: after
// ESC [ and fifteen 1s the a ends it and b is typed. An ESC before a key that starts no sequence
// is dropped alone, so ESC x types x. Enter and backspace cut an unfinished sequence off and still
// do their own work.
class LineEndings : public LineInputTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(LineEndings, EndsTheCallAsTyped) {
  PromptAt(1);
  serial_.QueueInput(GetParam().typed);
  LineInput({.maxLength = GetParam().maxLength, .echoFore = 10});
  EXPECT_EQ(Framework().LastInput, GetParam().result);
  EXPECT_EQ(serial_.Writes(), GetParam().sent);
}

// With a limit of 3, abcd ends at c and the line end is sent without an Enter.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEndings,
    ::testing::Values(EndingCase{"MaxLengthOneTakesTheFirstKey", 1, "xy", "x", {"x", "\r\n"}},
                      EndingCase{"MaxLengthOneEnterAlone", 1, "\r", "", {"\r\n"}},
                      EndingCase{"MaxLengthReached", 3, "abcd", "abc", {"a", "b", "c", "\r\n"}},
                      EndingCase{
                          "NoLimitUntilEnter", 0, "abcd\r", "abcd", {"a", "b", "c", "d", "\r\n"}}),
    test::CaseName());

// What a caller's terminal sends, as the line takes it.
INSTANTIATE_TEST_SUITE_P(
    CallerBytes, LineEndings,
    ::testing::Values(
        EndingCase{"ControlsAndTheLastCodeAreDroppedLettersTyped",
                   0,
                   "\xc8\x01\xffz\r",
                   "\xc8z",
                   {"\xc8", "z", "\r\n"}},
        EndingCase{"DelIsBackspace",
                   0,
                   "ab\177\177\177c\r",
                   "c",
                   {"a", "b", "\b \b", "\b \b", "c", "\r\n"}},
        EndingCase{"CursorKeysAreDropped",
                   0,
                   "abc\x1b[D\x1b[D\x1b[3~\x1b[H\x1bOA\r",
                   "abc",
                   {"a", "b", "c", "\r\n"}},
        EndingCase{
            "FunctionKeysAreDropped", 0, "\x1bOP\x1b[11~\x1b[[E\x1b[21~x\r", "x", {"x", "\r\n"}},
        // xterm's Ctrl+Right; ANSI-BBS End and Page Up; a paste's brackets.
        EndingCase{"KeysOutsideThePcsAreDropped",
                   0,
                   "\x1b[1;5C\x1b[K\x1b[V\x1b[200~x\x1b[201~\r",
                   "x",
                   {"x", "\r\n"}},
        EndingCase{"OneKeyCallWaitsPastASequence", 1, "\x1b[Ax", "x", {"x", "\r\n"}},
        EndingCase{"LoneEscBeforeAKey", 0, "\x1bx\x1b\x1b[Dy\r", "xy", {"x", "y", "\r\n"}},
        EndingCase{"EnterCutsASequenceOff", 0, "ab\x1b[1\r", "ab", {"a", "b", "\r\n"}},
        EndingCase{
            "BackspaceCutsASequenceOff", 0, "ab\x1bO\177\r", "a", {"a", "b", "\b \b", "\r\n"}},
        EndingCase{"LongSequenceDroppedToItsFinalByte",
                   0,
                   "\x1b[" + std::string(15, '1') + "ab\r",
                   "b",
                   {"b", "\r\n"}}),
    test::CaseName());

// The first call takes the ESC and is ended by the sysop's Enter before the rest has come. The
// half-read sequence has to outlive that call, so that [D completes a cursor key and just x is
// typed.
TEST_F(LineInputTest, CallersSequenceGoesOnInTheNextCall) {
  PromptAt(1);
  serial_.QueueInput("\x1b");
  TypeLocal("\r");
  LineInput({.echoFore = 10});
  // The door was busy a while; what arrived meanwhile is still the key.
  clock_.Advance(5);
  serial_.QueueInput("[Dx\r");
  LineInput({.echoFore = 10});
  EXPECT_EQ(Framework().LastInput, "x");
}

// Here the wait for the next byte passes inside LineInput, so the ESC is given up by the time the
// call runs out, and the [A that comes later is two ordinary characters.
TEST_F(LineInputTest, CallersLoneEscIsGivenUpWhenNothingFollows) {
  PromptAt(1);
  serial_.QueueInput("\x1b");
  LineInput({.timeoutSeconds = 2, .echoFore = 10});
  ASSERT_EQ(Framework().LastInput, "-1");
  serial_.QueueInput("[A\r");
  LineInput({.echoFore = 10});
  EXPECT_EQ(Framework().LastInput, "[A");
  EXPECT_EQ(serial_.Writes(), (Writes{"[", "A", "\r\n"}));
}

TEST_F(LineInputTest, SuppressNewlineIsOneShot) {
  PromptAt(1);
  Framework().SuppressNewline = 1;
  serial_.QueueInput("\r");
  LineInput({.echoFore = 10});
  EXPECT_EQ(Framework().SuppressNewline, 0);
  EXPECT_TRUE(serial_.Writes().empty());
  serial_.QueueInput("\r");
  LineInput({.echoFore = 10});
  EXPECT_EQ(serial_.Writes(), (Writes{"\r\n"}));
}

TEST_F(LineInputTest, WordWrapMovesThePartialWordToTheNextLine) {
  PromptAt(1);
  // 70 a's, a blank and 8 b's make 79 characters, the point where the line wraps. LastInput keeps
  // the whole text, the partial word included; only the display of that word moves.
  const std::string typed = std::string(70, 'a') + " bbbbbbbb";
  serial_.QueueInput(typed + "more");
  Framework().SuppressNewline = 1;
  LineInput({.echoFore = 10});
  EXPECT_EQ(Framework().LastInput, typed);
  const Writes& sent = serial_.Writes();
  // 79 echoes plus three writes for the wrap: blanks over the word, a line end and the word again.
  // An ASSERT, because the indexes below rely on this size.
  ASSERT_EQ(sent.size(), typed.size() + 3);
  EXPECT_EQ(sent[typed.size()], std::string(8, ' '));
  EXPECT_EQ(sent[typed.size() + 1], "\r\n");
  EXPECT_EQ(sent[typed.size() + 2], "bbbbbbbb");
  EXPECT_EQ(TheLocalScreen().RowText(5).substr(70), std::string(10, ' '));
  EXPECT_EQ(TheLocalScreen().RowText(6).substr(0, 9), "bbbbbbbb ");
  EXPECT_EQ(Framework().CursorRow, 6);
  EXPECT_EQ(Framework().CursorCol, 9);
  // The wrap sends its line end regardless and does not use the flag up, unlike a call ended by
  // Enter.
  EXPECT_EQ(Framework().SuppressNewline, 1);
  EXPECT_EQ(serial_.Unread(), 4u);
}

TEST_F(LineInputTest, LineWithoutBlankKeepsOverwritingColumn80) {
  PromptAt(1);
  // With no blank there is no word to move. The first 80 characters fill the row, then the other
  // five a's and the z overwrite column 80 in turn, while LastInput keeps all 86.
  serial_.QueueInput(std::string(85, 'a') + "z\r");
  LineInput({.echoFore = 10});
  EXPECT_EQ(Framework().LastInput, std::string(85, 'a') + "z");
  EXPECT_EQ(TheLocalScreen().Cell(5, 80).code, 'z');
  EXPECT_EQ(TheLocalScreen().RowText(6), std::string(80, ' '));
}

TEST_F(LineInputTest, LineStopsGrowingAtTheLongestText) {
  PromptAt(1);
  serial_.QueueInput(std::string(32770, 'a') + "\r");
  LineInput({.echoFore = 10});
  // The line is capped at 32767 characters. The last three a's are dropped without an echo, and
  // the one extra write is Enter's line end.
  EXPECT_EQ(Framework().LastInput, std::string(32767, 'a'));
  EXPECT_EQ(serial_.Writes().size(), 32767u + 1);
}

TEST_F(LineInputTest, SysopKeyWinsOverTheCallersInTheSamePass) {
  PromptAt(1);
  serial_.QueueInput("r");
  TypeLocal("l");
  LineInput({.maxLength = 1, .echoFore = 10});
  EXPECT_EQ(Framework().LastInput, "l");
  // The caller's r was read in the same pass and is discarded, not kept for the next call.
  EXPECT_EQ(serial_.Unread(), 0u);
}

TEST_F(LineInputTest, SysopTypesIntoTheSameLine) {
  PromptAt(1);
  TypeLocal("ok\r");
  LineInput({.echoFore = 10});
  EXPECT_EQ(Framework().LastInput, "ok");
  EXPECT_EQ(serial_.Writes(), (Writes{"o", "k", "\r\n"}));
}

// The same letters and symbols of code page 437 are typed from the caller in
// each character set and from the sysop's keyboard; controls and 255 are not.
TEST_F(LineInputTest, OneRuleForEverySource) {
  const struct {
    const char* source;
    Charset charset;
    std::string caller;  // what the caller's terminal sends
    std::string sysop;   // the sysop's keys, one code each
  } cases[] = {
      {"code page 437 caller", Charset::Cp437, "caf\x82\x01\xff \xdb\x9c\r", ""},
      {"ASCII caller", Charset::Ascii, "caf\x82\x01\xff \xdb\x9c\r", ""},
      {"UTF-8 caller", Charset::Utf8, "café☺\u00a0 █£\r", ""},
      {"sysop", Charset::Utf8, "", "caf\x82\x01\xff \xdb\x9c\r"},
  };
  // In the UTF-8 case ☺ is code 1 and the no-break space is code 255, so they are dropped like
  // \x01 and \xff in the other cases, and the same seven codes remain.
  for (const auto& c : cases) {
    TheCallerLine().SetForm({.charset = c.charset});
    PromptAt(1);
    serial_.QueueInput(c.caller);
    TypeLocal(c.sysop);
    LineInput({.echoFore = 10});
    EXPECT_EQ(Framework().LastInput, "caf\x82 \xdb\x9c") << c.source;
    EXPECT_EQ(TheLocalScreen().RowText(5).substr(0, 7), "caf\x82 \xdb\x9c") << c.source;
  }
  // The sysop's café reaches a UTF-8 caller whole, as the caller's reaches the sysop.
  EXPECT_EQ(serial_.Writes(), (Writes{"c", "a", "f", "é", " ", "█", "£", "\r\n"}));
}

// A character code page 437 lacks is stored as its stand-in, typed as one
// key: whole, or dropped when the line has no room for it.
TEST_F(LineInputTest, StandInsAreTypedWholeWithinTheLength) {
  TheCallerLine().SetForm({.charset = Charset::Utf8});
  // The euro sign becomes EUR and needs three places. After ab with a limit of 3 one place is
  // left, so it is dropped whole and c takes the place; with a limit of 5 it fits exactly. The
  // emoji leaves nothing, so the first result ends in a blank.
  const struct {
    const char* name;
    int maxLength;
    std::string typed;
    std::string result;
    Writes sent;
  } cases[] = {
      {"Issue",
       0,
       "“Don’t” – € 😀\r",
       "\"Don't\" - EUR ",
       {"\"", "D", "o", "n", "'", "t", "\"", " ", "-", " ", "E", "U", "R", " ", "\r\n"}},
      {"NoRoomLeft", 3, "ab€c", "abc", {"a", "b", "c", "\r\n"}},
      {"ExactRoom", 5, "ab€", "abEUR", {"a", "b", "E", "U", "R", "\r\n"}},
      {"OneKeyPrompt", 1, "…x", "x", {"x", "\r\n"}},
  };
  for (const auto& c : cases) {
    PromptAt(1);
    serial_.QueueInput(c.typed);
    LineInput({.maxLength = c.maxLength, .echoFore = 10});
    EXPECT_EQ(Framework().LastInput, c.result) << c.name;
    EXPECT_EQ(serial_.Writes(), c.sent) << c.name;
    EXPECT_EQ(serial_.Unread(), 0u) << c.name;
  }
}

// The wrap at column 80 falls inside a stand-in: its rest goes down with the
// word it ends.
TEST_F(LineInputTest, StandInCutByTheWrapGoesDownWithItsWord) {
  TheCallerLine().SetForm({.charset = Charset::Utf8});
  PromptAt(1);
  // 74 + 1 + 3 makes 78 characters, so the E of EUR is the 79th and sets off the wrap. bbbE moves
  // down and UR follows as a single write, which leaves the cursor at column 7.
  const std::string typed = std::string(74, 'a') + " bbb";
  serial_.QueueInput(typed + "€");
  Framework().SuppressNewline = 1;
  LineInput({.echoFore = 10});
  EXPECT_EQ(Framework().LastInput, typed + "EUR");
  EXPECT_EQ(TheLocalScreen().RowText(5).substr(74), std::string(6, ' '));
  EXPECT_EQ(TheLocalScreen().RowText(6).substr(0, 7), "bbbEUR ");
  EXPECT_EQ(Framework().CursorCol, 7);
  EXPECT_EQ(serial_.Writes().back(), "UR");
}

TEST_F(LineInputTest, SysopEscEndsTheCallOnlyDuringChat) {
  PromptAt(1);
  // During chat the sysop's Esc ends the call, becomes the whole input and sends no line end;
  // outside chat it is ignored and typing goes on.
  Framework().ChatActive = 1;
  serial_.QueueInput("\x1b");
  TypeLocal("\x1b");
  LineInput({.echoFore = 10});
  EXPECT_EQ(Framework().LastInput, "\x1b");
  EXPECT_TRUE(serial_.Writes().empty());

  Framework().ChatActive = 0;
  TypeLocal("\x1bok\r");
  LineInput({.echoFore = 10});
  EXPECT_EQ(Framework().LastInput, "ok");
}

TEST_F(LineInputTest, ArrowKeysMoveTimeAndLevel) {
  PromptAt(1);
  // Three ups less one down leave two ups, which fits -10 as two steps of -5; the single left key
  // goes with the -1 for the level. None of these keys enters the line.
  for (unsigned char key : {scan::kUp, scan::kUp, scan::kUp, scan::kDown, scan::kLeft}) {
    PressLocal(key);
  }
  TypeLocal("\r");
  LineInput({.echoFore = 10});
  EXPECT_EQ(Session().TimeAdjust, -10);
  EXPECT_EQ(Session().SecurityLevel, -1);
  EXPECT_EQ(Framework().LastInput, "");
}

TEST_F(LineInputTest, HomeShowsTheKeyLegend) {
  PromptAt(1);
  PressLocal(scan::kHome);
  TypeLocal("\r");
  LineInput({.echoFore = 10});
  EXPECT_EQ(Framework().StatusHelpShown, 1);
  EXPECT_EQ(TheLocalScreen().RowText(25).substr(0, 14), "  F3=Print[N] ");
}

TEST_F(LineInputTest, TimeoutGivesMinusOneAfterItsSeconds) {
  PromptAt(1);
  const double start = clock_.Now().secondsSinceMidnight;
  // A negative timeout counts like its positive value. The bound of 5.1 seconds limits how far the
  // wait may overshoot, and a call that times out sends no line end.
  LineInput({.timeoutSeconds = -5, .echoFore = 10});
  EXPECT_EQ(Framework().LastInput, "-1");
  EXPECT_GT(clock_.Now().secondsSinceMidnight - start, 5);
  EXPECT_LT(clock_.Now().secondsSinceMidnight - start, 5.1);
  EXPECT_TRUE(serial_.Writes().empty());
}

TEST_F(LineInputTest, TimeoutAcrossMidnight) {
  // 86398 + 5 passes 86400, so the clock reads about 3 when the call gives up. A deadline of 86403
  // would never come on a clock that restarts at 0.
  clock_.Set({1996, 3, 5, 86398});
  PromptAt(1);
  LineInput({.timeoutSeconds = 5, .echoFore = 10});
  EXPECT_EQ(Framework().LastInput, "-1");
  EXPECT_NEAR(clock_.Now().secondsSinceMidnight, 3, 0.1);
}

TEST_F(LineInputTest, PressEnterForAnAnsiCallerLeavesNoTrace) {
  Session().AnsiDetected = -1;
  ShowText("text", {.fore = 15, .row = 5, .column = 3});
  serial_.ClearWrites();
  TypeLocal("x");
  PressEnter();
  const std::string blanks27(27, ' ');
  // The echo goes to column 55, not 53: 27 blanks and 25 characters are visible, and the two
  // colour marks around ENTER count as columns too. The 55 blanks written from column 1 then cover
  // prompt and echo alike.
  EXPECT_EQ(serial_.Writes(),
            (Writes{"\r\n",
                    "\x1b[23;1f\x1b[1;31;40m" + blanks27 +
                        "Press <\x1b[5;37;40mENTER\x1b[0m\x1b[1;31;40m> to Continue",
                    "\x1b[0m", "\x1b[23;55f\x1b[1;32;40mx",
                    "\x1b[23;1f\x1b[1;31;40m" + std::string(55, ' ')}));
  EXPECT_EQ(Framework().LastInput, "x");
  EXPECT_EQ(Framework().CursorRow, 6);
  EXPECT_EQ(Framework().CursorCol, 1);
  EXPECT_EQ(TheLocalScreen().RowText(23), std::string(80, ' '));
}

TEST_F(LineInputTest, PressEnterWithoutAnsiLeavesThePromptStanding) {
  ShowText("text", {.fore = 15, .row = 5, .column = 3});
  serial_.ClearWrites();
  serial_.QueueInput("x");
  PressEnter();
  EXPECT_EQ(serial_.Writes(),
            (Writes{"\r\n", std::string(27, ' ') + "Press <ENTER> to Continue", "\r\n", "x"}));
  // Text on row 5, a line end before the prompt and one after it make row 7; the key itself adds
  // none.
  EXPECT_EQ(Framework().CursorRow, 7);
  EXPECT_EQ(TheLocalScreen().RowText(6).substr(27, 25), "Press <ENTER> to Continue");
}

TEST_F(LineInputTest, PressEnterOrExitForAnAnsiCaller) {
  Session().AnsiDetected = -1;
  // Positions are sent but colours are not, yet the resets still go out.
  Session().CallerAnsi = 0;
  ShowText("", {.fore = 15, .row = 22, .column = 1});
  serial_.ClearWrites();
  serial_.QueueInput("e");
  PressEnterOrExit();
  // <E> to Exit has 11 characters from column 51, but the key echoes at 64, since two colour marks
  // count as well. 65 blanks from column 7 reach column 71, past the echo.
  EXPECT_EQ(serial_.Writes(),
            (Writes{"\r\n", "\x1b[23;1f" + std::string(20, ' ') + "Press <ENTER> to Continue or",
                    "\x1b[0m", "\x1b[23;51f<E> to Exit", "\x1b[0m", "\x1b[23;64fe",
                    "\x1b[23;7f" + std::string(65, ' ')}));
  EXPECT_EQ(Framework().LastInput, "e");
}

TEST_F(LineInputTest, PressEnterOrExitWithoutAnsi) {
  // The last line end belongs to the prompt, as in the plain PressEnter test, where x comes after
  // it; Enter sends nothing more.
  serial_.QueueInput("\r");
  PressEnterOrExit();
  EXPECT_EQ(
      serial_.Writes(),
      (Writes{"\r\n", std::string(20, ' ') + "Press <ENTER> to Continue or <E> to Exit", "\r\n"}));
}

}  // namespace
}  // namespace aph
