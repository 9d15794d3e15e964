/*
 * Runs the whole door against a scripted caller and checks what it leaves behind: the exact writes
 * on the line, PITHOS.LOG, QUOTES.ADD and DOOR.SYS. A script first answers the cursor probe, which
 * settles whether the caller gets ANSI, and then types its keys ahead once the title has been
 * sent. Run returns when the door has ended, so the checks look at a finished session. The time in
 * the expected log header is picked up during the run, when the title goes out.
 */
#include "door/pithos.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/time_forms.h"
#include "platform/clock.h"
#include "tests/door/door_flow.h"

namespace aph::test {
namespace {

using namespace std::string_literals;

const std::string kAnsiClear = "\x1b[1;37;40m\x1b[2J";
const std::string kWhite = "\x1b[1;37;40m";
const std::string kBar(79, '\xdf');

// The three writes of the choice prompt, as an ANSI caller gets them.
const std::vector<std::string> kAnsiPrompt = {
    "\x1b[8;30f" + kWhite + "Enter choice: ",
    "\x1b[8;45f" + kWhite + " ",
    "\x1b[8;44f" + kWhite + " ",
};

// Looks through the process's open descriptors, which Linux lists as links to their files, and
// compares file names without directories. The door ends by an exception inside the test process,
// so a log it left open would still show here. A link that cannot be read is skipped.
bool HoldsOpen(const std::string& name) {
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(fd.path(), error);
    if (!error && target.filename() == name) return true;
  }
  return false;
}

class Pithos : public DoorFlowTest {
 protected:
  // The time the title screen went out, which the session header carries.
  std::string titleTime_;
  // The action runs at the write that completes the title. The clock has moved during the probe by
  // then, so the time cannot be worked out beforehand.
  Step TitleAt(const std::string& keys) {
    return {"APHORIUM", keys, [this] { titleTime_ = TimeText(TheClock().Now()); }};
  }
  // Holds good only after a run whose script used TitleAt; before that the time is empty.
  std::string Header() const {
    return "Name: Jo Caller\r\nTime: " + titleTime_ + "      Date: 03-05-1996\r\n";
  }
};

TEST_F(Pithos, WholeSessionLeavesTheLogAndTheDropFile) {
  // The first Enter leaves the title, A starts a quote, and its third line completes it. One more
  // Enter comes before the q that quits. The log repeats just the last of the three lines.
  Run({Probe(true), TitleAt("\rAone\rtwo\rthree\r\rq")});
  EXPECT_EQ(ReadFile("QUOTES.ADD"), "one\r\ntwo\r\nthree\r\n+\r\n");
  EXPECT_EQ(ReadFile("PITHOS.LOG"),
            Header() + "* Quote added (something like): \r\n* three\r\n---\r\n");
  EXPECT_EQ(LineOf(ReadFile("DOOR.SYS"), 19), "45");
  EXPECT_EQ(serial_.Closes(), 1);
  EXPECT_FALSE(HoldsOpen("PITHOS.LOG"));
}

TEST_F(Pithos, AnsiTitleAndMenu) {
  Run({Probe(true), TitleAt("\rq")});
  const std::vector<std::string> title = {
      kAnsiClear, "\x1b[2;24f" + kWhite + "APHORIUM  VERSION 6.02 RELEASE ",
      "\r\n",     "\x1b[3;1f\x1b[1;34;40m" + kBar,
      "\r\n",     "\r\n",
  };
  // The search starts at the write that holds the title, which is the second in the list. The
  // clear before it is therefore left out, and five of the six writes are compared.
  EXPECT_EQ(WritesFrom("APHORIUM", title.size() - 1),
            std::vector<std::string>(title.begin() + 1, title.end()));
  const std::string green = "\x1b[1;32;40m";
  const std::string yellow = "\x1b[1;33;40m";
  std::vector<std::string> menu = {
      kAnsiClear, "\x1b[1;33f" + kWhite + "-= Aphorium =-",
      "\r\n",     "\x1b[4;30f" + green + "[" + yellow + "A\x1b[0m" + green + "]dd a quote",
      "\r\n",     "\x1b[5;30f" + green + "[" + yellow + "L\x1b[0m" + green + "]ist quotes",
      "\r\n",     "\x1b[6;30f" + green + "[" + yellow + "Q\x1b[0m" + green + "]uit back to BBS",
      "\r\n",
  };
  // The prompt follows the menu's last line end directly, so both are compared as one unbroken run
  // of writes.
  menu.insert(menu.end(), kAnsiPrompt.begin(), kAnsiPrompt.end());
  EXPECT_EQ(WritesFrom("-= Aphorium =-", menu.size() - 1),
            std::vector<std::string>(menu.begin() + 1, menu.end()));
}

// Without an answer to the probe the door sends a form feed for a clear and no colours or
// positions. The prompt's three writes then simply join up: its own closing space and the two
// single ones make the three spaces before the q.
TEST_F(Pithos, PlainCallerSeesTheMenuWithoutBracesOrPositions) {
  Run({Probe(false), TitleAt("\rq")});
  const std::string sent = Sent();
  EXPECT_NE(sent.find("\fAPHORIUM  VERSION 6.02 RELEASE \r\n" + kBar + "\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(sent.find("\f-= Aphorium =-\r\n[A]dd a quote\r\n[L]ist quotes\r\n"
                      "[Q]uit back to BBS\r\nEnter choice:   q\r\n"),
            std::string::npos);
  // The search begins at the title because the probe, sent earlier, holds an escape itself.
  EXPECT_EQ(sent.find('\x1b', sent.find("APHORIUM")), std::string::npos);
}

TEST_F(Pithos, OtherAnswersShowThePromptAgain) {
  // The menu takes single keys: x is an answer without Enter, so the Enter after it counts as the
  // next answer. Each brings the whole prompt again.
  Run({Probe(true), TitleAt("\rx\r\x08q")});
  std::vector<std::string> expected = {"\x1b[8;45f\x1b[0;30;40mx", "\r\n"};
  expected.insert(expected.end(), kAnsiPrompt.begin(), kAnsiPrompt.end());
  expected.push_back("\r\n");  // Enter alone; the backspace on nothing sends nothing
  expected.insert(expected.end(), kAnsiPrompt.begin(), kAnsiPrompt.end());
  expected.push_back("\x1b[8;45f\x1b[0;30;40mq");
  EXPECT_EQ(WritesFrom("\x1b[0;30;40mx", expected.size()), expected);
}

TEST_F(Pithos, QuitEndsSilentlyAfterThreeLineEnds) {
  Run({Probe(true), TitleAt("\rQ")});
  const std::vector<std::string> expected = {"\x1b[8;45f\x1b[0;30;40mQ", "\r\n", "\r\n", "\r\n",
                                             "\r\n"};
  // One write more than expected is asked for. WritesFrom stops at the last write there is, so the
  // lists match only if nothing follows the line ends. The first of the four ends the answer
  // itself.
  EXPECT_EQ(WritesFrom("\x1b[0;30;40mQ", expected.size() + 1), expected);
}

class Listing : public Pithos, public ::testing::WithParamInterface<std::string> {};

TEST_P(Listing, ClearsTwiceAfterTheViewerAndRedrawsTheMenu) {
  WriteFile("QUOTES", "one\r\ntwo\r\nthree\r\n+\r\n");
  // The Enter after the letter leaves the viewer; the q is then the menu's.
  Run({Probe(true), TitleAt("\r" + GetParam() + "\rq")});
  // Each line goes out with a zero byte before its line end. The `s` suffix keeps that byte, where
  // a plain literal would stop at it.
  const std::vector<std::string> expected = {
      "\x1b[8;45f\x1b[0;30;40m" + GetParam(),
      "\r\n",
      kAnsiClear,
      "\x1b[1;1f" + kWhite,
      "one\0\r\n"s,
      "two\0\r\n"s,
      "three\0\r\n"s,
      "+\0\r\n"s,
  };
  EXPECT_EQ(WritesFrom("\x1b[0;30;40m" + GetParam(), expected.size()), expected);
  EXPECT_NE(Sent().find(std::string(55, ' ') + kAnsiClear + kAnsiClear + "\x1b[1;33f"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Pithos, Listing, ::testing::Values("l", "L"));

// No QUOTES file is written here. The q follows the l directly, as this path does not wait for
// Enter, and the menu is searched for from the message on, so its first showing does not count.
TEST_F(Pithos, MissingQuotesShowsFileNotFoundThenTheMenu) {
  Run({Probe(true), TitleAt("\rlq")});
  const std::string sent = Sent();
  const size_t notFound = sent.find("File not found!");
  ASSERT_NE(notFound, std::string::npos);
  EXPECT_NE(sent.find(kAnsiClear + "\x1b[1;33f" + kWhite + "-= Aphorium =-", notFound),
            std::string::npos);
}

struct LogCase {
  std::string name;
  size_t size;
  // Whether the old text is still there after the run: a log of exactly 15000 bytes is added to,
  // one of 15001 is replaced.
  bool kept;
};

// Cases print by name in test listings.
void PrintTo(const LogCase& c, std::ostream* out) { *out << c.name; }

class LogLimit : public Pithos, public ::testing::WithParamInterface<LogCase> {};

TEST_P(LogLimit, LogOverTheLimitIsStartedAnewWithThisHeader) {
  const std::string old(GetParam().size, 'x');
  WriteFile("PITHOS.LOG", old);
  Run({Probe(true), TitleAt("\rq")});
  EXPECT_EQ(ReadFile("PITHOS.LOG"), (GetParam().kept ? old : "") + Header() + "---\r\n");
}

INSTANTIATE_TEST_SUITE_P(Pithos, LogLimit,
                         ::testing::Values(LogCase{"AtTheLimit", 15000, true},
                                           LogCase{"OneByteOver", 15001, false},
                                           LogCase{"Empty", 0, true}),
                         CaseName());

// Too slow for real time: the fake clock runs the 500 seconds.
TEST_F(Pithos, KeyboardTimeoutEndsWithTheDropFileAndNoQuitLine) {
  // The keys run out in the middle of a quote, two lines in, so the door waits for the third until
  // its 500 seconds, 8.33 minutes, are over.
  Run({Probe(true), TitleAt("\rAone\rtwo\r")});
  EXPECT_NE(Sent().find("Keyboard timeout after 8.33 minutes . . ."), std::string::npos);
  EXPECT_NE(Sent().find("Thank you for using"), std::string::npos);
  EXPECT_FALSE(Exists("QUOTES.ADD"));
  EXPECT_EQ(ReadFile("PITHOS.LOG"), Header());
  // From 45 minutes, 8 minutes and 20 seconds of waiting leave 36:40, which the drop file shows as
  // 37.
  EXPECT_EQ(LineOf(ReadFile("DOOR.SYS"), 19), "37");
  EXPECT_FALSE(HoldsOpen("PITHOS.LOG"));
}

TEST_F(Pithos, CarrierLossWhileTypingLeavesNoRecord) {
  // The last step waits for the cursor to be put on row 14, queues two letters without an Enter
  // and then drops the carrier, so the line breaks off in the middle of an entry.
  Run({Probe(true), TitleAt("\rAone\r"), {"\x1b[14;1f", "tw", [this] {
                                            serial_.SetCarrierLost();
                                          }}});
  EXPECT_FALSE(Exists("QUOTES.ADD"));
  EXPECT_EQ(ReadFile("PITHOS.LOG"), Header());
  EXPECT_EQ(LineOf(ReadFile("DOOR.SYS"), 1), "COM1:");
  EXPECT_EQ(Sent().find("Thank you for using"), std::string::npos);
  EXPECT_FALSE(HoldsOpen("PITHOS.LOG"));
}

TEST_F(Pithos, BytesTheEditorDropsLeaveTheMenuWaiting) {
  // Controls and 255; the line is raw, so 128-254 are letters and symbols.
  std::string dropped;
  // Backspace and Enter are left out because the editor acts on them. That leaves 30 control codes
  // and 255, 31 bytes in all.
  for (int c = 0; c < 256; ++c) {
    if (c != 8 && c != 13 && (c < 32 || c == 255)) dropped += static_cast<char>(c);
  }
  std::string flood;
  while (flood.size() < (1u << 20)) flood += dropped;
  // The flood is queued only when the prompt appears, so it meets the menu and not the title.
  // Whole rounds of 31 bytes bring it just past a megabyte, 1048606 bytes, before the q.
  Run({Probe(true), TitleAt("\r"), {"Enter choice: ", flood + "q"}});
  // The echo of q comes right after the prompt's three writes, so the flood caused no echo and no
  // second prompt.
  EXPECT_EQ(WritesFrom("Enter choice: ", 4),
            std::vector<std::string>(
                {kAnsiPrompt[0], kAnsiPrompt[1], kAnsiPrompt[2], "\x1b[8;45f\x1b[0;30;40mq"}));
  EXPECT_NE(ReadFile("PITHOS.LOG").find("---"), std::string::npos);
}

}  // namespace
}  // namespace aph::test
