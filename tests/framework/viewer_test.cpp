/*
 * Checks how ViewFile sends a text file to the caller and mirrors it on the local screen. Plain
 * text goes line by line, 21 lines to a page with a prompt between pages, while a file with an
 * early save-cursor sequence goes without pauses in large blocks. The tests write a file, queue
 * the keys for the prompts in advance and compare the exact list of serial writes, so the division
 * into writes matters as much as the text. Too few queued keys would leave a prompt waiting until
 * the keyboard limit ends the session.
 */
#include "framework/viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropfile/session_info.h"
#include "framework/caller_line.h"
#include "framework/framework_state.h"
#include "terminal/local_screen.h"
#include "tests/framework/door_session.h"

namespace aph {
namespace {

using Writes = std::vector<std::string>;

// The prompt has 40 characters, so 20 blanks centre it on 80 columns; the shorter one below has 25
// and gets 27. A caller without ANSI gets blanks where another would get a cursor position.
const std::string kContinueOrExit =
    std::string(20, ' ') + "Press <ENTER> to Continue or <E> to Exit";
// Homing the position is an empty text, which a caller without ANSI gets as
// an empty write.
const std::string kHome;
const std::string kContinue = std::string(27, ' ') + "Press <ENTER> to Continue";

std::string Lines(int from, int to) {
  std::string text;
  for (int n = from; n <= to; ++n) text += "Line " + std::to_string(n) + "\r\n";
  return text;
}

class ViewerTest : public test::DoorSessionTest {
 protected:
  void SetUp() override {
    DoorSessionTest::SetUp();
    // Most tests use a caller without ANSI, whose writes carry no colour or position sequences;
    // tests that need them switch this back on.
    Session().AnsiDetected = 0;
  }

  // What the caller receives for lines `from` to `to` of the file.
  static Writes Sent(int from, int to) {
    Writes sent;
    // Each line goes out with a NUL before its line end. The explicit length of 3 is needed
    // because the NUL would otherwise end the string literal at once.
    for (int n = from; n <= to; ++n)
      sent.push_back("Line " + std::to_string(n) + std::string("\0\r\n", 3));
    return sent;
  }

