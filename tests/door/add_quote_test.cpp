/*
 * Runs whole scripted calls through the menu's "A" choice and compares what comes out: the writes
 * to the caller, the local screen, QUOTES.ADD and the log. AddLines plays one quote for a caller
 * with or without ANSI; the tests of the limit, its setting and the local screen script their own
 * keys. A setting goes into the environment before Run starts the door. The fixtures for stored
 * lines, limits and settings build on AddQuote and take their cases as parameters.
 */
#include "door/add_quote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "framework/framework_state.h"
#include "terminal/local_keyboard.h"
#include "terminal/local_screen.h"
#include "tests/door/door_flow.h"

namespace aph::test {
namespace {

const std::string kInstruction =
    "Enter quote on lines below. Press <ENTER> to leave a line blank. 3 lines only!";
const std::string kDashes(79, '-');
const std::string kBlankRow(79, ' ');

std::string At(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "f";
}

class AddQuote : public DoorFlowTest {
 protected:
  // Through the menu to "A", the three lines, Enter at the thanks; then the
  // caller goes quiet and the keyboard limit ends the session.
  void AddLines(bool ansi, const std::string& typed) { Run(Typing(ansi, "\rA" + typed + "\r")); }
};

// Each typed character comes back as a write of its own, placed at its own cell, so the "i" of
// "hi" goes to row 13, column 2. The empty second line gets only its cursor move and colour. The
// dashes of row 16 go out before the cursor returns to row 13 for typing.
TEST_F(AddQuote, AnsiCallerGetsTheLayoutOneWritePerText) {
  AddLines(true, "hi\r\r+\r");
  const std::string white = "\x1b[1;37;40m";
  // The prompt is 27 blanks and 25 characters, so the 55 blanks written over row 23 cover all 52
  // columns.
  std::vector<std::string> expected = {
      At(12, 1) + "\x1b[1;33;40m" + kInstruction,
      "\r\n",
      At(16, 1) + white + kDashes,
      "\r\n",
      At(13, 1) + white,
      At(13, 1) + white + "h",
      At(13, 2) + white + "i",
      "\r\n",
      At(14, 1) + white,
      "\r\n",
      At(15, 1) + white,
      At(15, 1) + white + "+",
      "\r\n",
      At(17, 1) + "\x1b[1;31;40mThanks for the quote, jo caller",
      "\r\n",
      At(23, 1) + "\x1b[1;31;40m" + std::string(27, ' ') +
          "Press <\x1b[5;37;40mENTER\x1b[0m\x1b[1;31;40m> to Continue",
      "\x1b[0m",
      At(23, 1) + "\x1b[1;31;40m" + std::string(55, ' '),
  };
  for (int row = 12; row <= 19; ++row) expected.push_back(At(row, 1) + white + kBlankRow);
  expected.push_back(At(8, 30) + white + "Enter choice: ");
  EXPECT_EQ(WritesFrom(kInstruction, expected.size()), expected);
}

TEST_F(AddQuote, CallerWithoutAnsiGetsPlainTextAndEightRunsOfBlanks) {
  AddLines(false, "hi\r\r+\r");
  // An empty string stands where the ANSI caller gets a bare cursor move and colour.
  std::vector<std::string> expected = {
      kInstruction, "\r\n",
      kDashes,      "\r\n",
      "",           "h",
      "i",          "\r\n",
      "",           "\r\n",
      "",           "+",
      "\r\n",       "Thanks for the quote, jo caller",
      "\r\n",       std::string(27, ' ') + "Press <ENTER> to Continue",
      "\r\n",
  };
  for (int row = 12; row <= 19; ++row) expected.push_back(kBlankRow);
  expected.push_back("Enter choice: ");
  EXPECT_EQ(WritesFrom(kInstruction, expected.size()), expected);
  // The search starts at the instruction, so only what follows it must be free of escapes.
  EXPECT_EQ(Sent().find('\x1b', Sent().find(kInstruction)), std::string::npos);
}

struct TypedQuote {
  std::string name;
  std::string typed;
  std::string record;
  // The "* " and the third line as stored: an empty one, stored as a blank, gives two blanks after
  // the star.
  std::string lastLogLine;
};

// Cases print by name in test listings.
void PrintTo(const TypedQuote& c, std::ostream* out) { *out << c.name; }

class StoredLines : public AddQuote, public ::testing::WithParamInterface<TypedQuote> {};

TEST_P(StoredLines, RecordAndLogLine) {
  AddLines(false, GetParam().typed);
  EXPECT_EQ(ReadFile("QUOTES.ADD"), GetParam().record);
  const std::string log = ReadFile("PITHOS.LOG");
  EXPECT_NE(log.find("\r\n* Quote added (something like): \r\n" + GetParam().lastLogLine + "\r\n"),
            std::string::npos)
      << log;
}

// After 79 characters a line ends without Enter, so the "y" opens the second line and its Enter
// closes that one. In the case of dropped codes the literal is split before "b", which would
// otherwise be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    AddQuote, StoredLines,
    ::testing::Values(TypedQuote{"ThreeEmptyLines", "\r\r\r", " \r\n \r\n \r\n+\r\n", "*  "},
                      // A lone "+" would be a separator to every reader; "+ " is text.
                      TypedQuote{"LonePlus", "+\r+ \r +\r", "+ \r\n+ \r\n +\r\n+\r\n", "*  +"},
                      TypedQuote{"MarkupStaysLiteral", "^word^\r{a{\r*@x@\r",
                                 "^word^\r\n{a{\r\n*@x@\r\n+\r\n", "* *@x@"},
                      TypedQuote{"SeventyNineCharactersEndTheLine", std::string(79, 'x') + "y\rz\r",
                                 std::string(79, 'x') + "\r\ny\r\nz\r\n+\r\n", "* z"},
                      TypedQuote{"CodesTheEditorDrops",
                                 "a\x01\xff"
                                 "b\r\x7f\r\x1b[2J\r",
                                 "ab\r\n \r\n \r\n+\r\n", "*  "},
                      TypedQuote{"CodePage437LettersAndSymbols", "caf\x82\r\xc8\xcd\xbc\r\xfb 2\r",
                                 "caf\x82\r\n\xc8\xcd\xbc\r\n\xfb 2\r\n+\r\n", "* \xfb 2"}),
    CaseName());

TEST_F(AddQuote, AppendsToQuotesAddAfterWhatIsThere) {
  WriteFile("QUOTES.ADD", "one\r\ntwo\r\nthree\r\n+\r\n");
  AddLines(false, "four\rfive\rsix\r");
  EXPECT_EQ(ReadFile("QUOTES.ADD"), "one\r\ntwo\r\nthree\r\n+\r\nfour\r\nfive\r\nsix\r\n+\r\n");
}

// What one call may add, as the sysop set it or 20: past it "A" only says so,
// in the door's colours, and the menu goes on.
struct QuoteLimit {
  std::string name;
  std::string setting;  // empty: unset
  int tries;
  // Records stored; each case tries one more, so the notice is due once.
  int added;
};

void PrintTo(const QuoteLimit& c, std::ostream* out) { *out << c.name; }

class QuotesPerCall : public AddQuote, public ::testing::WithParamInterface<QuoteLimit> {
 protected:
  void TearDown() override {
    // The setting belongs to the process and would reach the next test.
    unsetenv("APHORIUM_MOST_QUOTES");
    AddQuote::TearDown();
  }
};

TEST_P(QuotesPerCall, StopAtTheLimit) {
  const QuoteLimit& c = GetParam();
  if (!c.setting.empty()) setenv("APHORIUM_MOST_QUOTES", c.setting.c_str(), 1);
  std::string keys = "\r";
  // The last Enter of a try answers the prompt after the thanks.
  for (int n = 0; n < c.tries; ++n) keys += "Aone\rtwo\rthree\r\r";
  Run(Typing(true, keys));
  const std::string added = ReadFile("QUOTES.ADD");
  // Each record ends in a "+" and the typed lines hold none, so the pluses count the records.
  EXPECT_EQ(std::ranges::count(added, '+'), c.added);
  const std::string told =
      At(12, 1) + "\x1b[1;31;40mYou have added as many quotes as one call may. Thank you!";
  const std::vector<std::string>& writes = Writes();
  EXPECT_EQ(std::ranges::count(writes, told), c.tries - c.added);
  const auto first = std::ranges::find(writes, told);
  if (first == writes.end()) return;
  ASSERT_LT(first + 2, writes.end());
  EXPECT_EQ(first[1], "\r\n");
  EXPECT_EQ(first[2], At(8, 30) + "\x1b[1;37;40mEnter choice: ") << "back at the menu";
}

INSTANTIATE_TEST_SUITE_P(AddQuote, QuotesPerCall,
                         ::testing::Values(QuoteLimit{"TwentyWhenUnset", "", 21, 20},
                                           QuoteLimit{"AsTheSysopSets", "2", 3, 2},
                                           QuoteLimit{"NoneAtAll", "0", 1, 0}),
                         CaseName());

// A setting that is no count of quotes stops the door before any screen,
// naming it.
class MostQuotesSetting : public AddQuote, public ::testing::WithParamInterface<std::string> {
 protected:
  void TearDown() override {
    unsetenv("APHORIUM_MOST_QUOTES");
    AddQuote::TearDown();
  }
};

TEST_P(MostQuotesSetting, ThatIsNoNumberIsFailure5) {
  setenv("APHORIUM_MOST_QUOTES", GetParam().c_str(), 1);
  Run(Typing(true, "\rAone\rtwo\rthree\r\r"));
  const std::string logged = ReadFile("LINTEL.ERR");
  // What stands between the start and the end of the line is not compared.
  EXPECT_TRUE(logged.starts_with("Lintel: ERROR #  5  in Line 0  ON ")) << logged;
  EXPECT_TRUE(logged.ends_with(" - APHORIUM_MOST_QUOTES: \"" + GetParam() + "\"\r\n")) << logged;
  // The door's first screen and the setting's name both hold this word, so neither the screen nor
  // the error went to the caller.
  EXPECT_EQ(Sent().find("APHORIUM"), std::string::npos) << "no screen";
  EXPECT_FALSE(Exists("QUOTES.ADD"));
}

// "20 " is refused for its trailing blank, and "9999999999" although it is all digits.
INSTANTIATE_TEST_SUITE_P(AddQuote, MostQuotesSetting,
                         ::testing::Values("many", "-1", "20 ", "1e3", "9999999999"),
                         [](const ::testing::TestParamInfo<std::string>& tested) {
                           // Test names take letters, digits and underscores, which "-1" and "20 "
                           // would break.
                           return "Case" + std::to_string(tested.index);
                         });

TEST_F(AddQuote, LocalScreenShowsTheLayoutInItsColours) {
  LocalScreen shown;
  LocalScreen after;
  // Each snapshot is taken as the next text leaves for the caller, before
  // the local screen gets it.
  Run({Probe(true),
       {"APHORIUM", "\rAone\rtwo\rthree\r"},
       {"Thanks for the quote", ""},
       {"Press <", "\r", [&] { shown = TheLocalScreen(); }},
       {"Enter choice: ", "", [&] { after = TheLocalScreen(); }}});
  // Attributes 14, 15 and 12 are the yellow, white and light red of the colours 1;33, 1;37 and
  // 1;31 sent to the ANSI caller.
  const struct {
    int row;
    std::string text;
    unsigned char attribute;
  } rows[] = {
      {12, kInstruction, 14}, {13, "one", 15},   {14, "two", 15},
      {15, "three", 15},      {16, kDashes, 15}, {17, "Thanks for the quote, jo caller", 12},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    EXPECT_EQ(shown.RowText(row.row).substr(0, row.text.size()), row.text);
    EXPECT_EQ(shown.Cell(row.row, 1).attribute, row.attribute);
  }
  for (int row = 12; row <= 19; ++row) {
    EXPECT_EQ(after.RowText(row), std::string(80, ' ')) << row;
  }
  // The string counts from 0 and Cell from 1: the text starts in column 30, and column 31 is its
  // "A". The menu above row 12 outlasts the blanking.
  EXPECT_EQ(after.RowText(4).substr(29, 13), "[A]dd a quote");
  EXPECT_EQ(after.Cell(4, 31).attribute, 14);
}

}  // namespace
}  // namespace aph::test
