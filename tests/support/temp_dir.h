#pragma once

#include <gtest/gtest.h>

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

 private:
  std::string dir_;
  std::string previous_;
};

}  // namespace aph::test
