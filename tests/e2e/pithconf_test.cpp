/*
 * Runs pithconf as a child process in a temporary directory and checks its dialogue, its exit
 * status and the two files it writes, PITHOS.CNF and SAGEPICK.CNF. One group of tests feeds the
 * answers through standard input as lines and compares the captured output. Another starts the
 * program on a pty, waits for a prompt before typing, and then looks at the stored files, the
 * screen text and the terminal's modes. Both draw on one list of thirteen answers, cut at the
 * point where the door half ends and the publisher half begins. There Start comes first, and
 * Finish must have returned before the exit status or the final screen is judged.
 */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "terminal/screen_renderer.h"
#include "terminal/text_case.h"
#include "tests/e2e/unread_output.h"
#include "tests/support/pty_pair.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace aph::test {
namespace {

// These five end in a newline because piped answers are not echoed, so the program's own line end
// follows the prompt directly. On a terminal the answer stands there instead, and the pty tests
// spell the prompts out without it.
const std::string kDoorInfoQuestion = "Path to and name of door info file\n";
const std::string kBbsNamePrompt = "Enter your BBS's Name: \n";
const std::string kFirstNamePrompt = "Enter SysOp's REAL First Name: \n";
const std::string kComPortPrompt = "What Com Port do you use [1 or 2]: \n";
const std::string kOutputPrompt = "[2] Put in the file THEQUOTE.MXM? \n";

// Every answer of a run that takes the defaults where it can.
const std::vector<std::string> kWorkedExample = {
    "", "y", "Night Owl, Inc.", "y", "Ada", "Quill", "y", "y", "2", "y", "1", "y", "y",
};

// The end is added after every item, the last included, so an empty list gives empty text and the
// program meets end of input at its first question.
std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\n") {
  std::string text;
  for (const auto& line : lines) text += line + end;
  return text;
}

// What the sysop types at a terminal: each answer ended by Enter.
std::string Keys(const std::vector<std::string>& answers) { return Lines(answers, "\r"); }

// The worked example's answers before `n`, and from `n` on.
std::vector<std::string> First(size_t n) {
  // `n` must not exceed the thirteen answers, or the iterator runs past the end. First(8) stops
  // after the "y" to the door summary, and From(8) starts with the "2" for the Com port.
  return {kWorkedExample.begin(), kWorkedExample.begin() + static_cast<std::ptrdiff_t>(n)};
}
std::vector<std::string> From(size_t n) {
  return {kWorkedExample.begin() + static_cast<std::ptrdiff_t>(n), kWorkedExample.end()};
}

// Moves on one character after each hit, so overlapping matches count too: "aa" is found twice in
// "aaa". The prompts searched for here do not overlap themselves.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Answers come from standard input and not from a terminal, so line editing and echo play no part
// in these tests.
class Pithconf : public TempDirTest {
 protected:
  ProgramResult Run(const std::vector<std::string>& answers) {
    return RunBuilt("pithconf", {}, Dir(), Lines(answers));
  }
};

