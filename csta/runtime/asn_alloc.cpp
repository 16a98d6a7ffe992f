#include "csta/runtime/asn_alloc.h"

#include <cstdint>

namespace CSTA3V6 {
namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = kAsnPoolLargest / kGrain;

struct FreeBlock {
  FreeBlock* next;
};

// The calling thread's lists. Constant-initialised and trivially destructible, so that the
// fast paths reach it without an initialisation check; room[c] is the number of freed blocks
// list c still takes, 0 until the thread's first free sets the lists up and again after the
// thread's end has emptied them.
struct ThreadLists {
  FreeBlock* head[kClasses];
  std::uint32_t room[kClasses];
  std::uint32_t state;  // kNew, kLive or kGone
};

enum : std::uint32_t { kNew = 0, kLive = 1, kGone = 2 };

constinit thread_local ThreadLists lists{};

// Empties the lists when its thread ends. Made on the thread's first free, the slow path, so
// that the fast paths never touch it.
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

// The list of blocks of n octets; n of 0 wraps round to a class past the lists, as a block too
// large would.
constexpr std::size_t ClassOf(std::size_t n) { return (n - 1) / kGrain; }

[[gnu::noinline]] void FreeSlow(void* p, std::size_t c) noexcept {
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

}  // namespace

void* AsnPoolAllocate(std::size_t n) {
  const std::size_t c = ClassOf(n);
  if (c < kClasses) {
    if (FreeBlock* b = lists.head[c]) {
      lists.head[c] = b->next;
      ++lists.room[c];
      return b;
    }
    // Every block of a list has the size of its class, whatever size was asked for.
    return ::operator new((c + 1) * kGrain);
  }
  return ::operator new(n);
}

void AsnPoolFree(void* p, std::size_t n) noexcept {
  if (!p) return;
  const std::size_t c = ClassOf(n);
  if (c < kClasses && lists.room[c] != 0) {
    auto* b = static_cast<FreeBlock*>(p);
    b->next = lists.head[c];
    lists.head[c] = b;
    --lists.room[c];
    return;
  }
  FreeSlow(p, c);
}

std::size_t AsnPoolKeptBlocks() noexcept {
  std::size_t kept = 0;
  for (std::size_t c = 0; c < kClasses; ++c) {
    for (FreeBlock* b = lists.head[c]; b; b = b->next) ++kept;
  }
  return kept;
}

}  // namespace CSTA3V6