  static void Append(Writes& to, const Writes& more) {
    to.insert(to.end(), more.begin(), more.end());
  }
};

// 45 lines make pages of 21, 21 and 3, so two page prompts and one end prompt use up the three
// returns. The name's trailing dot must still find QUOTES.
TEST_F(ViewerTest, PagesOf21LinesWithPromptsBetween) {
  WriteFile("QUOTES", Lines(1, 45));
  serial_.QueueInput("\r\r\r");
  ViewFile("QUOTES.", {.pauseAtEnd = true});
  // The prompt's line end falls on row 23, which sends it twice.
  Writes expected = {kHome};
  Append(expected, Sent(1, 21));
  Append(expected, {"\r\n", kContinueOrExit, "\r\n", "\r\n", "\f"});
  Append(expected, Sent(22, 42));
  Append(expected, {"\r\n", kContinueOrExit, "\r\n", "\r\n", "\f"});
  Append(expected, Sent(43, 45));
  Append(expected, {"\r\n", kContinue, "\r\n"});
  EXPECT_EQ(serial_.Writes(), expected);
}

// The e answers the page prompt without ENTER, which leaves the return for the end prompt. No form
// feed is sent, since no new page follows.
TEST_F(ViewerTest, ExitAtThePromptGoesToTheEndPrompt) {
  WriteFile("QUOTES", Lines(1, 45));
  serial_.QueueInput("e\r");
  ViewFile("QUOTES", {.pauseAtEnd = true});
  Writes expected = {kHome};
  Append(expected, Sent(1, 21));
  Append(expected,
         {"\r\n", kContinueOrExit, "\r\n", "\r\n", "e", "\r\n", "\r\n", kContinue, "\r\n", "\r\n"});
  EXPECT_EQ(serial_.Writes(), expected);
}

// A full page brings the prompt even when no line is left, so the screen is cleared for an empty
// page and a second return is needed.
TEST_F(ViewerTest, ExactlyOnePageEndsOnAnEmptyPage) {
  WriteFile("QUOTES", Lines(1, 21));
  serial_.QueueInput("\r\r");
  ViewFile("QUOTES", {.pauseAtEnd = true});
  Writes expected = {kHome};
  Append(expected, Sent(1, 21));
  Append(expected, {"\r\n", kContinueOrExit, "\r\n", "\r\n", "\f", "\r\n", kContinue, "\r\n"});
  EXPECT_EQ(serial_.Writes(), expected);
}

// Homing replaces clearing here. After two lines the tracked cursor stands on row 3, and without
// pauseAtEnd no prompt follows.
TEST_F(ViewerTest, AnsiCallerGetsTheHomePositionFirst) {
  Session().AnsiDetected = -1;
  WriteFile("QUOTES", Lines(1, 2));
  ViewFile("QUOTES");
  EXPECT_EQ(serial_.Writes(), (Writes{"\x1b[1;1f\x1b[1;37;40m", Sent(1, 1)[0], Sent(2, 2)[0]}));
  EXPECT_EQ(Framework().CursorRow, 3);
  EXPECT_EQ(Framework().CursorCol, 1);
}

TEST_F(ViewerTest, ClearsTheScreenFirstWhenAsked) {
  WriteFile("QUOTES", Lines(1, 1));
  ViewFile("QUOTES", {.clearScreen = true});
  // The form feed takes the place of the homing write; the two are not both sent.
  EXPECT_EQ(serial_.Writes(), (Writes{"\f", Sent(1, 1)[0]}));
}

TEST_F(ViewerTest, LinesReachTheLocalConsole) {
  WriteFile("QUOTES", Lines(1, 2));
  ViewFile("QUOTES", {.clearScreen = true});
  // The blank in the seventh column shows that the NUL sent after the line leaves no mark on the
  // screen.
  EXPECT_EQ(TheLocalScreen().RowText(1).substr(0, 7), "Line 1 ");
  EXPECT_EQ(TheLocalScreen().RowText(2).substr(0, 7), "Line 2 ");
}

TEST_F(ViewerTest, DisplayOffStillSendsEveryLine) {
  Session().LocalDisplayOn = 0;
  WriteFile("QUOTES", Lines(1, 2));
  ViewFile("QUOTES");
  EXPECT_EQ(serial_.Writes(), (Writes{kHome, Sent(1, 1)[0], Sent(2, 2)[0]}));
  EXPECT_EQ(TheLocalScreen().RowText(1), std::string(80, ' '));
}

// The save-cursor sequence stands on the second line. The line ends are dropped, as they would
// scroll a picture that places its own text, and a single NUL closes the block.
TEST_F(ViewerTest, AnsiScreenGoesAsOneBlock) {
  WriteFile("SCREEN.ANS", "\x1b[2J\r\n\x1b[s\x1b[5;5HHi\r\n\x1b[u" + Lines(1, 30));
  ViewFile("SCREEN.ANS");
  std::string joined = "\x1b[2J\x1b[s\x1b[5;5HHi\x1b[u";
  for (int n = 1; n <= 30; ++n) joined += "Line " + std::to_string(n);
  EXPECT_EQ(serial_.Writes(), (Writes{kHome, joined + '\0'}));
  // The file has 32 lines, and the tracked row follows them although the caller received no line
  // ends and no page prompt.
  EXPECT_EQ(Framework().CursorRow, 32);
  EXPECT_EQ(TheLocalScreen().RowText(5).substr(4, 2), "Hi");
}

// The sysop's screen shows a quote's ☺ ♫ ► as glyphs and acts on its colour
// sequence; a lone ESC there swallows the byte after it, and would make a
// modern terminal take the text after it for a sequence of its own. The
// door's NUL and line end stay controls.
TEST_F(ViewerTest, ControlCodesOfAQuoteReachTheCallerAsGlyphs) {
  // Holds three glyph codes, a real colour sequence, a lone ESC and a bell, so each kind of
  // control code is covered by one line.
  const std::string quote = "\x01 Hi\x0e \x10\x1b[1;33mgold\x1b[0m \x1b(x\a";
  WriteFile("QUOTES", quote + "\r\n");
  const struct {
    Charset charset;
    std::string line;
  } cases[] = {
      {Charset::Cp437, quote},
      {Charset::Utf8, "☺ Hi♫ ►\x1b[1;33mgold\x1b[0m ←(x\a"},
      {Charset::Ascii, "o Hid >\x1b[1;33mgold\x1b[0m <(x\a"},
  };
  for (const auto& c : cases) {
    TheCallerLine().SetForm({.charset = c.charset});
    // The recorded writes accumulate, so each charset needs an empty list to compare with.
    serial_.ClearWrites();
    ViewFile("QUOTES");
    EXPECT_EQ(serial_.Writes(), (Writes{kHome, c.line + std::string("\0\r\n", 3)}))
        << CharsetName(c.charset);
  }
  // On the local screen the lone ESC has taken the bracket with it, which leaves a blank and the
  // x. The word gold starts in column 8, after the seven cells before it, in yellow (14).
  EXPECT_EQ(TheLocalScreen().RowText(1).substr(0, 14), "\x01 Hi\x0e \x10gold x ");
  EXPECT_EQ(TheLocalScreen().Cell(1, 8).attribute, 14);
}

TEST_F(ViewerTest, AnAnsiScreenKeepsItsSequencesAndShowsItsGlyphs) {
  WriteFile("SCREEN.ANS", "\x1b[s\x1b[2J\x03\x1b[1;1H\x0f\r\n");
  TheCallerLine().SetForm({.charset = Charset::Utf8});
  ViewFile("SCREEN.ANS");
  // The length counts bytes so that the NUL is kept: sequences of 3, 4 and 6, two glyphs of 3
  // bytes each in UTF-8, and the NUL make 20.
  EXPECT_EQ(serial_.Writes(), (Writes{kHome, std::string("\x1b[s\x1b[2J♥\x1b[1;1H☼\0", 20)}));
}

// On the fourth line the sequence comes too late to change the mode: the homing write and four
// separate lines make five writes.
TEST_F(ViewerTest, SaveCursorAfterTheThirdLineIsPlainText) {
  WriteFile("QUOTES", Lines(1, 3) + "\x1b[s\r\n");
  ViewFile("QUOTES");
  EXPECT_EQ(serial_.Writes().size(), 5u);
}

TEST_F(ViewerTest, HugeAnsiScreenGoesInBoundedBlocks) {
  const std::string line(1000, 'a');
  std::string file = "\x1b[s\r\n";
  for (int n = 0; n < 100; ++n) file += line + "\r\n";
  WriteFile("BIG.ANS", file);
  ViewFile("BIG.ANS");
  std::string joined = "\x1b[s";
  for (int n = 0; n < 100; ++n) joined += line;
  EXPECT_EQ(serial_.Sent(), joined + '\0');
  // The homing write comes first, so the 100,003 bytes and the closing NUL went out in two blocks.
  // The NUL follows the last block only.
  EXPECT_EQ(serial_.Writes().size(), 3u);
}

TEST_F(ViewerTest, EmptyFileStillPausesAtTheEnd) {
  WriteFile("QUOTES", "");
  serial_.QueueInput("\r");
  ViewFile("QUOTES", {.pauseAtEnd = true});
  EXPECT_EQ(serial_.Writes(), (Writes{kHome, "\r\n", kContinue, "\r\n"}));
}

// Neither homing nor the end prompt happens, although pauseAtEnd is set; a short pause gives time
// to read the message instead. Locally it is centred: 65 free columns, halved and rounded down,
// give column 32.
TEST_F(ViewerTest, MissingFileIsCentredInRedWithABell) {
  const double start = clock_.Now().secondsSinceMidnight;
  ViewFile("  QUOTES  ", {.pauseAtEnd = true});
  EXPECT_EQ(serial_.Writes(), (Writes{"\r\n", "File not found!\a", "\r\n"}));
  EXPECT_EQ(TheLocalScreen().RowText(1).substr(31, 15), "File not found!");
  EXPECT_EQ(TheLocalScreen().Cell(1, 32).attribute, 12);
  // Two counted seconds: 35 to 36 ticks.
  EXPECT_NEAR(clock_.Now().secondsSinceMidnight - start, 35.5 / 18.2065, 0.03);
}

// Blanks on both sides of the name are ignored when the file is opened.
TEST_F(ViewerTest, PathWithBlanksIsFound) {
  WriteFile("QUOTES", Lines(1, 1));
  ViewFile("  QUOTES  ");
  EXPECT_EQ(serial_.Writes(), (Writes{kHome, Sent(1, 1)[0]}));
}

}  // namespace
}  // namespace aph