TEST_F(Pithconf, WorkedExampleWritesBothFilesAndShowsEveryStep) {
  const ProgramResult result = Run(kWorkedExample);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile("PITHOS.CNF"), "C:\\BBS\\DOOR.SYS\r\nNight Owl, Inc.\r\nAda\r\nQuill\r\n");
  EXPECT_EQ(ReadFile("SAGEPICK.CNF"), "2\r\nSEND\r\n");
  // The whole output is compared, so an extra, missing or reordered line fails. Values such as
  // "Com2" are the program's repetition of what it understood, not an echo of the input. The rule
  // under the title is 37 characters long, like the title itself.
  EXPECT_EQ(result.output,
            Lines({
                "Aphorium v6.00m Configuration Utility",
                std::string(37, '\xdf'),
                "",
                "",
                "PITHOS.CNF",
                "~~~~~~~~~~",
                "",
                "Path to and name of door info file",
                "[C:\\BBS\\DOOR.SYS]: ",
                "C:\\BBS\\DOOR.SYS",
                "",
                "Correct [Y/N]? ",
                "Enter your BBS's Name: ",
                "Night Owl, Inc.",
                "",
                "Correct [Y/N]? ",
                "Enter SysOp's REAL First Name: ",
                "Enter SysOp's REAL Last Name: ",
                "Ada Quill",
                "",
                "Correct [Y/N]? ",
                "You have entered for: ",
                "",
                "Path to door info file: C:\\BBS\\DOOR.SYS",
                "BBS Name: Night Owl, Inc.",
                "Sysop's Name: Ada Quill",
                "",
                "Is all this correct [Y/N]? ",
                "SAGEPICK.CNF",
                "~~~~~~~~~~~~",
                "",
                "What Com Port do you use [1 or 2]: ",
                "Com2",
                "",
                "Correct [Y/N]? ",
                "Do you want the quote to be: ",
                "[1] Sent to the user directly online... or",
                "[2] Put in the file THEQUOTE.MXM? ",
                "1",
                "",
                "Correct [Y/N]? ",
                "You have entered for: ",
                "",
                "Com Port: 2",
                "OutPut for quote: Send to User Directly Online",
                "",
                "Is all this correct [Y/N]? ",
                "A L L  D O N E",
                "",
                "Configuration is complete. Please read PITHOS.DOC to learn where to",
                "place the BAT files, etc. Thanks!",
            }));
}

TEST_F(Pithconf, OverwritesBothFiles) {
  // The old SAGEPICK.CNF has 21 bytes and the new one 9, so writing over it without cutting it
  // short would leave a visible tail.
  WriteFile("PITHOS.CNF", "OLD\r\nOLD\r\nOLD\r\nOLD\r\nEXTRA LINE\r\n");
  WriteFile("SAGEPICK.CNF", "4\r\nFILE\r\nEXTRA LINE\r\n");
  Run(kWorkedExample);
  EXPECT_EQ(ReadFile("PITHOS.CNF"), "C:\\BBS\\DOOR.SYS\r\nNight Owl, Inc.\r\nAda\r\nQuill\r\n");
  EXPECT_EQ(ReadFile("SAGEPICK.CNF"), "2\r\nSEND\r\n");
}

TEST_F(Pithconf, DoorInfoPathIsUpperCased) {
  std::vector<std::string> answers = kWorkedExample;
  answers[0] = "c:\\wc\\door.sys";
  const ProgramResult result = Run(answers);
  // The default in brackets is still shown. The upper-cased path must appear both on the line
  // below it and in the file.
  EXPECT_NE(result.output.find("[C:\\BBS\\DOOR.SYS]: \nC:\\WC\\DOOR.SYS\n"), std::string::npos);
  EXPECT_EQ(ReadFile("PITHOS.CNF"), "C:\\WC\\DOOR.SYS\r\nNight Owl, Inc.\r\nAda\r\nQuill\r\n");
}

TEST_F(Pithconf, FirstNameWithACommaIsAskedAgain) {
  // "Quill, Ada" is refused as a whole and the first name is asked again, before any last name.
  // The BBS name in the worked example shows that a comma is fine there. The blanks around "  Ada
  // " and " Quill " must be gone from both the screen and the file.
  const ProgramResult result = Run({"", "y", "Night Owl", "y", "Quill, Ada", "  Ada  ", " Quill ",
                                    "y", "y", "2", "y", "1", "y", "y"});
  EXPECT_NE(result.output.find(kFirstNamePrompt + "Redo from start\n" + kFirstNamePrompt +
                               "Enter SysOp's REAL Last Name: \nAda Quill\n"),
            std::string::npos);
  EXPECT_EQ(ReadFile("PITHOS.CNF"), "C:\\BBS\\DOOR.SYS\r\nNight Owl\r\nAda\r\nQuill\r\n");
}

TEST_F(Pithconf, EmptyBbsNameIsAskedAgainAtOnce) {
  const ProgramResult result =
      Run({"", "y", "", "Night Owl", "y", "Ada", "Quill", "y", "y", "2", "y", "1", "y", "y"});
  // Two prompts in a row, with no "Correct [Y/N]?" between them, so the list of answers has no "y"
  // after the empty name.
  EXPECT_NE(
      result.output.find("Correct [Y/N]? \n" + kBbsNamePrompt + kBbsNamePrompt + "Night Owl\n"),
      std::string::npos);
  EXPECT_EQ(ReadFile("PITHOS.CNF"), "C:\\BBS\\DOOR.SYS\r\nNight Owl\r\nAda\r\nQuill\r\n");
}

