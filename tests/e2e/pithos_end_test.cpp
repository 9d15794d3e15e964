#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>

#include "common/print_forms.h"
#include "tests/e2e/pithos_e2e.h"

namespace aph::test {
namespace {

// How the caller goes away in the middle of typing a quote.
enum class Gone { HangUp, Hup, Term, Int };

struct GoneCase {
  std::string name;
  Gone how;
};

// Cases print by name in test listings.
void PrintTo(const GoneCase& c, std::ostream* out) { *out << c.name; }

class CallerGone : public PithosRun, public ::testing::WithParamInterface<GoneCase> {
 protected:
  void Go() {
    switch (GetParam().how) {
      case Gone::HangUp:
        caller_.HangUp();
        break;
      case Gone::Hup:
        door_->Signal(SIGHUP);
        break;
      case Gone::Term:
        door_->Signal(SIGTERM);
        break;
      case Gone::Int:
        door_->Signal(SIGINT);
        break;
    }
  }
};

TEST_P(CallerGone, WritesTheDropFileBackAndLeavesNoRecordAndNoQuitLine) {
  const termios before = caller_.Modes();
  Start();
  ToMenu();
  ASSERT_NO_FATAL_FAILURE(ToQuoteEntry());
  caller_.Type("first line\r");
  ASSERT_TRUE(caller_.Await("\x1b[14;1f", kPatience));
  caller_.Type("half a sec");
  ASSERT_TRUE(caller_.Await("c", kPatience));
  Go();
  const DoorEnd end = End();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  ExpectDropFileWrittenBack();
  EXPECT_FALSE(Exists("QUOTES.ADD"));
  const std::string log = ReadFile("PITHOS.LOG");
  EXPECT_TRUE(log.starts_with("Name: ADA QUILL\r\nTime: ")) << log;
  EXPECT_EQ(log.find("---"), std::string::npos) << log;
  EXPECT_FALSE(Exists("LINTEL.ERR"));
  if (GetParam().how != Gone::HangUp) {
    // The line is handed back as the door found it.
    const termios after = caller_.Modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(caller_.Unawaited().find("Thank you for using"), std::string::npos);
  }
}

// An ANSI screen goes to the caller without pauses. Here it is far larger
// than the line holds, and the caller reads nothing: the door waits to send.
TEST_P(CallerGone, EndsALongListingAtOnceWhileTheDoorWaitsToSend) {
  std::string screen = "\x1b[s\x1b[2J\r\n";
  while (screen.size() < (16 << 20)) screen += std::string(70, '*') + "\r\n";
  WriteFile("QUOTES", screen);
  // "At once" is real time: no faster clock may shorten a wait on the way out.
  DoorStart realTime;
  realTime.env = {kRealClock};
  Start(realTime);
  ToMenu();
  caller_.Type("L");
  ASSERT_TRUE(caller_.Await(std::string(70, '*'), kPatience));
  // Time for the line to fill while nobody reads it.
  ASSERT_FALSE(door_->Wait(0.5).ended);
  const auto start = std::chrono::steady_clock::now();
  Go();
  const DoorEnd end = End();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ExpectDropFileWrittenBack();
  EXPECT_FALSE(Exists("LINTEL.ERR"));
}

INSTANTIATE_TEST_SUITE_P(
    Pithos, CallerGone,
    ::testing::Values(GoneCase{"CarrierLost", Gone::HangUp}, GoneCase{"Sighup", Gone::Hup},
                      GoneCase{"Sigterm", Gone::Term}, GoneCase{"Sigint", Gone::Int}),
    [](const ::testing::TestParamInfo<GoneCase>& tested) { return tested.param.name; });

class PithosFailure : public PithosRun {
 protected:
  void ExpectReported(int errNum, int location) {
    EXPECT_TRUE(ReadFile("LINTEL.ERR")
                    .starts_with("Lintel: ERROR # " + PrintedNumber(errNum) + " in Line" +
                                 PrintedNumber(location) + " ON "))
        << ReadFile("LINTEL.ERR");
    // The drop file stays as the BBS wrote it.
    EXPECT_EQ(ReadFile("DOOR.SYS"), DoorSys());
  }
};

TEST_F(PithosFailure, FullDiskWhileAddingKeepsQuotesAddWhole) {
  std::string records;
  while (records.size() < 4000) records += "an older quote\r\nof three\r\nlines\r\n+\r\n";
  WriteFile("QUOTES.ADD", records);
  DoorStart start;
  start.fileSizeLimit = static_cast<long long>(records.size()) + 10;
  Start(start);
  ToMenu();
  caller_.Type("Aone\rtwo\rthree\r");
  const DoorEnd end = End();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(ReadFile("QUOTES.ADD"), records);
  EXPECT_TRUE(ReadFile("PITHOS.LOG").ends_with(" !*!*!\r\nError # 61\r\n"))
      << ReadFile("PITHOS.LOG");
  ExpectReported(61, 10);
}

TEST_F(PithosFailure, DirectoryInPlaceOfTheLogEndsTheDoor) {
  std::filesystem::create_directory(Dir() + "/PITHOS.LOG");
  Start(WithSysop());
  AnswerProbe(true);
  const DoorEnd end = EndPressingKeys();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  ExpectReported(75, 4);
  EXPECT_EQ(caller_.Seen().find("APHORIUM"), std::string::npos);
}

TEST_F(PithosFailure, MissingPithosCnfEndsBeforeAnyScreen) {
  std::filesystem::rename(Dir() + "/PITHOS.CNF", Dir() + "/NODE1.CNF");
  DoorStart start = WithSysop();
  start.args = {"NODE1.CNF"};
  Start(start);
  AnswerProbe(true);
  const DoorEnd end = EndPressingKeys();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  ExpectReported(53, 0);
  EXPECT_TRUE(ReadFile("PITHOS.LOG").ends_with(" !*!*!\r\nError # 53\r\n"));
  EXPECT_EQ(caller_.Seen().find("APHORIUM"), std::string::npos);
}

}  // namespace
}  // namespace aph::test
