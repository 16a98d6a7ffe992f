// Memory of the codec's values: every AsnType object, every SEQUENCE OF node and the octets of
// the strings get their blocks here.
//
// A decoded message is a tree of many small objects, each freed on its own. Each thread keeps
// the blocks it frees in lists by size (16, 32, ... 256 octets) and hands them out again to its
// next allocations, so that a message decoded and freed over and over costs no trip to the
// general allocator. Every block is an ordinary block of the general allocator: a value may be
// copied, moved to another thread and freed there (the block then joins that thread's lists).
// A thread keeps at most AsnPoolKeep blocks per size and gives the rest back at once; at its
// end it gives back all of them. Larger blocks go straight to the general allocator.
//
// Built with AddressSanitizer or ThreadSanitizer, AsnAllocate and AsnFree are plain new and
// delete, so that the sanitizers see every use after free and every race on a value; the pool
// itself stays callable, for its own tests.
#pragma once

#include <cstddef>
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

// A block of at least n octets from the calling thread's lists (or, when they are empty or n is
// larger than kAsnPoolLargest, from the general allocator). Throws std::bad_alloc like new.
void* AsnPoolAllocate(std::size_t n);
// Gives back a block that AsnPoolAllocate(n) returned, on any thread; null is ignored.
void AsnPoolFree(void* p, std::size_t n) noexcept;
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