TEST_F(Pithconf, OnlyYIsYes) {
  // Surrounding blanks and quotes are dropped and case is ignored, but what remains must be the
  // single letter: "yes" and "Y Y" both count as no.
  const struct {
    std::string answer;
    bool yes;
  } cases[] = {
      {"y", true},    {"Y", true}, {"  y ", true}, {"\"y\"", true},
      {"yes", false}, {"", false}, {"n", false},   {"Y Y", false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> answers = {"", c.answer};
    // A no brings the question back, so that round needs a path and a "y" of its own. For "yes"
    // the input runs "", "yes", "", "y", then the BBS name, and the question is counted twice.
    if (!c.yes) answers.insert(answers.end(), {"", "y"});
    answers.insert(answers.end(), kWorkedExample.begin() + 2, kWorkedExample.end());
    // Otherwise the file from the case before, which has the same contents, would satisfy the
    // check even if this run wrote nothing.
    std::filesystem::remove(Dir() + "/PITHOS.CNF");
    const ProgramResult result = Run(answers);
    EXPECT_EQ(Count(result.output, kDoorInfoQuestion), c.yes ? 1u : 2u) << c.answer;
    EXPECT_EQ(ReadFile("PITHOS.CNF"), "C:\\BBS\\DOOR.SYS\r\nNight Owl, Inc.\r\nAda\r\nQuill\r\n")
        << c.answer;
  }
}

TEST_F(Pithconf, ChoicesOtherThanOneOrTwoAreAskedAgainAtOnce) {
  const ProgramResult result = Run({"", "y", "Night Owl", "y", "Ada", "Quill", "y", "y", "3", "0",
                                    " 1 ", "y", "4", "\"2\"", "y", "y"});
  // "3" and "0" are each refused without a confirmation, then " 1 " is taken: three prompts in a
  // row and then "Com1". The output question goes the same way, with "4" refused and the quoted 2
  // accepted, hence its count of two.
  EXPECT_NE(result.output.find("~~~~~~~~~~~~\n\n" + kComPortPrompt + kComPortPrompt +
                               kComPortPrompt + "Com1\n"),
            std::string::npos);
  EXPECT_EQ(Count(result.output, kOutputPrompt), 2u);
  EXPECT_EQ(ReadFile("SAGEPICK.CNF"), "1\r\nFILE\r\n");
  EXPECT_NE(result.output.find("OutPut for quote: Put in THEQUOTE.MXM\n"), std::string::npos);
}

TEST_F(Pithconf, NoAtTheDoorSummaryAsksTheThreeDoorQuestionsAgain) {
  const ProgramResult result =
      Run({"",  "y",         "Night Owl", "y",  "Ada", "Quill", "y", "n", "c:\\pcb\\pcboard.sys",
           "y", "Owl Roost", "y",         "Bo", "Lee", "y",     "y", "1", "y",
           "2", "y",         "y"});
  const std::string& out = result.output;
  // The searches below start from the first summary question, so prompts of the first round cannot
  // be mistaken for those of the second.
  const size_t again = out.find("Is all this correct [Y/N]? \n");
  ASSERT_NE(again, std::string::npos);
  const size_t door = out.find(kDoorInfoQuestion, again);
  const size_t bbs = out.find(kBbsNamePrompt, again);
  const size_t sysop = out.find(kFirstNamePrompt, again);
  EXPECT_LT(door, bbs);
  EXPECT_LT(bbs, sysop);
  EXPECT_LT(sysop, out.find("SAGEPICK.CNF\n"));
  EXPECT_EQ(ReadFile("PITHOS.CNF"), "C:\\PCB\\PCBOARD.SYS\r\nOwl Roost\r\nBo\r\nLee\r\n");
  EXPECT_EQ(ReadFile("SAGEPICK.CNF"), "1\r\nFILE\r\n");
}

TEST_F(Pithconf, NoAtThePublisherSummaryAsksOnlyPortAndOutputAgain) {
  const ProgramResult result = Run({"", "y", "Night Owl", "y", "Ada", "Quill", "y", "y", "2", "y",
                                    "1", "y", "n", "1", "y", "2", "y", "y"});
  // The single "n" comes after the publisher summary. The door questions and the SAGEPICK.CNF
  // heading must therefore appear once, and the port and output prompts twice.
  EXPECT_EQ(Count(result.output, kDoorInfoQuestion), 1u);
  EXPECT_EQ(Count(result.output, kBbsNamePrompt), 1u);
  EXPECT_EQ(Count(result.output, kFirstNamePrompt), 1u);
  EXPECT_EQ(Count(result.output, "SAGEPICK.CNF\n"), 1u);
  EXPECT_EQ(Count(result.output, kComPortPrompt), 2u);
  EXPECT_EQ(Count(result.output, kOutputPrompt), 2u);
  EXPECT_EQ(ReadFile("PITHOS.CNF"), "C:\\BBS\\DOOR.SYS\r\nNight Owl\r\nAda\r\nQuill\r\n");
  EXPECT_EQ(ReadFile("SAGEPICK.CNF"), "1\r\nFILE\r\n");
}

TEST_F(Pithconf, EndOfInputEndsWithTheFatalReport) {
  const ProgramResult result = Run({});
  // The fatal report still ends with status 0, so the tests tell failure by the text and the
  // files, not by the status.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output.substr(result.output.find(kDoorInfoQuestion)),
            kDoorInfoQuestion + "[C:\\BBS\\DOOR.SYS]: \nInput past end of file in PITHCONF\n");
  EXPECT_FALSE(Exists("PITHOS.CNF"));
  EXPECT_FALSE(Exists("SAGEPICK.CNF"));
}

