// Memory of the codec's values: every AsnType object, every SEQUENCE OF node and the octets of
// the strings get their blocks here.
//
// A decoded message is a tree of many small objects, each freed on its own. Each thread keeps
// the blocks it frees in lists by size (16, 32, ... 256 octets) and hands them out again to its
// next allocations, so that a message decoded and freed over and over costs no trip to the
// general allocator. Every block is an ordinary block of the general allocator: a value may be
// copied, moved to another thread and freed there (the block then joins that thread's lists).
// A thread keeps at most kAsnPoolKeep blocks per size and gives the rest back at once; at its
// end it gives back all of them. Larger blocks go straight to the general allocator.
//
// Built with AddressSanitizer or ThreadSanitizer, AsnAllocate and AsnFree are plain new and
// delete, so that the sanitizers see every use after free and every race on a value; the pool
// itself stays callable, for its own tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CSTA_ASN_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CSTA_ASN_POOL 0
#endif
#endif
#ifndef CSTA_ASN_POOL
#define CSTA_ASN_POOL 1
#endif

namespace CSTA3V6 {

// Whether AsnAllocate and AsnFree use the per-thread pool in this build.
inline constexpr bool kAsnPoolInUse = CSTA_ASN_POOL != 0;

// Blocks of up to this many octets are kept per thread; larger ones are not pooled.
inline constexpr std::size_t kAsnPoolLargest = 256;
// Blocks a thread keeps per size; further freed blocks of that size go back at once.
inline constexpr std::size_t kAsnPoolKeep = 256;

namespace asn_pool {

inline constexpr std::size_t kGrain = 16;
inline constexpr std::size_t kClasses = kAsnPoolLargest / kGrain;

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

extern constinit thread_local ThreadLists lists;

// The list of blocks of n octets; n of 0 wraps round to a class past the lists, as a block too
// large would.
constexpr std::size_t ClassOf(std::size_t n) { return (n - 1) / kGrain; }

// What the inline paths leave: empty lists, full lists, large blocks, a thread's first free.
void* AllocateSlow(std::size_t n);
void FreeSlow(void* p, std::size_t n) noexcept;

}  // namespace asn_pool

// A block of at least n octets from the calling thread's lists (or, when they are empty or n is
// larger than kAsnPoolLargest, from the general allocator). Throws std::bad_alloc like new.
// Inline: the codec's values allocate and free through it many times per message.
inline void* AsnPoolAllocate(std::size_t n) {
  using namespace asn_pool;
  const std::size_t c = ClassOf(n);
  if (c < kClasses) {
    ThreadLists& l = lists;
    if (FreeBlock* b = l.head[c]) {
      l.head[c] = b->next;
      ++l.room[c];
      return b;
    }
  }
  return AllocateSlow(n);
}

// Gives back a block that AsnPoolAllocate(n) returned, on any thread; null is ignored.
inline void AsnPoolFree(void* p, std::size_t n) noexcept {
  using namespace asn_pool;
  if (!p) return;
  const std::size_t c = ClassOf(n);
  if (c < kClasses) {
    ThreadLists& l = lists;
    if (l.room[c] != 0) {
      auto* b = static_cast<FreeBlock*>(p);
      b->next = l.head[c];
      l.head[c] = b;
      --l.room[c];
      return;
    }
  }
  FreeSlow(p, n);
}

// Blocks the calling thread keeps at present, all sizes together.
std::size_t AsnPoolKeptBlocks() noexcept;

// What the codec's values allocate with: the pool, or new and delete under the sanitizers.
inline void* AsnAllocate(std::size_t n) {
#if CSTA_ASN_POOL
  return AsnPoolAllocate(n);
#else
  return ::operator new(n);
#endif
}

inline void AsnFree(void* p, std::size_t n) noexcept {
#if CSTA_ASN_POOL
  AsnPoolFree(p, n);
#else
  (void)n;
  ::operator delete(p);
#endif
}

}  // namespace CSTA3V6
