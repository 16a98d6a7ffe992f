#pragma once
// The provider's checked formatting. wsprintf_PS formats with wsprintf's conversions only when
// the format holds as many %-signs as there are arguments; otherwise the output is made empty,
// event 1026 is written and the error goes to the debugger output. The argument lists allowed
// are fixed (kMembers below); any other list, or an argument of another kind, does not compile.
#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "platform/win_types.h"

namespace revi3de {

// The kind of one argument: 'D' DWORD, 'S' LPCTSTR, 'W' LPCWSTR, 'I' int.
struct FormatArg {
  char kind;
  union {
    DWORD dw;
    int i;
    LPCSTR s;
    LPCWSTR w;
  };
};

template <class T>
constexpr char KindOf() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, DWORD>) {
    return 'D';
  } else if constexpr (std::is_same_v<U, int>) {
    return 'I';
  } else if constexpr (std::is_same_v<U, char*> || std::is_same_v<U, const char*>) {
    return 'S';
  } else if constexpr (std::is_same_v<U, WCHAR*> || std::is_same_v<U, const WCHAR*>) {
    return 'W';
  } else {
    return '\0';
  }
}

// The argument lists of the family, after the output and the format.
inline constexpr std::array<std::string_view, 27> kMembers = {
    "",         "D",         "S",
    "W",        "DD",        "DS",
    "SS",       "SD",        "DDD",
    "DDS",      "DSS",       "SDD",
    "DDDD",     "DDSD",      "DDSS",
    "DDDS",     "SDDD",      "SSDD",
    "SSSS",     "DDDDD",     "SDDDD",
    "DDDDDD",   "DDDDSS",    "DDDDDDDD",
    "DDDDDDSS", "DDDSDDDSD", "DDDDDDDDDDSDDDDDDIIIIIIDDDDSSSSSSSII",
};

template <class... Args>
inline constexpr std::array<char, sizeof...(Args)> kSignature = {KindOf<Args>()...};

template <class... Args>
constexpr bool IsMember() {
  constexpr std::string_view sig(kSignature<Args...>.data(), sizeof...(Args));
  for (std::string_view m : kMembers) {
    if (m == sig) return true;
  }
  return false;
}

// The number of occurrences of c in text (a null text has none).
int CountCharInText(LPCSTR text, char c);

// The failure path: empty output, last error ERROR_INVALID_DATA, the event with the format,
// the member's error text and the format to the debugger output.
void wsprintf_PS_error_handler(LPSTR output, LPCSTR format, DWORD eventId, LPCSTR message);

// The largest number of characters a call produces, the terminating zero not counted.
inline constexpr std::size_t kFormatMaxChars = 1023;

// Formats like wsprintf into output (at least kFormatMaxChars + 1 characters); returns the
// characters written. `signature` names the member for its error text.
int CheckedFormat(LPSTR output, LPCSTR format, std::string_view signature, const FormatArg* args,
                  std::size_t count);

// The error text of the member with this argument list.
std::string_view MemberErrorText(std::string_view signature);

// The check of CheckedFormat: true when the format holds `count` %-signs, else its failure path
// (the event, the trace, the error text in output) and false.
bool CheckFormatCount(LPSTR output, LPCSTR format, std::string_view signature, std::size_t count);

namespace detail {
template <class T>
FormatArg MakeArg(T value) {
  FormatArg a;
  a.kind = KindOf<T>();
  if constexpr (KindOf<T>() == 'D') a.dw = value;
  if constexpr (KindOf<T>() == 'I') a.i = value;
  if constexpr (KindOf<T>() == 'S') a.s = value;
  if constexpr (KindOf<T>() == 'W') a.w = value;
  return a;
}
}  // namespace detail

template <class... Args>
requires(IsMember<Args...>()) int wsprintf_PS(LPSTR output, LPCSTR format, Args... args) {
  const FormatArg list[sizeof...(Args) + 1] = {detail::MakeArg(args)..., FormatArg{}};
  constexpr std::string_view sig(kSignature<Args...>.data(), sizeof...(Args));
  return CheckedFormat(output, format, sig, list, sizeof...(Args));
}

// Formats like wsprintf_PS and hands the text to DebugTrace. With the trace off the text is not
// made at all; the format is still checked, so a faulty one still writes its event.
template <class... Args>
requires(IsMember<Args...>()) void DebugTraceFormatted(LPCSTR format, Args... args) {
  char text[kFormatMaxChars + 1];
  if (!TraceSwitch()) {
    CheckFormatCount(text, format, std::string_view(kSignature<Args...>.data(), sizeof...(Args)),
                     sizeof...(Args));
    return;
  }
  wsprintf_PS(text, format, args...);
  DebugTrace(text);
}

}  // namespace revi3de
