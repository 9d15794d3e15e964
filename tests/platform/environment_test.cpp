#include "platform/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace aph {
namespace {

// `pithos --check` tells an unset variable from one set to nothing; every
// other reader takes both as unset.
TEST(Environment, UnsetIsNotEmpty) {
  const std::string name = "APHORIUM_ENVIRONMENT_TEST";
  const std::optional<std::string> cases[] = {std::nullopt, "", "C:\\BBS"};
  for (const auto& set : cases) {
    if (set) {
      setenv(name.c_str(), set->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
    EXPECT_EQ(EnvironmentSetting(name), set);
    EXPECT_EQ(EnvironmentValue(name), set.value_or(""));
  }
  unsetenv(name.c_str());
}

}  // namespace
}  // namespace aph
