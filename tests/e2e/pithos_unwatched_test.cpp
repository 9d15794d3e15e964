#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/door_caller.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace aph::test {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// The door as every host guide sets it up: no console, so the sysop's
// screen is seen by nobody. Each refusal and failure leaves its one line in
// LINTEL.ERR and the same line on standard error, which the host keeps.
class Unwatched : public TempDirTest {
 public:
  using TempDirTest::Dir;
  using TempDirTest::WriteFile;

  void Configure(const std::string& dropFile) {
    WriteFile("PITHOS.CNF", dropFile + "\r\nNight Owl BBS\r\nJo\r\nSmith\r\n");
  }

 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    WriteFile("QUOTES", "Well done is better than well said.\r\n \r\n   -- B. Franklin\r\n+\r\n");
  }

  ProgramResult Run(const std::vector<std::string>& args, const Env& env = {},
                    const std::vector<std::pair<int, int>>& descriptors = {}) {
    Env settings = {{"APHORIUM_CONSOLE", "none"}, {"APHORIUM_COM1", "/dev/null"}};
    settings.insert(settings.end(), env.begin(), env.end());
    return RunBuilt("pithos", args, Dir(), "", settings, descriptors);
  }

  // LINTEL.ERR's one line, without its CR LF.
  std::string Logged() {
    const std::string log = ReadFile("LINTEL.ERR");
    EXPECT_TRUE(log.ends_with("\r\n")) << log;
    EXPECT_EQ(log.find("\r\n"), log.size() - 2) << "one line: " << log;
    return log.substr(0, log.size() - 2);
  }
};

struct EndCase {
  std::string name;
  std::vector<std::string> args;
  std::function<void(Unwatched&)> arrange;
  std::string begins;  // the line up to its date
  std::string ends;    // what follows " - "
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class UnwatchedEnd : public Unwatched, public ::testing::WithParamInterface<EndCase> {};

TEST_P(UnwatchedEnd, LeavesItsLineInLintelErrAndOnStandardError) {
  const EndCase& c = GetParam();
  c.arrange(*this);
  const ProgramResult run = Run(c.args);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "") << "nothing on the console that is none";
  const std::string line = Logged();
  EXPECT_TRUE(line.starts_with(c.begins + " ON ")) << line;
  EXPECT_TRUE(line.ends_with(" - " + c.ends)) << line;
  EXPECT_EQ(run.errors, line + "\n");
}

void NamingDropFile(Unwatched& run, const std::string& path) { run.Configure(path); }

// Lower-case node directories, as hosts make them: the line names the file
// the door tried, not the upper-cased form of the configuration's path.
void InNode3(Unwatched& run, const std::string& bytes) {
  std::filesystem::create_directory(run.Dir() + "/node3");
  run.WriteFile("node3/door.sys", bytes);
  run.Configure("node3/door.sys");
}

INSTANTIATE_TEST_SUITE_P(
    Pithos, UnwatchedEnd,
    ::testing::Values(
        EndCase{"NoCommandTail",
                {},
                [](Unwatched&) {},
                "Lintel: REFUSED",
                "No Configuration file has been specified!"},
        EndCase{"UnknownDropFileName",
                {"PITHOS.CNF"},
                [](Unwatched& run) { NamingDropFile(run, "exitinfo.bbs"); },
                "Lintel: REFUSED",
                "Configuration error! \"exitinfo.bbs\" names none of USER.SYS, PCBOARD.SYS, "
                "DOOR.SYS, CALLINFO.BBS, USERINFO.DAT, DORINFOx.DEF, SFDOORS.DAT or CHAIN.TXT"},
        EndCase{"DropFileTooShort",
                {"PITHOS.CNF"},
                [](Unwatched& run) { InNode3(run, "COM1:\r\n"); },
                "Lintel: REFUSED",
                "Error reading node3/door.sys: node3/door.sys is too short"},
        EndCase{"MissingConfiguration",
                {"nope.cnf"},
                [](Unwatched&) {},
                "Lintel: ERROR #  53  in Line 10 ",
                "NOPE.CNF"},
        EndCase{"DropFileValueTooLarge",
                {"PITHOS.CNF"},
                [](Unwatched& run) {
                  InNode3(run, CallerDoorSys({{4, "4294967296"}}));
                },
                "Lintel: ERROR #  6  in Line 30 ",
                "node3/door.sys line 4: \"4294967296\""},
        // ENiGMA's "io: socket" writes no descriptor: it waits for the door to
        // connect to it.
        EndCase{"Door32SysWithoutADescriptor",
                {"PITHOS.CNF"},
                [](Unwatched& run) {
                  run.WriteFile("DOOR32.SYS",
                                "2\r\n-1\r\n38400\r\nENiGMA BBS\r\n7\r\nJane Doe\r\njane\r\n"
                                "10\r\n60\r\n1\r\n3\r\n");
                  run.Configure("DOOR32.SYS");
                },
                "Lintel: ERROR #  68  in Line 9901 ",
                "fd:-1 is not an open descriptor"},
        // The door's own log may not be opened: the door's trap names it.
        EndCase{"PithosLogNotAFile",
                {"PITHOS.CNF"},
                [](Unwatched& run) {
                  run.WriteFile("DOOR.SYS", CallerDoorSys({{1, "COM0:"}}));
                  run.Configure("DOOR.SYS");
                  std::filesystem::create_directory(run.Dir() + "/PITHOS.LOG");
                },
                "Lintel: ERROR #  75  in Line 4 ",
                "PITHOS.LOG"}),
    [](const ::testing::TestParamInfo<EndCase>& tested) { return tested.param.name; });

// A caller on the door's standard input and output: standard error shared
// with them is theirs and gets nothing; one apart from them is the host's.
TEST_F(Unwatched, StandardErrorOnTheCallersLineGetsNothing) {
  Configure("exitinfo.bbs");
  for (const bool shared : {true, false}) {
    std::filesystem::remove(Dir() + "/LINTEL.ERR");
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    std::vector<std::pair<int, int>> descriptors = {{ends[0], 0}, {ends[0], 1}};
    if (shared) descriptors.emplace_back(ends[0], 2);
    const ProgramResult run = Run({"PITHOS.CNF"}, {{"APHORIUM_CALLER", "stdio"}}, descriptors);
    close(ends[0]);
    char seen[256];
    EXPECT_EQ(recv(ends[1], seen, sizeof seen, MSG_DONTWAIT), 0) << "the caller is told nothing";
    close(ends[1]);
    EXPECT_EQ(run.status, 0);
    const std::string line = Logged();
    EXPECT_TRUE(line.starts_with("Lintel: REFUSED ON ")) << line;
    EXPECT_EQ(run.errors, shared ? "" : line + "\n") << (shared ? "shared" : "apart");
  }
}

}  // namespace
}  // namespace aph::test
