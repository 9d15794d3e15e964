/*
 * Checks how environment variables are read and how the locale ones choose a character set. Both
 * tests change the variables of the test process itself, so each puts them into a known state for
 * every case and tidies up at the end.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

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

// LC_ALL wins over LC_CTYPE, which wins over LANG; the codeset names the set.
TEST(Environment, LocaleNamesTheTerminalsCharacterSet) {
  // The codeset is matched loosely: utf8@euro, a bare UTF-8 and ibm-437 are all recognised. A
  // locale without a codeset, or with another one such as ISO-8859-1, gives Ascii.
  const struct {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    Charset charset;
  } cases[] = {
      {"", "", "en_US.UTF-8", Charset::Utf8},
      {"", "", "de_DE.utf8@euro", Charset::Utf8},
      {"", "UTF-8", "C", Charset::Utf8},
      {"C.UTF-8", "", "C", Charset::Utf8},
      {"C", "", "en_US.UTF-8", Charset::Ascii},
      {"", "en_US.CP437", "en_US.UTF-8", Charset::Cp437},
      {"", "", "en_US.IBM437", Charset::Cp437},
      {"", "", "ru_RU.ibm-437", Charset::Cp437},
      {"", "", "POSIX", Charset::Ascii},
      {"", "", "en_US.ISO-8859-1", Charset::Ascii},
      {"", "", "", Charset::Ascii},
  };
  const char* const names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::optional<std::string>> saved;
  // EnvironmentSetting keeps unset apart from empty, so the loop at the end can unset a variable
  // that was not there before.
  for (const char* name : names) saved.push_back(EnvironmentSetting(name));
  for (const auto& c : cases) {
    for (const auto& [name, value] :
         {std::pair{"LC_ALL", c.lcAll}, {"LC_CTYPE", c.lcCtype}, {"LANG", c.lang}}) {
      // An empty value must be passed over like an unset one, or the rows that rely on LANG would
      // stop at LC_ALL.
      setenv(name, value, 1);
    }
    EXPECT_EQ(LocaleCharset(), c.charset) << c.lcAll << " " << c.lcCtype << " " << c.lang;
  }
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (saved[i]) {
      setenv(names[i], saved[i]->c_str(), 1);
    } else {
      unsetenv(names[i]);
    }
  }
}

}  // namespace
}  // namespace aph
