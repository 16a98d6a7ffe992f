#include "csta/runtime/asn_alloc.h"

namespace CSTA3V6 {
namespace asn_pool {

constinit thread_local ThreadLists lists{};

namespace {

enum : std::uint32_t { kNew = 0, kLive = 1, kGone = 2 };

// Empties the lists when its thread ends. Made on the thread's first free, a slow path, so
// that the inline paths never touch it.
struct ListsRelease {
  bool armed = false;
  ~ListsRelease() {
    for (std::size_t c = 0; c < kClasses; ++c) {
      FreeBlock* b = lists.head[c];
      while (b) {
        FreeBlock* next = b->next;
        ::operator delete(b);
        b = next;
      }
      lists.head[c] = nullptr;
      lists.room[c] = 0;
    }
    // Blocks freed after this, by later thread-local destructors, go back at once.
    lists.state = kGone;
  }
};

thread_local ListsRelease release;

}  // namespace

void* AllocateSlow(std::size_t n) {
  const std::size_t c = ClassOf(n);
  // Every block of a list has the size of its class, whatever size was asked for.
  return ::operator new(c < kClasses ? (c + 1) * kGrain : n);
}

void FreeSlow(void* p, std::size_t n) noexcept {
  const std::size_t c = ClassOf(n);
  if (c < kClasses && lists.state == kNew) {
    release.armed = true;
    lists.state = kLive;
    for (std::uint32_t& r : lists.room) r = kAsnPoolKeep;
    auto* b = static_cast<FreeBlock*>(p);
    b->next = lists.head[c];
    lists.head[c] = b;
    --lists.room[c];
    return;
  }
  ::operator delete(p);
}

}  // namespace asn_pool

std::size_t AsnPoolKeptBlocks() noexcept {
  using namespace asn_pool;
  std::size_t kept = 0;
  for (std::size_t c = 0; c < kClasses; ++c) {
    for (FreeBlock* b = lists.head[c]; b; b = b->next) ++kept;
  }
  return kept;
}

}  // namespace CSTA3V6
