#include "Dexmig/command_line.h"

namespace dexmig {

Options ParseCommandLine(const std::string& text) {
  Options o;
  if (text == "-?" || text == "-Help") {
    o.usage = true;
    return o;
  }
  if (text.empty() || text[0] != '-') return o;
  std::size_t start = 1;
  for (;;) {
    const std::size_t end = text.find('-', start);
    const std::string piece = text.substr(start, end == std::string::npos ? end : end - start);
    if (!piece.empty()) {
      switch (piece[0]) {
        case 'A':
          o.autostart = true;
          break;
        case 'T':
          o.trace = true;
          break;
        case 'V':
          if (piece.size() > 1) o.version = piece.substr(1);
          break;
        default:
          break;
      }
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return o;
}

std::string ArgumentText(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

}  // namespace dexmig
