#include "platform/language.h"

#include <cstdlib>

namespace platform {
namespace {

constexpr LANGID MakeLangId(WORD primary, WORD sub) {
  return static_cast<LANGID>(sub << 10 | primary);
}

struct Language {
  const char* code;
  WORD primary;
};
constexpr Language kLanguages[] = {{"de", 0x07}, {"en", 0x09}, {"es", 0x0A}, {"fr", 0x0C},
                                   {"it", 0x10}, {"nl", 0x13}, {"pl", 0x15}, {"pt", 0x16}};

struct Territory {
  const char* code;
  WORD primary;
  WORD sub;
};
constexpr Territory kTerritories[] = {
    {"DE", 0x07, 1}, {"CH", 0x07, 2}, {"AT", 0x07, 3}, {"LU", 0x07, 4}, {"LI", 0x07, 5},
    {"US", 0x09, 1}, {"GB", 0x09, 2}, {"AU", 0x09, 3}, {"CA", 0x09, 4}, {"IE", 0x09, 6},
    {"FR", 0x0C, 1}, {"BE", 0x0C, 2}, {"CA", 0x0C, 3}, {"CH", 0x0C, 4}, {"LU", 0x0C, 5},
    {"IT", 0x10, 1}, {"CH", 0x10, 2}, {"NL", 0x13, 1}, {"BE", 0x13, 2}, {"ES", 0x0A, 3},
    {"PL", 0x15, 1}, {"BR", 0x16, 1}, {"PT", 0x16, 2}};

}  // namespace

LANGID LangIdOfLocale(const std::string& locale) {
  const std::string name = locale.substr(0, locale.find_first_of(".@"));
  const std::string language = name.substr(0, name.find('_'));
  const std::string territory =
      name.find('_') == std::string::npos ? std::string() : name.substr(name.find('_') + 1);
  for (const Language& l : kLanguages) {
    if (language != l.code) continue;
    for (const Territory& t : kTerritories) {
      if (t.primary == l.primary && territory == t.code) return MakeLangId(t.primary, t.sub);
    }
    return MakeLangId(l.primary, 1);
  }
  return MakeLangId(0x09, 1);
}

}  // namespace platform

LANGID GetSystemDefaultLangID() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return platform::LangIdOfLocale(value);
  }
  return platform::LangIdOfLocale("");
}
