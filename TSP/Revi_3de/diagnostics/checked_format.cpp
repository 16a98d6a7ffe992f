/*
 * Turns a format and a list of kind-tagged arguments into text of bounded length. CheckedFormat
 * runs CheckFormatCount first; on a mismatch that passes the member's error text to
 * wsprintf_PS_error_handler and nothing is formatted. Otherwise one walk over the format copies
 * plain characters and hands each complete conversion, with the next argument, to
 * AppendConversion. There the argument's kind decides which union field is read, so a conversion
 * letter that does not fit its argument still gives text.
 */
#include "TSP/Revi_3de/diagnostics/checked_format.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "platform/event_log.h"
#include "platform/text.h"

namespace revi3de {
namespace {

const char* KindName(char kind) {
  switch (kind) {
    case 'D':
      return "DWORD";
    case 'I':
      return "int";
    case 'S':
      return "LPCTSTR";
    default:
      return "LPCWSTR";
  }
}

std::string TextOf(const FormatArg& a) {
  if (a.kind == 'S') return a.s != nullptr ? a.s : "(null)";
  if (a.kind == 'W') {
    if (a.w == nullptr) return "(null)";
    return platform::WideToAnsi(std::u16string_view(a.w));
  }
  return a.kind == 'I' ? std::to_string(a.i) : std::to_string(a.dw);
}

// Valid only for kinds 'D' and 'I'; for a string the union holds a pointer, so callers test the
// kind first.
std::uint32_t BitsOf(const FormatArg& a) {
  return a.kind == 'I' ? static_cast<std::uint32_t>(a.i) : a.dw;
}

// One conversion: its flags, width and precision as written, and its type letter.
void AppendConversion(std::string& out, const std::string& spec, char size, char type,
                      const FormatArg& a) {
  char piece[kFormatMaxChars + 1];
  const bool numberArg = a.kind == 'D' || a.kind == 'I';
  switch (type) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X': {
      if (!numberArg) break;
      const std::uint32_t bits = BitsOf(a);
      // The value goes through 32 bits before it is widened, so the letter decides the sign: DWORD
      // 0xFFFFFFFF prints -1 with %d, and int -1 prints 4294967295 with %u.
      if (type == 'd' || type == 'i') {
        std::snprintf(piece, sizeof piece, (spec + "lld").c_str(),
                      static_cast<long long>(static_cast<std::int32_t>(bits)));
      } else {
        std::snprintf(piece, sizeof piece, (spec + "ll" + type).c_str(),
                      static_cast<unsigned long long>(bits));
      }
      out += piece;
      return;
    }
    case 'c':
    case 'C':
      if (!numberArg) break;
      // Only the low byte is used: 0x141 prints "A".
      std::snprintf(piece, sizeof piece, (spec + "c").c_str(), static_cast<int>(BitsOf(a) & 0xFF));
      out += piece;
      return;
    default:
      break;
  }
  // Strings, and an argument of the other kind, as text; a wide string shows for %ls, %S and %s.
  (void)size;
  const std::string text = TextOf(a);
  std::snprintf(piece, sizeof piece, (spec + "s").c_str(), text.c_str());
  out += piece;
}

}  // namespace

int CountCharInText(LPCSTR text, char c) {
  if (text == nullptr) return 0;
  int n = 0;
  // Searching for '\0' would find the terminator and then go on past the end of the text, so that
  // case counts 0.
  for (const char* p = std::strchr(text, c); p != nullptr && c != '\0'; p = std::strchr(p + 1, c)) {
    ++n;
  }
  return n;
}

std::string_view MemberErrorText(std::string_view signature) {
  // Built on the first call and never freed, so the returned views stay valid. "DS" gives the list
  // "LPTSTR, LPCTSTR, DWORD, LPCTSTR".
  static const auto* texts = [] {
    auto* t = new std::array<std::string, kMembers.size()>;
    for (std::size_t i = 0; i < kMembers.size(); ++i) {
      std::string s = "\n\nRevi_3de: ERROR, wsprintf_PS(LPTSTR, LPCTSTR";
      for (char k : kMembers[i]) s += std::string(", ") + KindName(k);
      (*t)[i] = s + ")\n";
    }
    return t;
  }();
  for (std::size_t i = 0; i < kMembers.size(); ++i) {
    if (kMembers[i] == signature) return (*texts)[i];
  }
  return {};
}

void wsprintf_PS_error_handler(LPSTR output, LPCSTR format, DWORD eventId, LPCSTR message) {
  if (output != nullptr) output[0] = '\0';
  SetLastError(ERROR_INVALID_DATA);
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_WSPRINTF, eventId, format, 0,
                 nullptr);
  DebugTrace(message);
  const std::string line =
      std::string("FormatString: \"") + (format != nullptr ? format : "") + "\"\n";
  DebugTrace(line.c_str());
  SetLastError(ERROR_INVALID_DATA);  // the event's account lookup sets its own
}

bool CheckFormatCount(LPSTR output, LPCSTR format, std::string_view signature,
                      std::size_t count) {
  // Each % counts, so "%%" counts as two although it uses no argument. A null format fails here,
  // which lets CheckedFormat read the format unchecked.
  if (format != nullptr && static_cast<std::size_t>(CountCharInText(format, '%')) == count) {
    return true;
  }
  wsprintf_PS_error_handler(output, format, MSG_WSPRINTF_COUNT,
                            std::string(MemberErrorText(signature)).c_str());
  return false;
}

int CheckedFormat(LPSTR output, LPCSTR format, std::string_view signature, const FormatArg* args,
                  std::size_t count) {
  if (!CheckFormatCount(output, format, signature, count)) return 0;
  std::string out;
  std::size_t next = 0;
  for (const char* p = format; *p != '\0' && out.size() < kFormatMaxChars; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    const char* q = p + 1;
    if (*q == '%') {
      out += '%';
      p = q;
      continue;
    }
    std::string spec = "%";
    while (*q == '-' || *q == '#' || *q == '0' || *q == '+' || *q == ' ') spec += *q++;
    while (*q >= '0' && *q <= '9') spec += *q++;
    if (*q == '.') {
      spec += *q++;
      while (*q >= '0' && *q <= '9') spec += *q++;
    }
    char size = '\0';
    if (*q == 'l' || *q == 'h') size = *q++;
    if (*q == '\0' || next >= count) {
      out.append(p, q);  // an unfinished conversion stays as written
      // Steps back so that the loop's increment lands on q; at the end of the format that is the
      // terminator, which ends the loop.
      p = q - 1;
      continue;
    }
    AppendConversion(out, spec, size, *q, args[next++]);
    p = q;
  }
  // The last piece can overshoot: 1022 characters plus a piece of 1023 make 2045, cut to 1023.
  if (out.size() > kFormatMaxChars) out.resize(kFormatMaxChars);
  std::memcpy(output, out.data(), out.size());
  output[out.size()] = '\0';
  return static_cast<int>(out.size());
}

}  // namespace revi3de
