#include "testing/fake_vuziro3/fake_vuziro3.h"

#include <atomic>
#include <ostream>

namespace {
std::atomic<int> g_result{0};
std::atomic<int> g_calls{0};
std::atomic<const void*> g_last{nullptr};
}  // namespace

extern "C" {

int Zuvovo(const void* message, std::ostream* out) {
  ++g_calls;
  g_last.store(message);
  const int result = g_result.load();
  if (result != 0 && out != nullptr) *out << kFakeTraceText;
  return result;
}

void FakeZuvovo_SetResult(int result) { g_result.store(result); }
int FakeZuvovo_Calls() { return g_calls.load(); }
const void* FakeZuvovo_LastMessage() { return g_last.load(); }
}
