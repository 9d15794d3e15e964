#include "platform/dos_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/failure.h"
#include "tests/support/temp_dir.h"

namespace aph::test {
namespace {

class DosFileTest : public TempDirTest {};

TEST_F(DosFileTest, ReadAtTakesBytesFromAnOffsetWithoutMovingTheFile) {
  WriteFile("USERS", "0123456789");
  DosFile file("USERS", OpenMode::Input);
  const struct {
    std::int64_t offset;
    size_t size;
    std::string bytes;
  } cases[] = {
      {0, 4, "0123"}, {6, 4, "6789"}, {8, 4, "89"}, {10, 4, ""}, {400, 4, ""}, {3, 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(file.ReadAt(c.offset, c.size), c.bytes) << c.offset;
  char next[3] = {};
  ASSERT_EQ(file.Read(next, 2), 2u);
  EXPECT_STREQ(next, "01");
}

TEST_F(DosFileTest, WriteAtReplacesOnlyItsOwnBytes) {
  WriteFile("PCBOARD.SYS", "aaaabbbbcccc");
  DosFile file("PCBOARD.SYS", OpenMode::ReadWrite);
  file.WriteAt(4, "XY");
  file.WriteAt(0, "-1");
  file.Close();
  EXPECT_EQ(ReadFile("PCBOARD.SYS"), "-1aaXYbbcccc");
}

TEST_F(DosFileTest, WriteAtPastTheEndGrowsTheFileAndLeavesThePositionAlone) {
  WriteFile("CALLER2", "ab");
  DosFile file("CALLER2", OpenMode::ReadWrite);
  file.WriteAt(4, "ef");
  file.Write("CD");
  file.Close();
  EXPECT_EQ(ReadFile("CALLER2"), std::string("CD\0\0ef", 6));
}

TEST_F(DosFileTest, AFileOpenedForReadingRefusesWriteAt) {
  WriteFile("USERS", "0123");
  DosFile file("USERS", OpenMode::Input);
  EXPECT_THROW(file.WriteAt(0, "x"), Failure);
  file.Close();
  EXPECT_EQ(ReadFile("USERS"), "0123");
}

}  // namespace
}  // namespace aph::test
