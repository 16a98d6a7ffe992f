#pragma once
#include <string>
#include <vector>

namespace dexmig {

struct Options {
  bool usage = false;      // -? or -Help: show the usage box and end
  bool autostart = false;  // -A
  bool trace = false;      // -T
  std::string version;     // -V<version>, up to the next "-", blanks kept
};

// The argument text after the program name. Pieces between "-" count by their first letter,
// case-sensitive; anything else is ignored.
Options ParseCommandLine(const std::string& text);

// The argument text of a program's arguments: joined by single blanks.
std::string ArgumentText(const std::vector<std::string>& args);

}  // namespace dexmig