TEST_F(Pithconf, EndOfInputAfterTheDoorSummaryLeavesTheOldPublisherFile) {
  WriteFile("SAGEPICK.CNF", "1\r\nFILE\r\n");
  // The input stops after the Com port, when the door half is already confirmed. PITHOS.CNF must
  // be new while SAGEPICK.CNF keeps its old contents, since each file waits for its own summary.
  const ProgramResult result = Run({"", "y", "Night Owl", "y", "Ada", "Quill", "y", "y", "2"});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(
      result.output.ends_with("Com2\n\nCorrect [Y/N]? \nInput past end of file in PITHCONF\n"));
  EXPECT_EQ(ReadFile("PITHOS.CNF"), "C:\\BBS\\DOOR.SYS\r\nNight Owl\r\nAda\r\nQuill\r\n");
  EXPECT_EQ(ReadFile("SAGEPICK.CNF"), "1\r\nFILE\r\n");
}

TEST_F(Pithconf, AFileThatCannotBeWrittenEndsWithTheFatalReport) {
  // A directory of that name cannot be opened for writing even by root, whom a read-only file
  // would not stop.
  std::filesystem::create_directory(Dir() + "/PITHOS.CNF");
  const ProgramResult result = Run(kWorkedExample);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.output.ends_with(
      "Is all this correct [Y/N]? \n\nPath/File access error in PITHCONF\nPITHOS.CNF\n"));
  EXPECT_FALSE(Exists("SAGEPICK.CNF"));
}

