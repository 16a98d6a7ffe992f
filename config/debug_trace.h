#pragma once
#include <functional>
#include <string>

namespace config {

// Writes one trace line of the configuration classes to the debugger output (standard error),
// or to the sink that a test installed.
void DebugTrace(const std::string& text);

// Replaces the debugger output; an empty function restores standard error.
void SetDebugTraceSink(std::function<void(const std::string&)> sink);

}  // namespace config
