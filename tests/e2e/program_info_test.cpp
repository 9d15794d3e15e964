/*
 * Asks the built programs about themselves in a fresh temporary directory and checks what comes
 * back. A lone `--version` or `--help` must be answered on the output with status 0 and leave the
 * directory empty, which is the sign that the program's own work never began. The later cases turn
 * this round: arguments that only resemble those options must reach the program, and OwnTail says
 * where its traces are looked for.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace aph::test {
namespace {

const std::vector<std::pair<std::string, std::string>> kNoConsole = {{"APHORIUM_CONSOLE", "none"}};

// The parameter is the program's name, used both to find the binary and to build the text expected
// from it.
class ProgramInfo : public TempDirTest, public ::testing::WithParamInterface<std::string> {
 protected:
  bool DirEmpty() { return std::filesystem::is_empty(Dir()); }
};

TEST_P(ProgramInfo, VersionIsOneLineAndTheProgramDoesNotRun) {
  const ProgramResult run = RunBuilt(GetParam(), {"--version"}, Dir(), "", kNoConsole);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, GetParam() + " (Aphorium) 6.02\n");
  EXPECT_TRUE(DirEmpty());
}

TEST_P(ProgramInfo, HelpShowsUsageAndWhereToReadMoreAndTheProgramDoesNotRun) {
  const ProgramResult run = RunBuilt(GetParam(), {"--help"}, Dir(), "", kNoConsole);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.output.starts_with("Usage: " + GetParam())) << run.output;
  EXPECT_NE(run.output.find("--version"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("man " + GetParam()), std::string::npos) << run.output;
  EXPECT_TRUE(DirEmpty());
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ProgramInfo,
                         ::testing::Values("pithos", "sagepick", "pithmerg", "pithconf"),
                         [](const ::testing::TestParamInfo<std::string>& tested) {
                           // The name becomes part of the test's name, where GoogleTest takes only
                           // letters, digits and underscores.
                           return tested.param;
                         });

// Every write to `/dev/full` fails with "no space left", so an answer that was lost must not end
// with status 0.
TEST(ProgramInfoOnAFullDisk, EndsWithAFailureStatus) {
  const int status = std::system((BuiltProgram("pithos") + " --version >/dev/full").c_str());
  // `std::system` returns a wait status; the exit code in it means something only after a normal
  // exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

class PithosHelp : public TempDirTest {};

TEST_F(PithosHelp, NamesTheDoorsEnvironment) {
  const std::string help = RunBuilt("pithos", {"--help"}, Dir()).output;
  for (const char* name :
       {"APHORIUM_CALLER", "APHORIUM_PROTOCOL", "APHORIUM_CHARSET", "APHORIUM_NODE",
        "APHORIUM_COM1", "APHORIUM_CONSOLE", "APHORIUM_DRIVE_C", "APHORIUM_MOST_QUOTES", "PCBDAT"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
}

// A tail that only looks like an option is the program's own, as before.
struct OwnTail {
  // Becomes the test's name suffix, so no blanks or dashes.
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::string where;  // the file that shows the program ran; empty: its output
  std::string shown;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in OwnTail's namespace;
// without it a failure would print the struct as raw bytes.
void PrintTo(const OwnTail& c, std::ostream* out) { *out << c.name; }

class OwnTailRuns : public TempDirTest, public ::testing::WithParamInterface<OwnTail> {};

TEST_P(OwnTailRuns, AsTheProgramsTail) {
  const OwnTail& c = GetParam();
  const ProgramResult run = RunBuilt(c.program, c.args, Dir(), "", kNoConsole);
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.output.starts_with("Usage:")) << run.output;
  const std::string seen = c.where.empty() ? run.output : ReadFile(c.where);
  EXPECT_NE(seen.find(c.shown), std::string::npos) << seen;
}

// Three kinds of near miss: a longer word, a short form, and a real option followed by a second
// argument. Pithos shows its tail in capitals, so `--helpx` is looked for as `--HELPX`.
INSTANTIATE_TEST_SUITE_P(
    NotAHelpRequest, OwnTailRuns,
    ::testing::Values(
        OwnTail{"PithosLongerWord", "pithos", {"--helpx"}, "LINTEL.ERR", " - --HELPX\r\n"},
        OwnTail{"PithosShortForm", "pithos", {"-V"}, "LINTEL.ERR", " - -V\r\n"},
        OwnTail{"SagepickTwoArguments",
                "sagepick",
                {"--version", "1"},
                "",
                "No quotes or quote file found!"},
        OwnTail{"PithmergShortForm", "pithmerg", {"-h"}, "", "PithMerg v6.02"},
        OwnTail{"PithconfTwoArguments", "pithconf", {"--help", "x"}, "", "Configuration Utility"}),
    [](const ::testing::TestParamInfo<OwnTail>& tested) { return tested.param.name; });

}  // namespace
}  // namespace aph::test