// A dialogue nobody can see stops at the first prompt it cannot show; what
// was confirmed before stands.
TEST_F(Pithconf, OutputWithoutAReaderEndsWithTheFatalReport) {
  const std::string oldDoor = "OLD\r\nOLD\r\nOLD\r\nOLD\r\n";
  const std::string oldPublisher = "4\r\nFILE\r\n";
  // With the output unread from the start, the old door file must survive. In the second case the
  // first eight answers confirm the door half, so the new PITHOS.CNF is expected, but the
  // publisher file is still the old one.
  const struct {
    UnreadOutput run;
    std::string door;
  } cases[] = {
      {{Lines(kWorkedExample), "", ""}, oldDoor},
      {{Lines(First(8)), "What Com Port do you use [1 or 2]: ", Lines(From(8))},
       "C:\\BBS\\DOOR.SYS\r\nNight Owl, Inc.\r\nAda\r\nQuill\r\n"},
  };
  for (const auto& c : cases) {
    // Both files are put back for each case, so one case's result cannot pass for the next one's.
    WriteFile("PITHOS.CNF", oldDoor);
    WriteFile("SAGEPICK.CNF", oldPublisher);
    EXPECT_EQ(RunWithUnreadOutput("pithconf", Dir(), c.run), 0) << c.run.shownFirst;
    EXPECT_EQ(ReadFile("PITHOS.CNF"), c.door) << c.run.shownFirst;
    EXPECT_EQ(ReadFile("SAGEPICK.CNF"), oldPublisher) << c.run.shownFirst;
  }
}

// pithconf with a pty as its controlling terminal; the test types at the
// other end.
class PithconfOnATerminal : public TempDirTest {
 protected:
  void TearDown() override {
    // Finish sets `pid_` to -1 once it has reaped the child, and a failed fork gives -1 as well.
    // The test matters because kill(-1, ...) would signal every process the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (slave_ >= 0) close(slave_);
    TempDirTest::TearDown();
  }

  void Start(const std::string& locale = "C") {
    // Held open so that the terminal's modes can be looked at after the run.
    slave_ = open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    const std::string path = BuiltProgram("pithconf");
    pid_ = fork();
    if (pid_ == 0) {
      // A terminal can become the controlling one only for a session leader that has none yet, so
      // setsid must come before TIOCSCTTY.
      setsid();
      const int tty = open(pty_.SlavePath().c_str(), O_RDWR);
      ioctl(tty, TIOCSCTTY, 0);
      // Standard error is left as the test's own, so what the program writes there does not reach
      // `shown_`.
      dup2(tty, 0);
      dup2(tty, 1);
      // An ignored signal stays ignored across exec. Resetting both keeps the run independent of
      // how the test process was started.
      std::signal(SIGPIPE, SIG_DFL);
      std::signal(SIGINT, SIG_DFL);
      // LC_ALL outranks the other locale variables, so the caller's environment cannot change the
      // character set under test.
      setenv("LC_ALL", locale.c_str(), 1);
      if (chdir(Dir().c_str()) != 0) _exit(127);
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      // _exit and not exit, so that the forked copy neither flushes the test's buffers nor runs
      // its exit handlers.
      _exit(127);
    }
  }

  // Reads what the terminal shows until `text` has come.
  void WaitFor(const std::string& text) {
    // The search covers everything shown since Start, so text that has already appeared satisfies
    // it at once. To wait for a repeated prompt, a test would need some text that is new.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (shown_.find(text) == std::string::npos) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "never shown: " << text;
      shown_ += pty_.Receive(4096, 50);
    }
  }

  void Type(const std::string& keys) { pty_.Send(keys); }
  void Kill(int signal) { kill(pid_, signal); }

  // The exit status, as a shell gives it, once the program has ended.
  int Finish() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // The output is read while waiting, because a program blocked on a full pty would never end.
    // After ten seconds the result is -1 and `pid_` stays set, which leaves the child for TearDown
    // to kill.
    while (waitpid(pid_, &status, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      shown_ += pty_.Receive(65536, 50);
    }
    pid_ = -1;
    // Fetches what was still in the pty when the program ended, such as the final attribute reset.
    shown_ += pty_.Receive(65536, 0);
    // Death by SIGTERM, signal 15, gives 143, the same number as an ordinary exit with 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  bool TerminalRestored() {
    termios modes{};
    // The modes belong to the terminal and can be read through the test's own descriptor after the
    // program has gone. All three flags must be on: line input, echo and signal keys.
    return tcgetattr(slave_, &modes) == 0 &&
           (modes.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG);
  }

  // The attributes the terminal was left with: the last SGR sequence sent.
  std::string LastAttributes() const {
    // Walks back over each 'm', since ordinary text has them too. At an `end` of 0 the search has
    // to stop, because end - 1 would wrap round and start again from the last character.
    for (size_t end = shown_.rfind('m'); end != std::string::npos;
         end = end == 0 ? std::string::npos : shown_.rfind('m', end - 1)) {
      const size_t start = shown_.rfind("\x1b[", end);
      if (start == std::string::npos) break;
      const std::string sequence = shown_.substr(start, end + 1 - start);
      // Only digits and semicolons may stand between the opening and the closing 'm'. For
      // "\x1b[0mCom" the last 'm' yields the whole text, whose first other character is at 3 and
      // not at 6, so it is passed over. The next 'm' yields "\x1b[0m", which is returned.
      if (sequence.find_first_not_of("0123456789;", 2) == sequence.size() - 1) return sequence;
    }
    return "";
  }

  const std::string& Shown() const { return shown_; }

 private:
  PtyPair pty_;
  int slave_ = -1;
  int pid_ = -1;
  std::string shown_;
};

