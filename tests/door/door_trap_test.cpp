#include "door/door_trap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "common/print_forms.h"
#include "dropfile/session_info.h"
#include "tests/door/door_flow.h"
#include "tests/support/failure_of.h"

namespace aph::test {
namespace {

// The framework reads NODE1.CNF; PITHOS.CNF is only the door's own check.
const std::string kNodeConfiguration = "DOOR.SYS\r\nTest BBS\r\nJo\r\nSmith\r\n";

// What a case does to one file before the run.
enum class Put { Nothing, Text, Directory };

struct FailureCase {
  std::string name;
  std::string file;
  Put put;
  std::string text;
  std::string keys;  // from the title screen on
  int errNum;
  int location;
  bool logged;  // the trap could write PITHOS.LOG
};

// Cases print by name in test listings.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class DoorTrap : public DoorFlowTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  void SetUp() override {
    DoorFlowTest::SetUp();
    WriteFile("NODE1.CNF", kNodeConfiguration);
    const FailureCase& c = GetParam();
    std::filesystem::remove(c.file);
    if (c.put == Put::Text) WriteFile(c.file, c.text);
    if (c.put == Put::Directory) std::filesystem::create_directory(c.file);
  }
};

TEST_P(DoorTrap, LogsTheFailureAndReportsItsSection) {
  const FailureCase& c = GetParam();
  Run({Probe(true), {"APHORIUM", c.keys}}, "NODE1.CNF");

  EXPECT_TRUE(ReadFile("LINTEL.ERR")
                  .starts_with("Lintel: ERROR # " + PrintedNumber(c.errNum) + " in Line" +
                               PrintedNumber(c.location) + " ON 03-05-1996 AT "))
      << ReadFile("LINTEL.ERR");
  EXPECT_TRUE(ReadFile("LINTEL.ERR").ends_with(" - " + c.file + "\r\n"))
      << "names what failed: " << ReadFile("LINTEL.ERR");
  if (c.logged) {
    const std::string log = ReadFile("PITHOS.LOG");
    const size_t error = log.find("!*!*! Error at ");
    ASSERT_NE(error, std::string::npos) << log;
    EXPECT_TRUE(log.substr(error).ends_with(" at 03-05-1996 !*!*!\r\nError # " +
                                            std::to_string(c.errNum) + "\r\n"))
        << log;
  }
  if (c.location == 0) {
    EXPECT_EQ(Sent().find("APHORIUM"), std::string::npos);
  }
  // A failure at location 10 is reported as if the session were local.
  EXPECT_EQ(Session().LocalMode, c.location == 10 ? 1 : 0);
}

const std::string kMegabyteLines =
    std::string(1 << 20, '\xb0') + "\r\n" + std::string(1 << 20, 'x') + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Door, DoorTrap,
    ::testing::Values(
        FailureCase{"NoPithosCnf", "PITHOS.CNF", Put::Nothing, "", "", 53, 0, true},
        FailureCase{"ThreeLinePithosCnf", "PITHOS.CNF", Put::Text, "a\r\nb\r\nc\r\n", "", 62, 0,
                    true},
        FailureCase{"BinaryPithosCnf", "PITHOS.CNF", Put::Text,
                    std::string("\0\xff\x1b\r\x80\n\x01", 7), "", 62, 0, true},
        FailureCase{"MegabyteLinesPithosCnf", "PITHOS.CNF", Put::Text, kMegabyteLines, "", 62, 0,
                    true},
        FailureCase{"PithosCnfIsADirectory", "PITHOS.CNF", Put::Directory, "", "", 75, 0, true},
        // The trap cannot write its lines either; the door still ends.
        FailureCase{"PithosLogIsADirectory", "PITHOS.LOG", Put::Directory, "", "", 75, 4, false},
        FailureCase{"QuotesAddIsADirectory", "QUOTES.ADD", Put::Directory, "",
                    "\rAone\rtwo\rthree\r", 75, 10, true}),
    CaseName());

using DoorTrapLog = DoorFlowTest;

TEST_F(DoorTrapLog, CarriesTheTimeAndDateOfTheFailure) {
  clock_.Set({1994, 3, 1, 9 * 3600 + 5 * 60 + 3});
  WriteDoorSys({{1, "COM0:"}});  // local: no probe, so no time passes
  WriteFile("NODE1.CNF", kNodeConfiguration);
  std::filesystem::remove("PITHOS.CNF");
  Run({}, "NODE1.CNF");
  EXPECT_EQ(ReadFile("PITHOS.LOG"),
            "!*!*! Error at 09:05:03 at 03-01-1994 !*!*!\r\nError # 53\r\n");
  EXPECT_TRUE(ReadFile("LINTEL.ERR").starts_with("Lintel: ERROR #  53  in Line 0  ON 03-01-1994"));
}

// The framework's report of a missing drop file cannot write LINTEL.ERR; that
// second failure leaves for the fatal report, and the door's trap, which only
// serves the door's own steps, writes nothing.
TEST_F(DoorTrapLog, LeavesAFailedFrameworkReportToTheFatalReport) {
  WriteFile("NODE1.CNF", kNodeConfiguration);
  std::filesystem::remove("DOOR.SYS");
  std::filesystem::create_directory("LINTEL.ERR");
  EXPECT_EQ(FailureOf([&] { Run({}, "NODE1.CNF"); }).number, 75)
      << "the report's own failure was swallowed";
  EXPECT_FALSE(Exists("PITHOS.LOG"));
}

}  // namespace
}  // namespace aph::test
