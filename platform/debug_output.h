#pragma once
// The debugger output. Each text goes out whole, in one write, to the file named by the
// environment variable ZUDAZAD_DEBUG_OUTPUT (appended), else to standard error. While a
// DebugOutputCapture lives, texts go to it instead.
#include <string>
#include <vector>

#include "platform/win_types.h"

void OutputDebugStringA(LPCSTR text);
inline constexpr auto& OutputDebugString = OutputDebugStringA;

namespace platform {

class DebugOutputCapture {
 public:
  DebugOutputCapture();
  ~DebugOutputCapture();
  DebugOutputCapture(const DebugOutputCapture&) = delete;
  DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

  // Every text written so far, one entry per call.
  std::vector<std::string> Texts() const;
  // All of them joined.
  std::string Joined() const;
};

}  // namespace platform
