/*
 * Checks the tests for required files made before a run: a missing or empty file throws ProgramEnd
 * and leaves an empty file to fill in, while one with content passes untouched. The checks look in
 * the current directory, so each case works in a temporary one.
 */
#include "publisher/checks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/failure.h"
#include "publisher/run_state.h"
#include "tests/support/temp_dir.h"

namespace aph {
namespace {

using CheckTest = test::TempDirTest;

TEST_F(CheckTest, MissingOrEmptyFileEndsTheRunAndLeavesAnEmptyOne) {
  const struct {
    void (*check)();
    std::string file, sub;
  } cases[] = {
      {CheckQuotes, "QUOTES", "CheckQuotes"},
      {CheckCfg, "SAGEPICK.CNF", "CheckCfg"},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(c.check(), ProgramEnd) << c.file;
    EXPECT_EQ(CurrentSub, c.sub);
    ASSERT_TRUE(Exists(c.file));
    EXPECT_EQ(ReadFile(c.file), "");
    // The empty file left by the first call must not pass for a filled one.
    EXPECT_THROW(c.check(), ProgramEnd) << c.file << " again";
    WriteFile(c.file, "x");
    EXPECT_NO_THROW(c.check()) << c.file;
    EXPECT_EQ(ReadFile(c.file), "x");
  }
}

TEST_F(CheckTest, FindsTheFileWhateverItsCase) {
  WriteFile("quotes", "q");
  WriteFile("Sagepick.Cnf", "1");
  EXPECT_NO_THROW(CheckQuotes());
  EXPECT_NO_THROW(CheckCfg());
  // An upper-case twin would show that the check had missed the existing file and created another.
  EXPECT_FALSE(Exists("QUOTES"));
  EXPECT_FALSE(Exists("SAGEPICK.CNF"));
}

TEST_F(CheckTest, ReadOnlyFilesStillPass) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  WriteFile("QUOTES", "q");
  WriteFile("SAGEPICK.CNF", "1");
  for (const char* name : {"QUOTES", "SAGEPICK.CNF"}) {
    std::filesystem::permissions(Dir() + "/" + name, std::filesystem::perms::owner_read);
  }
  EXPECT_NO_THROW(CheckQuotes());
  EXPECT_NO_THROW(CheckCfg());
}

// A directory is not a missing file, so it must surface as a Failure and not as ProgramEnd.
TEST_F(CheckTest, ADirectoryInTheWayIsAFailureForTheReport) {
  std::filesystem::create_directory(Dir() + "/QUOTES");
  try {
    CheckQuotes();
    ADD_FAILURE();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, 75);
  }
}

}  // namespace
}  // namespace aph
