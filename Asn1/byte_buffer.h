#pragma once
// Length-prefixed byte buffer of the link server: a handle to storage that holds a 16-bit
// length, a 16-bit capacity and then capacity bytes of data. At most 32767 bytes.
#include "Asn1/asn1_base.h"

struct CCstaBufferStorage {
  SHORT nLength;
  SHORT nCapacity;
  BYTE abData[1];
};

class CCstaByteBuffer {
 public:
  static constexpr int kMaxLength = 0x7FFF;

  CCstaByteBuffer() = default;
  CCstaByteBuffer(const CCstaByteBuffer& other) { Assign(other); }
  CCstaByteBuffer& operator=(const CCstaByteBuffer& other) {
    if (this != &other) Assign(other);
    return *this;
  }
  ~CCstaByteBuffer() { Free(); }

  // Makes the buffer hold n bytes (0..32767) and returns where its data begin: none when n is
  // 0, or when n is out of range or storage cannot be had (the buffer then stays as it was).
  BYTE* SetLength(int n);
  // Makes this buffer a copy of the source; an empty source frees this buffer's storage.
  bool Assign(const CCstaByteBuffer& source);

  int Length() const { return m_pStorage ? m_pStorage->nLength : 0; }
  int Capacity() const { return m_pStorage ? m_pStorage->nCapacity : 0; }
  BYTE* Data() { return m_pStorage ? m_pStorage->abData : nullptr; }
  const BYTE* Data() const { return m_pStorage ? m_pStorage->abData : nullptr; }
  bool HasStorage() const { return m_pStorage != nullptr; }
  void Free();
  // Makes the buffer hold no bytes but keeps its storage for the next SetLength.
  void Empty() {
    if (m_pStorage) m_pStorage->nLength = 0;
  }

 private:
  CCstaBufferStorage* m_pStorage = nullptr;
};
