/*
 * Plays whole sessions of the built door from start to normal exit and checks both the bytes sent
 * to the terminal and the files left behind. One session runs on an ANSI terminal, one on a
 * terminal that never answers the cursor probe, and one on the local console. Each waits for a
 * prompt before typing the key that answers it, and reads files only after End() has seen the door
 * finish.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/e2e/pithos_e2e.h"

namespace aph::test {
namespace {

const std::string kWhite = "\x1b[1;37;40m";

class PithosSession : public PithosRun {};

TEST_F(PithosSession, AddListAndQuitLeaveTheFilesByteForByte) {
  Start();
  AnswerProbe(true);
  ASSERT_TRUE(caller_.Await("\x1b[2;24f" + kWhite + "APHORIUM  VERSION 6.02 RELEASE ", kPatience));
  ASSERT_TRUE(caller_.Await("to Continue", kPatience));
  caller_.Type("\r");
  ASSERT_TRUE(caller_.Await("\x1b[1;33f" + kWhite + "-= Aphorium =-", kPatience));
  AwaitPrompt();

  caller_.Type("A");
  ASSERT_TRUE(caller_.Await("3 lines only!", kPatience));
  const char* const lines[] = {"A quip in ^markup^,", "", "   -- Ada"};
  for (int i = 0; i < 3; ++i) {
    // The three lines are entered on rows 13, 14 and 15; awaiting the cursor move keeps each from
    // being typed before the door is ready for it.
    ASSERT_TRUE(caller_.Await("\x1b[" + std::to_string(13 + i) + ";1f" + kWhite, kPatience));
    caller_.Type(std::string(lines[i]) + "\r");
  }
  ASSERT_TRUE(caller_.Await("\x1b[17;1f\x1b[1;31;40mThanks for the quote, ada quill", kPatience));
  ASSERT_TRUE(caller_.Await("to Continue", kPatience));
  caller_.Type("\r");
  ASSERT_TRUE(caller_.Await("\x1b[19;1f" + kWhite + std::string(79, ' '), kPatience));
  AwaitPrompt();

  caller_.Type("L");
  // The listed line is expected with a NUL byte between its text and the CR LF, so the string is
  // built with an explicit length.
  ASSERT_TRUE(caller_.Await(std::string("\x1b[1;1f") + kWhite + "The only thing we have to fear" +
                                std::string(1, '\0') + "\r\n",
                            kPatience))
      << caller_.Unawaited();
  // This is the last text line of the second record in QUOTES, so the listing has gone through
  // both.
  ASSERT_TRUE(caller_.Await("   -- B. Franklin", kPatience));
  ASSERT_TRUE(caller_.Await("to Continue", kPatience));
  caller_.Type("\r");
  ASSERT_TRUE(caller_.Await("-= Aphorium =-", kPatience));
  AwaitPrompt();

  caller_.Type("Q");
  const DoorEnd end = End();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  caller_.Drain(0);
  EXPECT_TRUE(caller_.Unawaited().ends_with("Q\r\n\r\n\r\n\r\n")) << caller_.Unawaited();

  // The empty second line is stored as a single space, and a line with + closes the record.
  EXPECT_EQ(ReadFile("QUOTES.ADD"), "A quip in ^markup^,\r\n \r\n   -- Ada\r\n+\r\n");
  // Of the three lines typed, the log quotes just the last, "   -- Ada".
  EXPECT_TRUE(std::regex_match(ReadFile("PITHOS.LOG"),
                               std::regex("Name: ADA QUILL\r\n"
                                          "Time: [0-2][0-9]:[0-5][0-9]:[0-5][0-9]      "
                                          "Date: [01][0-9]-[0-3][0-9]-20[0-9][0-9]\r\n"
                                          "\\* Quote added \\(something like\\): \r\n"
                                          "\\*    -- Ada\r\n"
                                          "---\r\n")))
      << ReadFile("PITHOS.LOG");
  // Relies on End() having set endMinute_: a run that crosses one minute may leave 45 minutes, or
  // 44 with 2640 seconds.
  ExpectDropFileWrittenBack();
  EXPECT_FALSE(Exists("LINTEL.ERR"));
}

TEST_F(PithosSession, SilentTerminalGetsNoEscapeSequences) {
  Start();
  ToMenu(false);
  caller_.Type("q");
  ASSERT_TRUE(End().ended);
  caller_.Drain(0);
  const std::string& seen = caller_.Seen();
  const size_t probe = seen.find("\x1b[6n");
  ASSERT_NE(probe, std::string::npos);
  // The probe itself starts with ESC, so the search begins one byte past it.
  EXPECT_EQ(seen.find('\x1b', probe + 1), std::string::npos) << seen;
  EXPECT_NE(seen.find("\fAPHORIUM  VERSION 6.02 RELEASE \r\n"), std::string::npos);
  EXPECT_NE(seen.find("[A]dd a quote\r\n[L]ist quotes\r\n[Q]uit back to BBS\r\n"),
            std::string::npos);
}

TEST_F(PithosSession, LocalSessionAppearsOnTheConsoleAndTakesItsKeys) {
  WriteFile("DOOR.SYS", DoorSys({{1, "COM0:"}}));
  ScriptedEnd console;
  DoorStart start;
  // It must not be empty, or Start() would put the caller's pty here.
  start.com1 = "/dev/null";  // a local session opens no line
  start.console = console.Device();
  Start(start);
  ASSERT_TRUE(console.Await("APHORIUM  VERSION 6.02 RELEASE", kPatience)) << console.Seen();
  console.Type("\r");
  ASSERT_TRUE(console.Await("Enter choice:", kPatience)) << console.Unawaited();
  console.Type("q");
  const DoorEnd end = End();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  console.Drain(0);
  // The terminal is handed back: its normal screen again.
  EXPECT_TRUE(console.Seen().find("\x1b[?1049l") != std::string::npos);
  EXPECT_TRUE(ReadFile("PITHOS.LOG").ends_with("---\r\n"));
}

}  // namespace
}  // namespace aph::test
