/*
 * Checks which directory is chosen for run files, when it is refused, and what is listed in it.
 * The parameterised test first asks RunDirectoryRefusal, which only looks, and then
 * PrepareRunDirectory, which may create the directory; the other order would hide whether the look
 * had made anything.
 */
#include "platform/run_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace aph {
namespace {

using test::TempDirTest;

TEST(RunDirectory, FromTheRunDirElseTheRuntimeDirElseTmpByUid) {
  unsetenv("APHORIUM_RUN_DIR");
  setenv("XDG_RUNTIME_DIR", "/run/user/7", 1);
  EXPECT_EQ(RunDirectory(), "/run/user/7/aphorium");
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(RunDirectory(), "/tmp/aphorium-" + std::to_string(geteuid()));
  // This variable is taken as the whole path, whereas XDG_RUNTIME_DIR gets /aphorium added.
  setenv("APHORIUM_RUN_DIR", "/srv/bbs/run", 1);
  EXPECT_EQ(RunDirectory(), "/srv/bbs/run");
  unsetenv("APHORIUM_RUN_DIR");
}

struct RunDir {
  std::string name;
  mode_t mode;  // 0: the directory is not made beforehand
  bool otherOwner;
  bool usable;
  std::string why;  // after the directory's path, when it is refused
};

void PrintTo(const RunDir& c, std::ostream* out) { *out << c.name; }

class RunDirectories : public TempDirTest, public ::testing::WithParamInterface<RunDir> {};

TEST_P(RunDirectories, AreUsedOnlyWhenTheUserAloneMayEnter) {
  const RunDir& c = GetParam();
  const std::string dir = Dir() + "/run";
  if (c.mode != 0) {
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    // The mode given to mkdir is cut down by the umask, so chmod is needed to get exact bits such
    // as 0703.
    ASSERT_EQ(chmod(dir.c_str(), c.mode), 0);
  }
  // The uid given here is the one the refusal text names, so the two must change together.
  if (c.otherOwner && (geteuid() != 0 || chown(dir.c_str(), 65534, 65534) != 0))
    GTEST_SKIP() << "giving a directory away needs root";
  // A watcher only looks: it makes nothing, and a missing directory holds
  // nobody to refuse.
  EXPECT_EQ(RunDirectoryRefusal(dir), c.mode != 0 && !c.usable ? dir + c.why : "");
  // A mode of 0 from ModeOf means the directory is missing, which must still hold after the look.
  EXPECT_EQ(ModeOf(dir) == 0, c.mode == 0);
  EXPECT_EQ(PrepareRunDirectory(dir).empty(), c.usable) << PrepareRunDirectory(dir);
  EXPECT_EQ(PrepareRunDirectory(dir), c.usable ? "" : dir + c.why);
  // A directory that was already there keeps its mode even when refused: 0755 stays 0755 and is
  // not tightened. Only a missing one is made, with 0700.
  EXPECT_EQ(ModeOf(dir) & 0777, c.mode != 0 ? c.mode : 0700);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RunDirectories,
    ::testing::Values(RunDir{"Missing", 0, false, true, ""},
                      RunDir{"OwnerOnly", 0700, false, true, ""},
                      RunDir{"GroupMayEnter", 0710, false, false,
                             " is open to other users (mode 0710; make it 0700)"},
                      RunDir{"AllMayRead", 0755, false, false,
                             " is open to other users (mode 0755; make it 0700)"},
                      RunDir{"OthersMayWrite", 0703, false, false,
                             " is open to other users (mode 0703; make it 0700)"},
                      RunDir{"SomeoneElses", 0700, true, false,
                             " belongs to another user (uid 65534)"}),
    [](const auto& test) { return test.param.name; });

class RunDirectoryEntries : public TempDirTest {};

TEST_F(RunDirectoryEntries, AreEveryNameInItAndNoneOfAMissingOne) {
  WriteFile("node1.sock", "");
  WriteFile("notes", "");
  std::vector<std::string> names = EntriesOf(Dir());
  // The two dot entries are dropped if present, so the test holds whether or not EntriesOf lists
  // them.
  std::erase_if(names, [](const std::string& name) { return name == "." || name == ".."; });
  // A directory is read in no set order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"node1.sock", "notes"}));
  EXPECT_TRUE(EntriesOf(Dir() + "/missing").empty());
}

}  // namespace
}  // namespace aph
