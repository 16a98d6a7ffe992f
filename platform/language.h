#pragma once
// The system's default language as a Windows language identifier, taken from the locale of the
// process (LC_ALL, LC_MESSAGES, LANG, the first that is set): "de_AT.UTF-8" is 3079 (German of
// Austria). An unset locale, "C" and "POSIX" are English (United States), 1033.
#include <string>

#include "platform/win_types.h"

using LANGID = WORD;

LANGID GetSystemDefaultLangID();

namespace platform {

// The language identifier of a locale name ("language[_TERRITORY][.codeset][@modifier]"): a
// known territory gives its sublanguage, another territory the language's default one; a
// language not in the table is English (United States).
LANGID LangIdOfLocale(const std::string& locale);

}  // namespace platform
