#include "platform/language.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace {

TEST(LanguageTest, LocaleNamesGiveTheirLanguageIdentifiers) {
  const struct {
    const char* locale;
    LANGID id;
  } cases[] = {
      {"de_DE.UTF-8", 1031}, {"de_CH.UTF-8", 2055},
      {"de_AT", 3079},       {"de_LU.UTF-8", 4103},
      {"de_LI.UTF-8", 5127}, {"de_BE.UTF-8", 1031},
      {"de", 1031},          {"en_US.UTF-8", 1033},
      {"en_GB.UTF-8", 2057}, {"fr_FR.UTF-8", 1036},
      {"fr_CH", 4108},       {"C", 1033},
      {"POSIX", 1033},       {"", 1033},
      {"sv_SE.UTF-8", 1033}, {"de_AT@euro", 3079},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::LangIdOfLocale(c.locale), c.id) << c.locale;
}

TEST(LanguageTest, TheFirstSetLocaleVariableDecides) {
  const char* saved[3];
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::string keep[3];
  for (int i = 0; i < 3; ++i) {
    saved[i] = getenv(names[i]);
    if (saved[i] != nullptr) keep[i] = saved[i];
  }
  setenv("LC_ALL", "", 1);
  setenv("LC_MESSAGES", "de_AT.UTF-8", 1);
  setenv("LANG", "fr_FR.UTF-8", 1);
  EXPECT_EQ(GetSystemDefaultLangID(), 3079);
  unsetenv("LC_MESSAGES");
  EXPECT_EQ(GetSystemDefaultLangID(), 1036);
  for (int i = 0; i < 3; ++i) {
    if (saved[i] != nullptr) {
      setenv(names[i], keep[i].c_str(), 1);
    } else {
      unsetenv(names[i]);
    }
  }
}

}  // namespace
