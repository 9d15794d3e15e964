/*
 * Checks how DOS path names become host paths and which failure numbers the file calls give when
 * the host refuses. The tests share a small tree built before each one: drive C: points at its srv
 * directory, and Quotes lies outside that drive to be reached by relative names.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/dos_file.h"
#include "tests/support/failure_of.h"
#include "tests/support/temp_dir.h"

namespace aph {
namespace {

using test::FailureOf;

class DosPathTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    std::filesystem::create_directories(Dir() + "/srv/bbs/node1");
    WriteFile("srv/bbs/node1/door.sys", "x");
    WriteFile("Quotes", "q");
    setenv("APHORIUM_DRIVE_C", (Dir() + "/srv").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("APHORIUM_DRIVE_C");
    TempDirTest::TearDown();
  }
};

// A part that exists takes the spelling on disk, so DOOR.SYS gives door.sys, while a name still to
// be created is put in upper case, so new.txt gives NEW.TXT. The final dot of QUOTES. is dropped,
// and .. parts stay in the result unfolded.
TEST_F(DosPathTest, MapsDrivesSeparatorsAndCase) {
  struct Case {
    const char* dos;
    bool create;
    std::string host;
  } cases[] = {
      {"C:\\BBS\\NODE1\\DOOR.SYS", false, Dir() + "/srv/bbs/node1/door.sys"},
      {"c:\\bbs\\node1\\DOOR.SYS", false, Dir() + "/srv/bbs/node1/door.sys"},
      {"C:\\BBS\\NODE1\\NEW.TXT", true, Dir() + "/srv/bbs/node1/NEW.TXT"},
      {"C:\\BBS\\NODE1\\new.txt", true, Dir() + "/srv/bbs/node1/NEW.TXT"},
      {"QUOTES.", false, "Quotes"},
      {"QUOTES", false, "Quotes"},
      {"quotes.add", true, "QUOTES.ADD"},
      {"SRV\\BBS\\..\\..\\QUOTES", false, "srv/bbs/../../Quotes"},
  };
  for (const auto& c : cases) EXPECT_EQ(HostPath(c.dos, c.create), c.host) << c.dos;
}

TEST_F(DosPathTest, UnmappedDriveIsTheHostRoot) {
  EXPECT_EQ(HostPath("D:\\ETC\\HOSTNAME"), "/etc/hostname");
}

// A missing file gives 53, but a missing directory gives 76 in either mode, as does a file used as
// a directory.
TEST_F(DosPathTest, HostErrorsBecomeFailureNumbers) {
  std::filesystem::create_directory(Dir() + "/adir");
  struct Case {
    const char* name;
    OpenMode mode;
    int number;
  } cases[] = {
      {"NOFILE", OpenMode::Input, 53},      {"NODIR\\FILE", OpenMode::Output, 76},
      {"NODIR\\FILE", OpenMode::Input, 76}, {"QUOTES\\FILE", OpenMode::Output, 76},
      {"ADIR", OpenMode::Input, 75},        {"", OpenMode::Input, 64},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureOf([&] { DosFile file(c.name, c.mode); }).number, c.number) << c.name;
  }
}

TEST_F(DosPathTest, CanOpenForReadingNeverCreates) {
  EXPECT_TRUE(CanOpenForReading("QUOTES"));
  EXPECT_FALSE(CanOpenForReading("MISSING"));
  EXPECT_FALSE(CanOpenForReading(""));
  std::filesystem::create_directory(Dir() + "/adir");
  // A bare read-only open of a directory succeeds on POSIX, so opening alone would not give this
  // answer.
  EXPECT_FALSE(CanOpenForReading("ADIR"));
  EXPECT_FALSE(Exists("MISSING"));
}

TEST_F(DosPathTest, DeleteAndRenameByDosName) {
  RenameFile("quotes", "moved.txt");
  EXPECT_TRUE(Exists("MOVED.TXT"));
  DeleteFile("Moved.Txt");
  EXPECT_FALSE(Exists("MOVED.TXT"));
  EXPECT_EQ(FailureOf([] { DeleteFile("MOVED.TXT"); }).number, 53);
}

}  // namespace
}  // namespace aph
