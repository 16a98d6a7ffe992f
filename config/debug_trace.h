#pragma once
#include <functional>
#include <string>

namespace config {

// Writes one trace line of the configuration classes to the debugger output (OutputDebugString,
// so that its setting and its capture apply), or to the sink that a caller installed.
void DebugTrace(const std::string& text);

// Replaces the debugger output; an empty function restores it.
void SetDebugTraceSink(std::function<void(const std::string&)> sink);

}  // namespace config
