/*
 * Turns the bytes of a text file into line pieces and those into checked station rows, and writes
 * text back to a file that only its owner can use. ReadTextPieces loads the bytes and leaves the
 * splitting to TextPieces; a caller hands the pieces on to ParseLineFile, which reads the flags of
 * a row with Atol32. Both number readers share ReadSign and ReadDigits and differ in their limits
 * and in how they treat a minus. Nothing is kept between calls.
 */
#include "TSP/Revi_3de_UI/text_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "TSP/Revi_3de_UI/gen_funcs.h"

namespace revi3de_ui {
namespace {

// The 300-byte buffer of fgets less the byte for its closing NUL.
constexpr size_t kPieceChars = 299;

// Plain comparisons instead of isspace: they don't depend on the locale, and a byte above 0x7F,
// negative where char is signed, is simply no space.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips white space and a sign; true for a minus. pos ends on the first digit, if any.
bool ReadSign(const std::string& text, size_t& pos) {
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  return negative;
}

// The digits from pos, saturated at limit; overflow tells whether they went beyond it.
uint64_t ReadDigits(const std::string& text, size_t pos, uint64_t limit, bool& overflow) {
  uint64_t value = 0;
  overflow = false;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    value = value * 10 + static_cast<uint64_t>(text[pos] - '0');
    // Going back to limit + 1 after each digit keeps the next value * 10 far inside 64 bits,
    // however many digits follow. The value returned is then beyond the limit, so callers must
    // test overflow first.
    if (value > limit) {
      overflow = true;
      value = limit + 1;
    }
  }
  return value;
}

}  // namespace

DWORD Strtoul32(const std::string& text) {
  size_t pos = 0;
  const bool negative = ReadSign(text, pos);
  bool overflow = false;
  const uint64_t value = ReadDigits(text, pos, 0xFFFFFFFFu, overflow);
  // Tested before the sign, so "-4294967296" gives 4294967295 just as "4294967296" does.
  if (overflow) return 0xFFFFFFFFu;
  const DWORD low = static_cast<DWORD>(value);
  // Unsigned subtraction wraps: "-1" gives 4294967295.
  return negative ? static_cast<DWORD>(0u - low) : low;
}

LONG Atol32(const std::string& text) {
  size_t pos = 0;
  const bool negative = ReadSign(text, pos);
  bool overflow = false;
  // The negative range reaches one further: "-2147483648" is read exactly, "2147483648" becomes
  // 2147483647.
  const uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  const uint64_t value = ReadDigits(text, pos, limit, overflow);
  // Held in 64 bits so that 2147483648 can be negated without overflow.
  const int64_t result = overflow ? static_cast<int64_t>(limit) : static_cast<int64_t>(value);
  return static_cast<LONG>(negative ? -result : result);
}

std::vector<std::string> TextPieces(const std::string& bytes) {
  // Text mode: a CR directly before an LF is dropped.
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Only the CR next to the LF goes: "\r\r\n" becomes "\r\n", and a CR elsewhere stays in the
    // text.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  std::vector<std::string> pieces;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    // A line of 300 characters and its LF gives a piece of 299 and one of 2; a line of exactly 299
    // leaves a piece holding just the LF.
    while (end < text.size() && end - pos < kPieceChars) {
      // end moves past the character before the test, so the LF belongs to the piece it ends.
      if (text[end++] == '\n') break;
    }
    pieces.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return pieces;
}

bool ReadTextPieces(const char* path, std::vector<std::string>& pieces) {
  // Opened in binary so that the line breaks are converted in one place, TextPieces, on every
  // platform.
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  pieces = TextPieces(bytes);
  return true;
}

bool WriteOwnerOnlyFile(const char* path, const std::string& text) {
  // The mode given here counts only for a file that is created; the fchmod gives an existing one
  // the same mode, and does so before any text is written.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  size_t done = 0;
  // write may take fewer bytes than offered, so the loop goes on from what is done.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a write error leaves the file as far as it got
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return true;
}

// With ';' as separator, "101;Desk;5" gives the number "101", the name "Desk" and the flags 5.
// Blanks and separators between fields are skipped as one run, so "101;;5" has the name "5" and
// the flags 0. The first failing row ends the reading, and the stations taken before it stay in
// the result.
LineFileResult ParseLineFile(const std::vector<std::string>& pieces, char separator,
                             int maxStations) {
  LineFileResult result;
  bool anyFieldEnded = false;
  auto isEnd = [separator](char c) { return c == separator || c == '\r' || c == '\n'; };
  for (const std::string& s : pieces) {
    const int lineNumber = result.taken + 1;
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    const size_t start1 = i;
    while (i < s.size() && !isEnd(s[i])) ++i;
    const std::string number = s.substr(start1, i - start1);
    const bool ended = i < s.size();
    if (!ended && !anyFieldEnded) {
      result.failedLine = lineNumber;
      return result;
    }
    anyFieldEnded = anyFieldEnded || ended;
    const bool unused = number == "---";
    if (!unused && !CGenFuncs::IsCallNumber(number.c_str())) {
      result.failedLine = lineNumber;
      return result;
    }
    // An empty number that passed the check above is skipped without raising taken, so such a line
    // doesn't count in the number of a later failure.
    if (number.empty()) continue;
    if (number.size() > 12) {
      result.failedLine = lineNumber;
      return result;
    }
    auto skipSeparators = [&] {
      while (i < s.size() && (s[i] == ' ' || s[i] == separator)) ++i;
    };
    skipSeparators();
    const size_t start2 = i;
    while (i < s.size() && !isEnd(s[i])) ++i;
    const std::string name = s.substr(start2, i - start2);
    skipSeparators();
    const size_t start3 = i;
    while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x7E) ++i;
    // The field ends at the first character outside printable ASCII, which cuts off the line
    // break. Missing flags read as 0, and "-1" becomes 0xFFFFFFFF in the DWORD.
    const LONG flags = Atol32(s.substr(start3, i - start3));
    if (!unused) {
      // Tested only for real stations: "---" rows count as taken but use up no room.
      if (static_cast<int>(result.stations.size()) >= maxStations) {
        result.failedLine = lineNumber;
        return result;
      }
      result.stations.push_back({number, name, static_cast<DWORD>(flags)});
    }
    ++result.taken;
  }
  return result;
}

}  // namespace revi3de_ui
