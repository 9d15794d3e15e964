/*
 * Pins FileExists to -1 for a file it finds, whatever the case of the name, and 0 otherwise.
 */
#include "framework/file_exists.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/framework/door_session.h"

namespace aph {
namespace {

class FileExistsTest : public test::DoorSessionTest {};

TEST_F(FileExistsTest, FileExistsOnlyForAReadableFile) {
  WriteFile("QUOTES", "x\r\n");
  EXPECT_EQ(FileExists("QUOTES"), -1);
  EXPECT_EQ(FileExists("quotes"), -1);
  EXPECT_EQ(FileExists(""), 0);
  EXPECT_EQ(FileExists("MISSING"), 0);
  EXPECT_EQ(FileExists("NODIR\\QUOTES"), 0);
  // The name ends at the first NUL: of these 9 characters only QUOTES counts.
  EXPECT_EQ(FileExists(std::string("QUOTES\0XX", 9)), -1);
}

TEST_F(FileExistsTest, FileExistsLooksAtTheFirst79Characters) {
  const std::string name(79, 'n');
  WriteFile(name, "");
  EXPECT_EQ(FileExists(name + "tail"), -1);
}

}  // namespace
}  // namespace aph
