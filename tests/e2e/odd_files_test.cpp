#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "common/print_forms.h"
#include "tests/e2e/pithos_e2e.h"

namespace aph::test {
namespace {

using std::chrono::steady_clock;

// No run here needs this much more than a run that does nothing; a file held
// whole in memory takes more.
constexpr long kMoreMemoryKb = 32 * 1024;
constexpr auto kAtOnce = std::chrono::seconds(5);

// A child's peak memory starts at what the test process held at the fork (the
// kernel keeps the larger), so a run's own need is told above that of a run
// that does nothing, started before the test holds anything large.
class OddFileRun : public PithosRun {
 protected:
  void SetUp() override {
    PithosRun::SetUp();
    idleKb_ = RunBuilt("pithmerg", {"--version"}, Dir()).peakRssKb;
  }

  void ExpectLittleMemory(long peakRssKb) const {
    EXPECT_LT(peakRssKb, idleKb_ + kMoreMemoryKb) << "a run that does nothing: " << idleKb_;
  }

 private:
  long idleKb_ = 0;
};

// What stands where a program expects a regular file.
enum class Odd { Fifo, Zero };

std::string NameOf(Odd odd) { return odd == Odd::Fifo ? "Fifo" : "DevZero"; }
void PrintTo(Odd odd, std::ostream* out) { *out << NameOf(odd); }

class NotAFile : public OddFileRun, public ::testing::WithParamInterface<Odd> {
 protected:
  void Place(const std::string& name) {
    std::filesystem::remove(Dir() + "/" + name);
    if (GetParam() == Odd::Fifo) {
      ASSERT_EQ(mkfifo((Dir() + "/" + name).c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink("/dev/zero", Dir() + "/" + name);
    }
  }

  // The odd file is still what it was.
  void ExpectLeftAlone(const std::string& name) {
    const auto path = std::filesystem::path(Dir()) / name;
    EXPECT_TRUE(GetParam() == Odd::Fifo ? std::filesystem::is_fifo(path)
                                        : std::filesystem::is_symlink(path))
        << name;
  }

  // LINTEL.ERR says failure 75 at `location`, naming the file.
  void ExpectLogged(int location, const std::string& name) {
    const std::string log = ReadFile("LINTEL.ERR");
    EXPECT_TRUE(log.starts_with("Lintel: ERROR # " + PrintedNumber(75) + " in Line" +
                                PrintedNumber(location) + " ON "))
        << log;
    EXPECT_TRUE(log.ends_with(" - " + name + "\r\n")) << log;
  }

  ProgramResult Timed(const std::string& program) {
    const auto start = steady_clock::now();
    const ProgramResult result = RunBuilt(program, {}, Dir());
    EXPECT_LT(steady_clock::now() - start, kAtOnce);
    ExpectLittleMemory(result.peakRssKb);
    return result;
  }

  void ExpectDoorEndedAtOnce(steady_clock::time_point start) {
    const DoorEnd end = EndPressingKeys();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0);
    EXPECT_LT(steady_clock::now() - start, kAtOnce);
    ExpectLittleMemory(end.peakRssKb);
  }
};

TEST_P(NotAFile, AsQuotesEndsTheListingInTheBanner) {
  Place("QUOTES");
  Start(WithSysop());
  ToMenu();
  const auto start = steady_clock::now();
  caller_.Type("L");
  ExpectDoorEndedAtOnce(start);
  ExpectLogged(9906, "QUOTES");
  ExpectLeftAlone("QUOTES");
  EXPECT_EQ(ReadFile("DOOR.SYS"), DoorSys());
}

TEST_P(NotAFile, AsTheDropFileEndsTheDoorBeforeAnyScreen) {
  Place("DOOR.SYS");
  const auto start = steady_clock::now();
  Start(WithSysop());
  ExpectDoorEndedAtOnce(start);
  ExpectLogged(30, "DOOR.SYS");
  ExpectLeftAlone("DOOR.SYS");
  EXPECT_EQ(caller_.Seen().find("APHORIUM"), std::string::npos);
}

TEST_P(NotAFile, AsQuotesEndsSagepickInItsReport) {
  Place("QUOTES");
  WriteFile("SAGEPICK.CNF", "2\r\nFILE\r\n");
  const ProgramResult result = Timed("sagepick");
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(
      result.output.ends_with("... Occured in `CheckQuotes'\nError #:       75\n"
                              "Sorry.. Could Not Pinpoint Error. Please Contact Bracken!\n"
                              "QUOTES\n"))
      << result.output;
  EXPECT_EQ(ReadFile("SAGEPICK.ERR"), "Error #:  75\r\nSub:          CheckQuotes\r\n");
  EXPECT_FALSE(Exists("THEQUOTE.MXM"));
  ExpectLeftAlone("QUOTES");
}

// The contributions stay where they are: nothing is moved into a device.
TEST_P(NotAFile, AsQuotesOrQuotesAddEndsTheMergeBeforeALineMoves) {
  const std::string header =
      "PithMerg v6.02\n~~~~~~~~~~~~~~\n\n"
      "Opening QUOTES.ADD (The file where quotes are added by users)\n";
  const std::string added = "a new\r\nquote\r\n+\r\n";
  Place("QUOTES");
  WriteFile("QUOTES.ADD", added);
  ProgramResult result = Timed("pithmerg");
  EXPECT_EQ(result.output, header + "Moving\nPath/File access error in PITHMERG\nQUOTES\n");
  EXPECT_EQ(ReadFile("QUOTES.ADD"), added);
  for (const char* name : {"QUOTES.MRG", "QUOTES.JNL", "QUOTES.JNT"}) EXPECT_FALSE(Exists(name));
  ExpectLeftAlone("QUOTES");

  std::filesystem::remove(Dir() + "/QUOTES");
  WriteFile("QUOTES", kQuotes);
  Place("QUOTES.ADD");
  result = Timed("pithmerg");
  EXPECT_EQ(result.output, header + "\nPath/File access error in PITHMERG\nQUOTES.ADD\n");
  EXPECT_EQ(ReadFile("QUOTES"), kQuotes);
  ExpectLeftAlone("QUOTES.ADD");
}

INSTANTIATE_TEST_SUITE_P(Pithos, NotAFile, ::testing::Values(Odd::Fifo, Odd::Zero),
                         [](const ::testing::TestParamInfo<Odd>& tested) {
                           return NameOf(tested.param);
                         });

class OverlongLine : public OddFileRun {
 protected:
  // QUOTES whose first line is 100 MB of NULs (a sparse file, cheap to make),
  // then two short lines and a separator.
  void SetUp() override {
    OddFileRun::SetUp();
    std::filesystem::resize_file(Dir() + "/QUOTES", 0);
    std::filesystem::resize_file(Dir() + "/QUOTES", 100 << 20);
    std::ofstream(Dir() + "/QUOTES", std::ios::binary | std::ios::app)
        << "\r\nsecond\r\nthird\r\n+\r\n";
  }
};

TEST_F(OverlongLine, IsListedAsItsFirst64KiBInLittleMemory) {
  Start();
  ToMenu();
  caller_.Type("L");
  // Each line is followed by NUL CR LF.
  const std::string listed = "\x1b[1;1f\x1b[1;37;40m" + std::string(64 * 1024 + 1, '\0') +
                             std::string("\r\nsecond\0\r\nthird\0\r\n+\0\r\n", 23);
  ASSERT_TRUE(caller_.Await(listed, kPatience)) << caller_.Unawaited().substr(0, 200);
  ASSERT_TRUE(caller_.Await("to Continue", kPatience));
  caller_.Type("\r");
  AwaitPrompt();
  caller_.Type("Q");
  const DoorEnd end = End();
  ASSERT_TRUE(end.ended);
  ExpectLittleMemory(end.peakRssKb);
}

TEST_F(OverlongLine, IsPickedBySagepickAsItsFirst64KiBInLittleMemory) {
  WriteFile("SAGEPICK.CNF", "2\r\nFILE\r\n");
  const ProgramResult result = RunBuilt("sagepick", {}, Dir());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile("THETAG.TMP"), std::string(64 * 1024, '\0') + "\r\nsecond\r\nthird\r\n");
  EXPECT_FALSE(Exists("SAGEPICK.ERR"));
  ExpectLittleMemory(result.peakRssKb);
}

}  // namespace
}  // namespace aph::test
