/*
 * Gives each test its own directory and helpers to write, read and inspect files in it. SetUp
 * remembers the current directory before entering the new one, and TearDown goes back there before
 * deleting it. The file helpers build their paths from the stored directory, so they work even
 * after a test changes the current one, while ModeOf takes its path as given.
 */
#include "tests/support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace aph::test {

void TempDirTest::SetUp() {
  previous_ = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "aphorium-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the pattern then holds the real name.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  std::filesystem::current_path(dir_);
}

void TempDirTest::TearDown() {
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  // A test may have taken away the owner's rights to the directory, without which its entries
  // could not be removed.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(dir_, ignored);
}

void TempDirTest::WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(dir_ + "/" + name, std::ios::binary);
  out << bytes;
}

std::string TempDirTest::ReadFile(const std::string& name) {
  std::ifstream in(dir_ + "/" + name, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool TempDirTest::Exists(const std::string& name) {
  return std::filesystem::exists(dir_ + "/" + name);
}

unsigned TempDirTest::ModeOf(const std::string& path) {
  struct stat found {};
  return lstat(path.c_str(), &found) == 0 ? found.st_mode : 0;
}

std::set<std::string> TempDirTest::NamesIn(const std::string& subdirectory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/" + subdirectory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string TempDirTest::LineOf(const std::string& text, int number) {
  std::istringstream in(text);
  std::string line;
  // For "a\r\nb\r\n", number 2 reads twice and gives "b"; number 3 fails on the third read and
  // gives an empty string.
  for (int n = 0; n < number; ++n) {
    if (!std::getline(in, line)) return {};
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace aph::test
