#include "config/debug_trace.h"

#include <cstdio>
#include <utility>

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
    std::fputs(text.c_str(), stderr);
  }
}

void SetDebugTraceSink(std::function<void(const std::string&)> sink) { Sink() = std::move(sink); }

}  // namespace config
