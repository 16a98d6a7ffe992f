#pragma once
// The text-file reading of the configuration UI's files, as the Windows C library reads a file
// in text mode: CR LF is one line break, a line is read in pieces of at most 299 characters.
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace revi3de_ui {

// The leading number of a text as a 32-bit strtoul with base 10 reads it: leading white space,
// an optional sign, the digits up to the first other character; no digits give 0, a value
// beyond 32 bits gives 4294967295, a negative one its two's complement.
DWORD Strtoul32(const std::string& text);
// The same as a 32-bit atol: beyond the range it gives the nearest limit.
LONG Atol32(const std::string& text);

// The file's pieces as fgets with a 300-byte buffer returns them from a file opened in text
// mode, each with its line break where it has one; false when the file cannot be opened.
bool ReadTextPieces(const char* path, std::vector<std::string>& pieces);
// The same from bytes in memory.
std::vector<std::string> TextPieces(const std::string& bytes);

// Creates or replaces the file with text, readable and writable by its owner only (an
// existing file loses every other permission as well); false when it cannot be created.
bool WriteOwnerOnlyFile(const char* path, const std::string& text);

struct LineFileStation {
  std::string callNumber;
  std::string name;
  DWORD flags = 0;
};
struct LineFileResult {
  std::vector<LineFileStation> stations;  // rows of "---" are left out
  int taken = 0;                          // the lines taken, "---" rows included
  int failedLine = 0;                     // the number of the failing line, 0 when none
};
// Reads every line of a line file and checks it: a call number of the digits, "*" and "#" only
// (or "---") with at most 12 characters, and at most maxStations stations. A failing line is
// numbered by the lines taken before it, plus 1; empty lines are not taken.
LineFileResult ParseLineFile(const std::vector<std::string>& pieces, char separator,
                             int maxStations);

}  // namespace revi3de_ui
