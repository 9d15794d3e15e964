#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>

#include "tests/e2e/pithos_e2e.h"

namespace aph::test {
namespace {

std::string AllBytes() {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  return bytes;
}

const std::string kMegabyte(1 << 20, '\xb1');

struct FileCase {
  std::string name;
  std::string bytes;
};

// Cases print by name in test listings.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

std::string FileCaseName(const ::testing::TestParamInfo<FileCase>& tested) {
  return tested.param.name;
}

// PITHOS.CNF is the framework's configuration here as well as the door's
// own check: whatever it holds, the door ends, and ends well.
class BadConfiguration : public PithosRun, public ::testing::WithParamInterface<FileCase> {};

TEST_P(BadConfiguration, EndsTheDoorWithoutACrashOrAHang) {
  WriteFile("PITHOS.CNF", GetParam().bytes);
  Start(WithSysop());
  const DoorEnd end = EndPressingKeys();
  ASSERT_TRUE(end.ended) << "still running";
  EXPECT_EQ(end.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pithos, BadConfiguration,
    ::testing::Values(FileCase{"Empty", ""}, FileCase{"OneLine", "DOOR.SYS\r\n"},
                      FileCase{"AllBytes", AllBytes()},
                      FileCase{"MegabyteLines", kMegabyte + "\r\n" + kMegabyte + "\r\n" +
                                                    kMegabyte + "\r\n" + kMegabyte + "\r\n"},
                      FileCase{"MegabyteDropFilePath",
                               "DOOR.SYS" + kMegabyte + "\r\nBBS\r\nJo\r\nSmith\r\n"}),
    FileCaseName);

// Whatever QUOTES holds, the caller is shown it and comes back to the menu.
class BadQuotes : public PithosRun, public ::testing::WithParamInterface<FileCase> {};

TEST_P(BadQuotes, ListingReturnsToTheMenu) {
  WriteFile("QUOTES", GetParam().bytes);
  Start();
  ToMenu();
  caller_.Type("L");
  ASSERT_TRUE(caller_.Await("to Continue\x1b[0m", kPatience)) << caller_.Unawaited().substr(0, 200);
  caller_.Type("\r");
  ASSERT_TRUE(caller_.Await("-= Aphorium =-", kPatience));
  ASSERT_NO_FATAL_FAILURE(QuitAtThePrompt());
  EXPECT_TRUE(ReadFile("PITHOS.LOG").ends_with("---\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Pithos, BadQuotes,
                         ::testing::Values(FileCase{"AllBytes", AllBytes() + AllBytes()},
                                           FileCase{"MegabyteLine", kMegabyte + "\r\n+\r\n"},
                                           FileCase{"AnsiScreen",
                                                    "\x1b[s\x1b[2J\x1b[1;1H\r\n+\r\n"}),
                         FileCaseName);

TEST_F(PithosRun, QuotesThatIsADirectoryIsNotFound) {
  std::filesystem::remove(Dir() + "/QUOTES");
  std::filesystem::create_directory(Dir() + "/QUOTES");
  Start();
  ToMenu();
  caller_.Type("L");
  ASSERT_TRUE(caller_.Await("File not found!", kPatience));
  ASSERT_NO_FATAL_FAILURE(QuitAtThePrompt());
  EXPECT_TRUE(ReadFile("PITHOS.LOG").ends_with("---\r\n"));
}

// Codes line input drops: controls and 255 (the line is raw, so 128-254
// are code page 437's letters and symbols).
std::string Dropped() {
  std::string bytes;
  for (int c = 0; c < 256; ++c) {
    if (c != 8 && c != 13 && (c < 32 || c == 255)) bytes += static_cast<char>(c);
  }
  return bytes;
}

// The line has XON/XOFF flow control, so the ^S in the flood stops the door's
// output; the flood ends with ^Q to let it go on.
std::string MegabyteFlood() {
  std::string flood;
  while (flood.size() < (1u << 20)) flood += Dropped();
  return flood + "\x11";
}

TEST_F(PithosRun, FloodAtTheMenuIsDroppedAndTheMenuGoesOn) {
  Start();
  ToMenu();
  caller_.Type(MegabyteFlood());
  ASSERT_TRUE(Nudge("x", "\x1b[8;45f\x1b[0;30;40mx"));
  caller_.Type("q");
  const DoorEnd end = End();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  EXPECT_TRUE(ReadFile("PITHOS.LOG").ends_with("---\r\n"));
}

TEST_F(PithosRun, FloodWhileTypingAQuoteLeavesTheLinesAsTyped) {
  Start();
  ToMenu();
  ASSERT_NO_FATAL_FAILURE(ToQuoteEntry());
  caller_.Forget();
  caller_.Type("one" + MegabyteFlood());
  // The line's receive ring loses what does not fit, so a key is typed until
  // its echo shows the flood is through; as many backspaces as keys arrived
  // leave the line as it was.
  ASSERT_TRUE(Nudge("X", "X"));
  caller_.Drain(0.5);
  const auto arrived = std::ranges::count(caller_.Seen(), 'X');
  caller_.Type(std::string(static_cast<size_t>(arrived), '\b'));
  for (int i = 0; i < arrived; ++i) ASSERT_TRUE(caller_.Await("\b \b", kPatience));
  caller_.Type("\rtwo\rthree\r");
  ASSERT_NO_FATAL_FAILURE(QuitAfterTheQuote());
  ASSERT_TRUE(End().ended);
  EXPECT_EQ(ReadFile("QUOTES.ADD"), "one\r\ntwo\r\nthree\r\n+\r\n");
}

// A terminal's cursor and function keys arrive as ESC sequences and its
// Backspace as DEL; none of them is typed into the line. An ESC that nothing
// follows for a while is given up, and what comes after it is text.
TEST_F(PithosRun, CallersKeySequencesAreNotTypedIn) {
  Start();
  ToMenu();
  ASSERT_NO_FATAL_FAILURE(ToQuoteEntry());
  caller_.Forget();
  caller_.Type("abc\x1b[D\x1b[D\x1b[3~d\x7f\x1bOPe\r");
  ASSERT_TRUE(caller_.Await("\x1b[14;1f\x1b[1;37;40m", kPatience));
  const auto echo = [](int column, char key) {
    return "\x1b[13;" + std::to_string(column) + "f\x1b[1;37;40m" + key;
  };
  EXPECT_EQ(caller_.Seen(), echo(1, 'a') + echo(2, 'b') + echo(3, 'c') + echo(4, 'd') + "\b \b" +
                                echo(4, 'e') + "\r\n\x1b[14;1f\x1b[1;37;40m");
  caller_.Type("\x1b");
  caller_.Drain(2);
  caller_.Type("[A\rthree\r");
  ASSERT_NO_FATAL_FAILURE(QuitAfterTheQuote());
  ASSERT_TRUE(End().ended);
  EXPECT_EQ(ReadFile("QUOTES.ADD"), "abce\r\n[A\r\nthree\r\n+\r\n");
}

// SyncTERM and NetRunner send code page 437 as it is: its letters and
// symbols are typed, echoed and stored as they came.
TEST_F(PithosRun, CodePage437CallerTypesLettersIntoAQuote) {
  Start();
  ToMenu();
  ASSERT_NO_FATAL_FAILURE(ToQuoteEntry());
  caller_.Type("caf\x82\r");
  ASSERT_TRUE(caller_.Await("\x1b[13;4f\x1b[1;37;40m\x82", kPatience)) << caller_.Unawaited();
  caller_.Type(
      "\xc8\xcd\xbc \x9c"
      "5\rthree\r");
  ASSERT_NO_FATAL_FAILURE(QuitAfterTheQuote());
  ASSERT_TRUE(End().ended);
  EXPECT_EQ(ReadFile("QUOTES.ADD"),
            "caf\x82\r\n\xc8\xcd\xbc \x9c"
            "5\r\nthree\r\n+\r\n");
}

}  // namespace
}  // namespace aph::test
