#include "config/debug_trace.h"

#include <utility>

#include "platform/debug_output.h"

namespace config {
namespace {

std::function<void(const std::string&)>& Sink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

}  // namespace

void DebugTrace(const std::string& text) {
  if (Sink()) {
    Sink()(text);
  } else {
    OutputDebugStringA(text.c_str());
  }
}

void SetDebugTraceSink(std::function<void(const std::string&)> sink) { Sink() = std::move(sink); }

}  // namespace config
