#pragma once
// Text conversions. The "ANSI code page" of the system is Windows-1252; wide text is UTF-16.
// Characters that Windows-1252 cannot hold become '?', as WideCharToMultiByte without best fit
// does; malformed UTF-8 or UTF-16 becomes U+FFFD.
#include <string>
#include <string_view>

namespace platform {

std::u16string AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::u16string_view wide);

std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);

std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);

// Case folding for the names Windows compares without regard to case (registry keys and values,
// window classes, module names, event sources): every letter of Windows-1252 to lower case, so
// that two names which Windows takes for one fold to the same text.
std::u16string FoldCase(std::u16string_view wide);

}  // namespace platform