TEST_F(PithconfOnATerminal, EditsEachAnswerAndEchoesItAtItsPrompt) {
  Start();
  WaitFor("[C:\\BBS\\DOOR.SYS]: ");
  // The left arrow puts the cursor between a and b, so the c lands there and "acb" is stored as
  // "ACB".
  Type("ab\x1b[Dc\r" + Keys(From(1)));  // the rest typed ahead
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(ReadFile("PITHOS.CNF"), "ACB\r\nNight Owl, Inc.\r\nAda\r\nQuill\r\n");
  EXPECT_EQ(ReadFile("SAGEPICK.CNF"), "2\r\nSEND\r\n");
  for (const std::string echoed :
       {"Enter your BBS's Name: Night Owl, Inc.\r\n", "Enter SysOp's REAL First Name: Ada\r\n",
        "Enter SysOp's REAL Last Name: Quill\r\n", "What Com Port do you use [1 or 2]: 2\r\n"}) {
    EXPECT_NE(Shown().find(echoed), std::string::npos) << echoed;
  }
  EXPECT_TRUE(TerminalRestored());
  EXPECT_EQ(LastAttributes(), "\x1b[0m");
}

// Longer than the row has room for: the answer scrolls in its field and is
// kept whole, as from a pipe.
TEST_F(PithconfOnATerminal, KeepsAnAnswerLongerThanTheRow) {
  const std::string path =
      "c:\\srv\\bbs\\nodes\\node-one\\sessions\\current\\caller\\"
      "drop-files\\of-the-day\\door.sys";
  // Checks the premise of the test: the prompt takes 19 of 80 columns and leaves 61, while the
  // path has 80 characters.
  ASSERT_GT(path.size(), 80u - std::string("[C:\\BBS\\DOOR.SYS]: ").size());
  Start();
  WaitFor("[C:\\BBS\\DOOR.SYS]: ");
  Type(path + "\r" + Keys(From(1)));
  EXPECT_EQ(Finish(), 0);
  const std::string stored = UpperCase(path);
  EXPECT_EQ(ReadFile("PITHOS.CNF"), stored + "\r\nNight Owl, Inc.\r\nAda\r\nQuill\r\n");
  // While being edited the answer may be shown in pieces, so the check looks for the complete
  // value directly after a colour sequence and ended by a new line.
  EXPECT_NE(Shown().find(TerminalColour(7) + stored + "\r\n"), std::string::npos)
      << "the value below the prompt, whole: " << Shown();
  EXPECT_EQ(Shown().find('\a'), std::string::npos) << "nothing was refused";
}

TEST_F(PithconfOnATerminal, StoresWhatAUtf8TerminalShows) {
  Start("C.UTF-8");
  WaitFor("[C:\\BBS\\DOOR.SYS]: ");
  // The list starts at the "y" for the path, so index 1 is the BBS name, 3 the first name and 4
  // the last name.
  std::vector<std::string> answers = From(1);
  answers[1] = "\xe9tude Owl";       // not UTF-8
  answers[3] = "Zo\xc3\xa9";         // é
  answers[4] = "Qu\xc3\xa9\x7fill";  // é rubbed out
  Type("\r" + Keys(answers));
  EXPECT_EQ(Finish(), 0);
  // The stray \xe9 is dropped. The two UTF-8 bytes of é are stored as the single byte \x82, its
  // place in code page 437, and one rub-out removes the whole character.
  EXPECT_EQ(ReadFile("PITHOS.CNF"), "C:\\BBS\\DOOR.SYS\r\ntude Owl\r\nZo\x82\r\nQuill\r\n");
  EXPECT_NE(Shown().find("Enter SysOp's REAL First Name: Zo\xc3\xa9\r\n"), std::string::npos);
}

