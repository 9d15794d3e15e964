/*
 * Runs the built sagepick in a temporary directory holding the files a test puts there, then
 * checks status, screen and the files left behind. The expected texts are built in layers: Lines
 * gives Screen and Crlf, and from these come the quote files and the error screens. Together the
 * cases show the order of a run: QUOTES is checked, then SAGEPICK.CNF, then Pickquotes writes
 * THETAG.TMP, then SendQuotes writes THEQUOTE.MXM and, for FILE, the log. A failing step leaves
 * the results of the earlier ones in place, and the status expected here is still 0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/unread_output.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace aph::test {
namespace {

// Must stay above kAnsiFile: objects at namespace scope are initialised in the order they are
// defined, and kAnsiFile is built from this one.
const std::string kEsc = "\x1b";

// The end goes after every line, the last one too, so an empty string in the list makes a blank
// line and an empty list makes an empty text.
std::string Lines(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const auto& line : lines) text += line + end;
  return text;
}
// Messages of the program come through the pipe with a bare LF. A quote echoed to the screen keeps
// the CR LF of its file, which is why expected screens join Screen() with kPlainFile or
// kAnsiShown.
std::string Screen(const std::vector<std::string>& lines) { return Lines(lines, "\n"); }
std::string Crlf(const std::vector<std::string>& lines) { return Lines(lines, "\r\n"); }

// One record, its middle line left empty by hand.
const std::string kQuotes = "Well done is better\r\n\r\n  -- B. Franklin\r\n+\r\n";

const std::string kPlainFile = Crlf({
    std::string(78, '='),
    std::string(28, ' ') + "Aphorium v6.02" + std::string(18, ' '),
    std::string(28, ' ') + std::string(14, '~'),
    " Well done is better",
    "   -- B. Franklin",
    std::string(78, '='),
    std::string(60, ' '),
});

// The ANSI file without its colour sequences, as the console shows it on a pipe.
const std::string kAnsiShown = Crlf({
    "\xc9" + std::string(76, '\xcd') + "\xbb",
    std::string(27, ' ') + "Aphorium v6.02" + std::string(26, ' '),
    std::string(27, ' ') + std::string(14, '~') + std::string(25, ' '),
    " Well done is better",
    "   -- B. Franklin",
    "\xca" + std::string(76, '\xcd') + "\xca",
    std::string(60, ' '),
    "",
});

// Taking the colour sequences out must give kAnsiShown, so the two change together. The last line
// holds nothing but a reset and therefore shows as an empty line.
const std::string kAnsiFile = Crlf({
    kEsc + "[1;34;40m\xc9" + std::string(76, '\xcd') + "\xbb",
    kEsc + "[1;36;40m" + std::string(27, ' ') + "Aphorium v6.02" + std::string(26, ' '),
    kEsc + "[0;34;40m" + std::string(27, ' ') + std::string(14, '~') + std::string(25, ' '),
    " " + kEsc + "[1;37;40mWell done is better",
    " " + kEsc + "[1;37;40m  -- B. Franklin",
    kEsc + "[1;34;40m\xca" + std::string(76, '\xcd') + "\xca",
    std::string(60, ' ') + kEsc + "[0;34;40m",
    kEsc + "[0m",
});

// The screen of a failed run, opening with its own blank line. Failures after the configuration
// was read have one more blank line before it, which those tests add with `Screen({""})`.
std::string ErrorScreen(const std::string& sub, const std::vector<std::string>& cause) {
  std::vector<std::string> lines = {"", "Error Occured! Attempting to pinpoint source...", "",
                                    "... Occured in `" + sub + "'"};
  lines.insert(lines.end(), cause.begin(), cause.end());
  return Screen(lines);
}

// The report's cause, then the file that failed.
std::vector<std::string> Naming(std::vector<std::string> cause, const std::string& file) {
  // The cause is a copy, so the shared constants serve every test with a different file name.
  cause.push_back(file);
  return cause;
}

// One entry as appended to SAGEPICK.ERR. With a two-digit number and a ten-letter sub it takes
// about 40 bytes, which the tests with a file limit count on.
std::string ErrEntry(const std::string& number, const std::string& sub) {
  return "Error #:  " + number + "\r\nSub:          " + sub + "\r\n";
}

// The screen explains this cause in words; the number 62 appears only in SAGEPICK.ERR. For
// kDiskFull the screen gives the number 61 itself.
const std::vector<std::string> kPastEnd = {
    "Input Past End Of File. Contact Bracken With This Info!"};
const std::vector<std::string> kDiskFull = {
    "Error #:       61", "Sorry.. Could Not Pinpoint Error. Please Contact Bracken!"};

class Sagepick : public TempDirTest {
 protected:
  ProgramResult Run(const std::vector<std::string>& args = {},
                    const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return RunBuilt("sagepick", args, Dir(), "", env);
  }
};

// A run that reaches the configuration check without a SAGEPICK.CNF leaves an empty one, as the
// next test shows. Its absence here therefore proves that the run stopped at the quotes.
TEST_F(Sagepick, MissingQuotesLeavesAnEmptyOneAndNeverLooksAtTheConfiguration) {
  const ProgramResult result = Run({"1"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, Screen({
                               "",
                               "No quotes or quote file found!",
                               "You must make an ASCII file called QUOTES.",
                               "  Put it in the same directory as the Aphorium files.",
                               "  Quotes can only be 3 lines long.",
                           }));
  EXPECT_TRUE(Exists("QUOTES"));
  EXPECT_EQ(ReadFile("QUOTES"), "");
  EXPECT_FALSE(Exists("SAGEPICK.CNF"));
  EXPECT_FALSE(Exists("THETAG.TMP"));
  EXPECT_FALSE(Exists("SAGEPICK.ERR"));
}

TEST_F(Sagepick, MissingConfigurationShowsHowToWriteOne) {
  // Without quotes the run would end before it looks for the configuration.
  WriteFile("QUOTES", kQuotes);
  const ProgramResult result = Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, Screen({
                               "Config File Error",
                               "",
                               "You must make an ASCII file called SAGEPICK.CNF",
                               "",
                               "It should contain the following:",
                               "",
                               "<Com Port #>",
                               "SEND or FILE",
                               "",
                               "  <Com Port #> is an integer from 1 to 4",
                               "  SEND means send the quote over the modem",
                               "  FILE means send the quote to a file: THEQUOTE.MXM",
                               "",
                               " Example CFG file:",
                               "",
                               "2",
                               "SEND",
                               "",
                           }));
  EXPECT_TRUE(Exists("SAGEPICK.CNF"));
  EXPECT_EQ(ReadFile("SAGEPICK.CNF"), "");
  EXPECT_FALSE(Exists("THETAG.TMP"));
}

// The port line is there but the destination line is not, so the second read runs past the end. No
// THETAG.TMP means that no quote was picked before the configuration was complete.
TEST_F(Sagepick, OneLineConfigurationIsReportedInCheckCfg) {
  WriteFile("QUOTES", kQuotes);
  WriteFile("SAGEPICK.CNF", "2\r\n");
  const ProgramResult result = Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, ErrorScreen("CheckCfg", Naming(kPastEnd, "SAGEPICK.CNF")));
  EXPECT_EQ(ReadFile("SAGEPICK.ERR"), ErrEntry("62", "CheckCfg"));
  EXPECT_FALSE(Exists("THETAG.TMP"));
}

TEST_F(Sagepick, DeliversWhereTheConfigurationSays) {
  const std::string logPattern =
      "SagePick run on \\d\\d-\\d\\d-\\d{4} at \\d\\d:\\d\\d:\\d\\d \\*\\*\\* Destination: {15}";
  // Only the tail "1" gives the colour file; none, "0" and "10" give the plain one, and "10" also
  // loses the colour line on the screen. The destination is matched in any case. THEQUOTE.MXM is
  // written for each destination, while only SEND reaches the line and only FILE is logged; BOTH
  // does neither and does not show the quote.
  const struct {
    std::string destination, tail;
    std::string file, screen;
    bool sent, logged;
  } cases[] = {
      {"SEND", "1", kAnsiFile,
       Screen({""}) + kAnsiShown +
           Screen({"Quote directed to: User", "IBM Graphics and ANSI Color On", "", ""}),
       true, false},
      {"send", "", kPlainFile,
       Screen({""}) + kPlainFile +
           Screen({"Quote directed to: User", "IBM Graphics and ANSI Color Off", "", ""}),
       true, false},
      {"Send", "10", kPlainFile,
       Screen({""}) + kPlainFile + Screen({"Quote directed to: User", ""}), true, false},
      {"FILE", "", kPlainFile,
       Screen({"", "Quote directed to:  THEQUOTE.MXM", "IBM Graphics and ANSI Color OFF", ""}) +
           kPlainFile,
       false, true},
      {"File", "1", kAnsiFile,
       Screen({"", "Quote directed to:  THEQUOTE.MXM", "IBM Graphics and ANSI Color On", ""}) +
           kAnsiShown,
       false, true},
      {"BOTH", "0", kPlainFile,
       Screen({"", "Quote directed to:  THEQUOTE.MXM", "IBM Graphics and ANSI Color OFF", ""}),
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination + " " + c.tail);
    // The log is appended to, and the match below covers the whole file, so an entry from an
    // earlier case would break it.
    std::filesystem::remove(Dir() + "/PITHOS.LOG");
    WriteFile("QUOTES", kQuotes);
    WriteFile("SAGEPICK.CNF", "2\r\n" + c.destination + "\r\n");
    // Emptied for each case, so that bytes found in it afterwards were sent by this run.
    WriteFile("line2", "");
    std::vector<std::string> args;
    // No tail means no argument at all, not an empty one.
    if (!c.tail.empty()) args.push_back(c.tail);
    // The configuration names port 2, and this variable puts a plain file in its place.
    const ProgramResult result = Run(args, {{"APHORIUM_COM2", Dir() + "/line2"}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, c.screen);
    EXPECT_EQ(ReadFile("THETAG.TMP"), "Well done is better\r\n\r\n  -- B. Franklin\r\n");
    EXPECT_EQ(ReadFile("THEQUOTE.MXM"), c.file);
    EXPECT_EQ(ReadFile("line2"), c.sent ? c.file : "");
    if (c.logged) {
      EXPECT_TRUE(std::regex_match(ReadFile("PITHOS.LOG"),
                                   std::regex(logPattern + c.destination + "\r\n---\r\n")))
          << ReadFile("PITHOS.LOG");
    } else {
      EXPECT_FALSE(Exists("PITHOS.LOG"));
    }
    EXPECT_EQ(ReadFile("QUOTES"), kQuotes);
    EXPECT_FALSE(Exists("SAGEPICK.ERR"));
  }
}

TEST_F(Sagepick, LogIsAppendedToAndTheDestinationKeptAsStored) {
  WriteFile("QUOTES", kQuotes);
  WriteFile("SAGEPICK.CNF", "2\r\nfIlE\r\nignored\r\n");
  WriteFile("PITHOS.LOG", "Name: Ada\r\n");
  Run();
  const std::string log = ReadFile("PITHOS.LOG");
  // The parts are the old line (11), the entry up to the first blank after "Destination:" (56),
  // the other 14 blanks, "fIlE" (4), its CR LF (2) and "---" with CR LF (5): 92 bytes in all.
  ASSERT_EQ(log.size(), 11u + 56 + 14 + 4 + 2 + 5);
  EXPECT_EQ(log.substr(0, 11), "Name: Ada\r\n");
  EXPECT_EQ(log.substr(11 + 56), std::string(14, ' ') + "fIlE\r\n---\r\n");
}

// The port line is text from a file and must stay text. Both lines are connected, so a port taken
// from the leading digit would show as bytes in line1 or line2.
TEST_F(Sagepick, PortTextFromTheConfigurationRunsNothing) {
  for (const std::string port : {"1 & touch HACKED", "2: ; touch HACKED;", "$(touch HACKED)"}) {
    SCOPED_TRACE(port);
    WriteFile("QUOTES", kQuotes);
    WriteFile("SAGEPICK.CNF", port + "\r\nSEND\r\n");
    WriteFile("line1", "");
    WriteFile("line2", "");
    const ProgramResult result =
        Run({}, {{"APHORIUM_COM1", Dir() + "/line1"}, {"APHORIUM_COM2", Dir() + "/line2"}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output,
              Screen({""}) + kPlainFile +
                  Screen({"Quote directed to: User", "IBM Graphics and ANSI Color Off", "", ""}));
    EXPECT_FALSE(Exists("HACKED"));
    // Looks for the lower-case name too, which is a different file where the file system tells
    // case apart.
    EXPECT_FALSE(Exists("hacked"));
    EXPECT_EQ(ReadFile("line1"), "");
    EXPECT_EQ(ReadFile("line2"), "");
  }
}

// A quote needs three lines and this file has one, so picking runs past its end. The second run
// must add its entry behind the first, not replace it.
TEST_F(Sagepick, TwoFailingRunsLeaveTwoEntries) {
  WriteFile("QUOTES", "no separator and one line only");
  WriteFile("SAGEPICK.CNF", "2\r\nFILE\r\n");
  for (int run = 0; run < 2; ++run) {
    const ProgramResult result = Run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, Screen({""}) + ErrorScreen("Pickquotes", Naming(kPastEnd, "QUOTES")));
  }
  EXPECT_EQ(ReadFile("SAGEPICK.ERR"), ErrEntry("62", "Pickquotes") + ErrEntry("62", "Pickquotes"));
  EXPECT_FALSE(Exists("THEQUOTE.MXM"));
  EXPECT_FALSE(Exists("PITHOS.LOG"));
}

TEST_F(Sagepick, BadQuotesPickOrEndInTheReport) {
  const std::string megabyteLine(1 << 20, 'm');
  std::string noise;
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same 65536 bytes on
  // every run, so a failure can be repeated. The top byte of each step is used.
  for (unsigned i = 0, x = 12345; i < 65536; ++i) {
    x = x * 1103515245 + 12345;
    noise += static_cast<char>(x >> 24);
  }
  // The tags show the reading rules: CR, LF or both end a line, a missing separator or final line
  // end does no harm, and three lines make the quote, so the "d" is left out. Of the megabyte line
  // the first 65536 characters are kept. Where fewer than three lines can be read, the run ends in
  // Pickquotes.
  const struct {
    std::string name, quotes, tag;  // an empty tag: the run ends in the report
  } cases[] = {
      {"NULs", std::string(4096, '\0'), ""},
      {"CR only", "a\rb\rc\r+\r", "a\r\nb\r\nc\r\n"},
      {"LF only", "a\nb\nc\n+\n", "a\r\nb\r\nc\r\n"},
      {"no plus at all", "a\r\nb\r\nc\r\nd\r\n", "a\r\nb\r\nc\r\n"},
      {"last line without CR LF", "a\r\nb\r\nc", "a\r\nb\r\nc\r\n"},
      {"a megabyte line", megabyteLine + "\r\nb\r\nc\r\n+\r\n",
       megabyteLine.substr(0, 64 * 1024) + "\r\nb\r\nc\r\n"},
      {"separators only", "+\r\n", ""},
      {"a lone blank", " ", ""},
      {"noise", noise, "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Dir() + "/THETAG.TMP");
    std::filesystem::remove(Dir() + "/SAGEPICK.ERR");
    WriteFile("QUOTES", c.quotes);
    WriteFile("SAGEPICK.CNF", "2\r\nBOTH\r\n");
    const ProgramResult result = Run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadFile("QUOTES"), c.quotes);
    if (c.tag == "?") {
      // Which way the noise goes is left open, but exactly one of the two files must exist: a
      // delivered quote or a report, not both and not neither.
      EXPECT_NE(Exists("THEQUOTE.MXM"), Exists("SAGEPICK.ERR"));
    } else if (c.tag.empty()) {
      EXPECT_EQ(ReadFile("SAGEPICK.ERR"), ErrEntry("62", "Pickquotes"));
      EXPECT_EQ(result.output,
                Screen({""}) + ErrorScreen("Pickquotes", Naming(kPastEnd, "QUOTES")));
    } else {
      EXPECT_EQ(ReadFile("THETAG.TMP"), c.tag);
      EXPECT_FALSE(Exists("SAGEPICK.ERR"));
    }
    // A quote file left over from this case would count as a delivery in the check for the noise.
    std::filesystem::remove(Dir() + "/THEQUOTE.MXM");
  }
}

// A screen whose reader went away is a failure like any other of the run:
// the work done stands, SAGEPICK.ERR says where, and the status is still 0.
TEST_F(Sagepick, ScreenWithoutAReaderEndsInTheReport) {
  // Each case gets one step further before the screen fails: no quotes, no configuration, then
  // both present. An empty string means that the file is not written. In the last two the quote
  // file must be whole although the run ended in the report.
  const struct {
    std::string quotes, config, sub;
    bool delivered;
  } cases[] = {
      {"", "", "CheckQuotes", false},
      {kQuotes, "", "CheckCfg", false},
      {kQuotes, "2\r\nFILE\r\n", "SendQuotes", true},
      {kQuotes, "2\r\nSEND\r\n", "SendQuotes", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sub + " " + c.config);
    for (const char* name : {"QUOTES", "SAGEPICK.CNF", "SAGEPICK.ERR", "THEQUOTE.MXM"}) {
      std::filesystem::remove(Dir() + "/" + name);
    }
    if (!c.quotes.empty()) WriteFile("QUOTES", c.quotes);
    if (!c.config.empty()) WriteFile("SAGEPICK.CNF", c.config);
    EXPECT_EQ(RunWithUnreadOutput("sagepick", Dir(), {}, {{"APHORIUM_COM2", "stdio"}}), 0);
    EXPECT_EQ(ReadFile("SAGEPICK.ERR"), ErrEntry("57", c.sub));
    if (c.delivered) {
      EXPECT_EQ(ReadFile("THEQUOTE.MXM"), kPlainFile);
    }
  }
  // The log is not removed between the cases. The FILE case wrote this entry, so logging too was
  // done although the screen had failed.
  EXPECT_TRUE(std::regex_search(ReadFile("PITHOS.LOG"), std::regex("Destination: {15}FILE")));
}

// Stands in for a full disk with a limit on the size of each file, not on their sum: QUOTES and
// THETAG.TMP together exceed 500 bytes, yet the tag fits. SAGEPICK.ERR starts with an entry from
// before, so the tests can see that a new one is added behind it.
class SagepickOnAFullDisk : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    quotes_ = std::string(100, 'a') + "\r\n" + std::string(100, 'b') + "\r\n" +
              std::string(100, 'c') + "\r\n+\r\n";
    WriteFile("QUOTES", quotes_);
    previousErr_ = ErrEntry("53", "SendQuotes");
    WriteFile("SAGEPICK.ERR", previousErr_);
  }

  // THETAG.TMP (306 bytes) fits; THEQUOTE.MXM (about 640) does not.
  static constexpr long long kLimit = 500;
  // Three lines of 102 bytes with their CR LF, then the separator. Tests that need other quotes
  // write QUOTES anew.
  std::string quotes_;
  std::string previousErr_;
};

TEST_F(SagepickOnAFullDisk, QuoteFileThatDoesNotFitIsDiskFullInSendQuotes) {
  WriteFile("SAGEPICK.CNF", "2\r\nFILE\r\n");
  const ProgramResult result = RunBuiltWithFileLimit("sagepick", Dir(), kLimit);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output,
            Screen({""}) + ErrorScreen("SendQuotes", Naming(kDiskFull, "THEQUOTE.MXM")));
  // The old entry and the new one come to about 80 bytes, so the report still fits where the quote
  // file did not.
  EXPECT_EQ(ReadFile("SAGEPICK.ERR"), previousErr_ + ErrEntry("61", "SendQuotes"));
  EXPECT_EQ(ReadFile("QUOTES"), quotes_);
  EXPECT_FALSE(Exists("PITHOS.LOG"));
}

// The BBS shows THEQUOTE.MXM whatever sagepick's run came to: where the tag
// or the quote file does not fit, the last whole one stays, and no draft.
TEST_F(SagepickOnAFullDisk, WhatDoesNotFitLeavesTheLastWholeFile) {
  const std::string tag = "an old\r\ntag\r\n\r\n";
  const std::string quote = "the quote\r\nof yesterday\r\n";
  // At 200 bytes the tag of 306 fails, so both old files stay. At 500 the tag is replaced and the
  // quote file fails, so a new THETAG.TMP stands beside yesterday's quote.
  const struct {
    long long limit;
    std::string sub;
    bool newTag;
  } cases[] = {
      {200, "Pickquotes", false},
      {kLimit, "SendQuotes", true},
  };
  WriteFile("SAGEPICK.CNF", "2\r\nFILE\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sub);
    WriteFile("SAGEPICK.ERR", previousErr_);
    WriteFile("THETAG.TMP", tag);
    WriteFile("THEQUOTE.MXM", quote);
    const ProgramResult result = RunBuiltWithFileLimit("sagepick", Dir(), c.limit);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadFile("SAGEPICK.ERR"), previousErr_ + ErrEntry("61", c.sub));
    // Three times 102 bytes: the quote without its separator line.
    EXPECT_EQ(ReadFile("THETAG.TMP"), c.newTag ? quotes_.substr(0, 306) : tag);
    EXPECT_EQ(ReadFile("THEQUOTE.MXM"), quote);
    // The full list of names is compared, so a draft left under some other name fails the test.
    EXPECT_EQ(NamesIn(), (std::set<std::string>{"QUOTES", "SAGEPICK.CNF", "SAGEPICK.ERR",
                                                "THEQUOTE.MXM", "THETAG.TMP"}));
  }
}

TEST_F(SagepickOnAFullDisk, FullLogKeepsItsLinesWhole) {
  // Short lines keep THEQUOTE.MXM below the limit, so the run gets as far as the log.
  quotes_ = "a\r\nb\r\nc\r\n+\r\n";
  WriteFile("QUOTES", quotes_);
  WriteFile("SAGEPICK.CNF", "2\r\nFILE\r\n");
  // This leaves 20 bytes, while an entry for FILE takes 81. The log must come out unchanged,
  // without the first 20 bytes of an entry.
  const std::string log(kLimit - 20, 'L');
  WriteFile("PITHOS.LOG", log);
  const ProgramResult result = RunBuiltWithFileLimit("sagepick", Dir(), kLimit);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find("... Occured in `SendQuotes'\n"), std::string::npos);
  EXPECT_EQ(ReadFile("PITHOS.LOG"), log);
  EXPECT_EQ(ReadFile("SAGEPICK.ERR"), previousErr_ + ErrEntry("61", "SendQuotes"));
}

// Two failures in a row: the single line ends picking, and then the entry about it does not fit
// either. The screen shows the short fatal report instead of the usual error screen.
TEST_F(SagepickOnAFullDisk, ReportThatCannotBeWrittenEndsInTheFatalReport) {
  WriteFile("QUOTES", "one line");
  WriteFile("SAGEPICK.CNF", "2\r\nFILE\r\n");
  // Fills the file to 490 of 500 bytes, whatever the length of the first entry. The 10 left are
  // too few for another, and the file must keep exactly these bytes.
  const std::string err = previousErr_ + std::string(kLimit - previousErr_.size() - 10, 'E');
  WriteFile("SAGEPICK.ERR", err);
  const ProgramResult result = RunBuiltWithFileLimit("sagepick", Dir(), kLimit);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, Screen({"", "", "", "Disk full in SAGEPICK", "SAGEPICK.ERR"}));
  EXPECT_EQ(ReadFile("SAGEPICK.ERR"), err);
  EXPECT_EQ(ReadFile("QUOTES"), "one line");
}

}  // namespace
}  // namespace aph::test
