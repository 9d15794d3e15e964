/*
 * Compares the quote file, the log entry and the graphics word with text spelled out byte by byte.
 * QuoteFileText puts the non-empty quote lines between a fixed head and foot, plain or in ANSI
 * colours according to its mode. Layout is part of what is checked, so trailing blanks and CRLF
 * line ends count.
 */
#include "publisher/send_quotes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace aph {
namespace {

const std::string kEsc = "\x1b";

std::string Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

TEST(QuoteFileText, PlainLayoutSkipsEmptyLinesOnly) {
  const std::string top = std::string(78, '=');
  // 28 blanks, 14 characters of title and 18 blanks make 60 columns, as wide as the blank bottom
  // line.
  const std::string title = std::string(28, ' ') + "Aphorium v6.02" + std::string(18, ' ');
  const std::string tilde = std::string(28, ' ') + "~~~~~~~~~~~~~~";
  const std::string bottom = std::string(60, ' ');
  const struct {
    std::vector<std::string> quote;
    std::vector<std::string> body;
  } cases[] = {
      {{"One", "Two", "Three"}, {" One", " Two", " Three"}},
      {{"One", "", "Three"}, {" One", " Three"}},
      {{"", "", ""}, {}},
      {{" ", "+", "  -- X"}, {"  ", " +", "   -- X"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = {top, title, tilde};
    lines.insert(lines.end(), c.body.begin(), c.body.end());
    lines.push_back(top);
    lines.push_back(bottom);
    EXPECT_EQ(QuoteFileText("OFF", c.quote), Crlf(lines)) << c.quote.size();
  }
}

TEST(QuoteFileText, AnsiLayoutFramesInColour) {
  const std::string frame = kEsc + "[1;34;40m";
  const std::string quote = kEsc + "[1;37;40m";
  const std::string dim = kEsc + "[0;34;40m";
  // Byte 0xcd is the double horizontal line of code page 437; 76 of them and two corners match the
  // plain rule's 78 columns.
  const std::string rule(76, '\xcd');
  const std::string head = Crlf({
      frame + "\xc9" + rule + "\xbb",
      kEsc + "[1;36;40m" + std::string(27, ' ') + "Aphorium v6.02" + std::string(26, ' '),
      dim + std::string(27, ' ') + "~~~~~~~~~~~~~~" + std::string(25, ' '),
  });
  const std::string foot = Crlf({
      frame + "\xca" + rule + "\xca",
      std::string(60, ' ') + dim,
      kEsc + "[0m",
  });
  EXPECT_EQ(QuoteFileText("ON", std::vector<std::string>{"A", "", "C \xb0"}),
            head + Crlf({" " + quote + "A", " " + quote + "C \xb0"}) + foot);
  // With nothing to quote, the frame is still written, with no blank line in between.
  EXPECT_EQ(QuoteFileText("ON", std::vector<std::string>{"", "", ""}), head + foot);
}

TEST(QuoteFileText, ThreeLinesGiveEightPlainAndNineAnsiLines) {
  const std::vector<std::string> quote = {"a", "b", "c"};
  const auto lineCount = [](const std::string& text) {
    size_t n = 0;
    // Steps over both bytes of each CRLF, so a line end is counted once.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
      ++n;
    }
    return n;
  };
  // Three lines of head, three of quote and two of foot; the ANSI foot has one more, the colour
  // reset.
  EXPECT_EQ(lineCount(QuoteFileText("OFF", quote)), 8u);
  EXPECT_EQ(lineCount(QuoteFileText("ON", quote)), 9u);
}

TEST(LogLines, DestinationStartsInColumn71AsStored) {
  // The time of day is in seconds since midnight: 75600 + 420 + 9.2 is 21:07:09.
  const ClockReading at{1996, 3, 5, 21 * 3600 + 7 * 60 + 9.2};
  EXPECT_EQ(LogLines(at, "File"),
            "SagePick run on 03-05-1996 at 21:07:09 *** Destination:               File\r\n"
            "---\r\n");
  const std::string line = LogLines(at, "fIlE");
  // find() counts from 0, so 70 is column 71.
  EXPECT_EQ(line.find("fIlE"), 70u);
}

TEST(LogLines, SecondsAreRounded) {
  // 59.5 rounds up to 60 seconds, which has to carry into the minute instead of printing as
  // 00:00:60.
  EXPECT_EQ(LogLines({2001, 12, 31, 59.5}, "FILE").substr(0, 38),
            "SagePick run on 12-31-2001 at 00:01:00");
}

// The whole tail must match: 1 gives On, 0 gives the caller's own spelling of off, and 10 or a 1
// followed by a blank gives no word at all.
TEST(GraphicsWord, OnlyTheExactTailsReport) {
  const struct {
    std::string_view tail, offWord;
    std::optional<std::string_view> word;
  } cases[] = {
      {"1", "Off", "On"},          {"1", "OFF", "On"},          {"0", "Off", "Off"},
      {"0", "OFF", "OFF"},         {"", "OFF", "OFF"},          {"10", "OFF", std::nullopt},
      {"21", "Off", std::nullopt}, {"1 ", "Off", std::nullopt}, {"X", "OFF", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GraphicsWord(c.tail, c.offWord), c.word) << "[" << c.tail << "]";
  }
}

}  // namespace
}  // namespace aph