TEST_F(PithconfOnATerminal, CtrlCEndsItWithWhatWasConfirmed) {
  WriteFile("SAGEPICK.CNF", "1\r\nFILE\r\n");
  Start();
  WaitFor("[C:\\BBS\\DOOR.SYS]: ");
  Type(Keys(First(8)));
  // Once this prompt shows, the door half is finished, so Ctrl-C falls in the publisher half. The
  // "2" before it is never entered.
  WaitFor("What Com Port do you use [1 or 2]: ");
  Type("2\x03");
  EXPECT_EQ(Finish(), 0);
  EXPECT_NE(Shown().find("[1 or 2]: 2^C\r\n"), std::string::npos);
  EXPECT_EQ(ReadFile("PITHOS.CNF"), "C:\\BBS\\DOOR.SYS\r\nNight Owl, Inc.\r\nAda\r\nQuill\r\n");
  EXPECT_EQ(ReadFile("SAGEPICK.CNF"), "1\r\nFILE\r\n");
  EXPECT_TRUE(TerminalRestored());
  EXPECT_EQ(LastAttributes(), "\x1b[0m");
}

TEST_F(PithconfOnATerminal, KilledAtAPromptGivesTheTerminalBack) {
  Start();
  WaitFor("[C:\\BBS\\DOOR.SYS]: ");
  Kill(SIGTERM);
  // The program must still end as killed by the signal, after putting the terminal's modes and
  // attributes back.
  EXPECT_EQ(Finish(), 128 + SIGTERM);
  EXPECT_TRUE(TerminalRestored());
  EXPECT_EQ(LastAttributes(), "\x1b[0m");
  EXPECT_FALSE(Exists("PITHOS.CNF"));
}

// The limit is inherited by the program run meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
    // limit again without privileges. A write past the limit fails with EFBIG if SIGXFSZ is
    // ignored or caught; by default that signal ends the process.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_;
};

// PITHOS.CNF does not fit: the configuration stays as it was, whole, and
// none is made where there was none.
TEST_F(Pithconf, AFullDiskEndsWithTheFatalReportAndLeavesTheFilesAsTheyWere) {
  const std::string door = "C:\\WC\\DOOR.SYS\r\nOld Owl\r\nAda\r\nQuill\r\n";
  const std::string publisher = "1\r\nFILE\r\n";
  // The run without files comes first, while the directory is still empty.
  for (const bool before : {false, true}) {
    if (before) {
      WriteFile("PITHOS.CNF", door);
      WriteFile("SAGEPICK.CNF", publisher);
    }
    ProgramResult result;
    {
      // The new PITHOS.CNF needs 46 bytes, so 20 cut it off partway. The block lifts the limit
      // before the next round, where the test itself writes a door file of 37 bytes.
      FileSizeLimit limit(20);
      result = Run(kWorkedExample);
    }
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.output.ends_with(
        "Is all this correct [Y/N]? \n\nDisk full in PITHCONF\nPITHOS.CNF\n"))
        << result.output;
    if (before) {
      EXPECT_EQ(ReadFile("PITHOS.CNF"), door);
      EXPECT_EQ(ReadFile("SAGEPICK.CNF"), publisher);
      // Comparing the full set of names also catches a partly written temporary file left beside
      // the two.
      EXPECT_EQ(NamesIn(), (std::set<std::string>{"PITHOS.CNF", "SAGEPICK.CNF"}));
    } else {
      EXPECT_EQ(NamesIn(), std::set<std::string>{});
    }
  }
}

}  // namespace
}  // namespace aph::test
