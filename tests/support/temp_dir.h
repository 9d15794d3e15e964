#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace aph::test {

// Each test runs in a fresh temporary directory that is also the current one.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::string& Dir() const { return dir_; }
  void WriteFile(const std::string& name, const std::string& bytes);
  std::string ReadFile(const std::string& name);
  bool Exists(const std::string& name);
  // The type and mode bits of what is at `path`, a link not followed; 0 when
  // nothing is there.
  static unsigned ModeOf(const std::string& path);
  // The names in the test's directory, or in `subdirectory` of it.
  std::set<std::string> NamesIn(const std::string& subdirectory = "");
  // One line of a CR LF text, numbered from 1; empty past its end.
  static std::string LineOf(const std::string& text, int number);

 private:
  std::string dir_;
  std::string previous_;
};

}  // namespace aph::test
