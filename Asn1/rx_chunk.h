#pragma once
// Bytes read from a line, shared by reference count between the link's worker, which reads into
// them, and whoever keeps messages cut from them until they are used (the core, until it has
// fired them). Messages travel as spans into a chunk, so a burst of small messages is neither
// copied nor allocated one by one on its way to the client.
#include <atomic>
#include <cstddef>
#include <new>

#include "Asn1/asn1_base.h"

// Where one frame or message lies.
struct CCstaSpan {
  const BYTE* pData;
  DWORD dwLength;
};

class CCstaRxChunk {
 public:
  // A chunk of n bytes holding one reference, the caller's.
  static CCstaRxChunk* Create(size_t n) {
    return new (::operator new(sizeof(CCstaRxChunk) + n)) CCstaRxChunk(n);
  }

  CCstaRxChunk(const CCstaRxChunk&) = delete;
  CCstaRxChunk& operator=(const CCstaRxChunk&) = delete;

  void AddRef(LONG n = 1) { m_nRefs.fetch_add(n, std::memory_order_relaxed); }
  // Gives up n references at once; the last one frees the chunk.
  void Release(LONG n = 1) {
    if (m_nRefs.fetch_sub(n, std::memory_order_acq_rel) == n) {
      this->~CCstaRxChunk();
      ::operator delete(this);
    }
  }
  // Whether anyone besides the one holder that asks still holds the chunk. When not, every use
  // of its bytes by the others has ended and the holder may write over them.
  bool IsShared() const { return m_nRefs.load(std::memory_order_acquire) > 1; }

  BYTE* Data() { return reinterpret_cast<BYTE*>(this + 1); }
  size_t Size() const { return m_nSize; }

 private:
  explicit CCstaRxChunk(size_t n) : m_nSize(n) {}
  ~CCstaRxChunk() = default;

  std::atomic<LONG> m_nRefs{1};
  size_t m_nSize;
};
