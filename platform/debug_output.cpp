#include "platform/debug_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

struct Captures {
  std::mutex mutex;
  std::vector<const DebugOutputCapture*> active;
  std::vector<std::string> texts;
};

Captures& TheCaptures() {
  static auto* captures = new Captures;
  return *captures;
}

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

DebugOutputCapture::DebugOutputCapture() {
  Captures& c = TheCaptures();
  std::lock_guard lock(c.mutex);
  if (c.active.empty()) c.texts.clear();
  c.active.push_back(this);
}

DebugOutputCapture::~DebugOutputCapture() {
  Captures& c = TheCaptures();
  std::lock_guard lock(c.mutex);
  c.active.erase(std::find(c.active.begin(), c.active.end(), this));
}

std::vector<std::string> DebugOutputCapture::Texts() const {
  Captures& c = TheCaptures();
  std::lock_guard lock(c.mutex);
  return c.texts;
}

std::string DebugOutputCapture::Joined() const {
  std::string all;
  for (const std::string& text : Texts()) all += text;
  return all;
}

}  // namespace platform

void OutputDebugStringA(LPCSTR text) {
  const std::string_view out = text == nullptr ? std::string_view() : text;
  {
    platform::Captures& c = platform::TheCaptures();
    std::lock_guard lock(c.mutex);
    if (!c.active.empty()) {
      c.texts.emplace_back(out);
      return;
    }
  }
  const char* file = std::getenv("ZUDAZAD_DEBUG_OUTPUT");
  if (file != nullptr && *file != '\0') {
    int fd = open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
      platform::WriteAll(fd, out.data(), out.size());
      close(fd);
      return;
    }
  }
  platform::WriteAll(STDERR_FILENO, out.data(), out.size());
}
