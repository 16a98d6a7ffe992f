#include "Asn1/byte_buffer.h"

#include <cstdlib>
#include <cstring>

void CCstaByteBuffer::Free() {
  std::free(m_pStorage);
  m_pStorage = nullptr;
}

BYTE* CCstaByteBuffer::SetLength(int n) {
  if (n < 0 || n > kMaxLength) return nullptr;
  if (n == 0) {
    Free();
    return nullptr;
  }
  if (m_pStorage && n <= m_pStorage->nCapacity) {
    m_pStorage->nLength = static_cast<SHORT>(n);
    return m_pStorage->abData;
  }
  // Capacity grows in steps of 16 and always exceeds the length: 1 gives 16, 16 gives 32.
  const int capacity = (n / 16 + 1) * 16;
  auto* storage = static_cast<CCstaBufferStorage*>(
      std::malloc(offsetof(CCstaBufferStorage, abData) + static_cast<size_t>(capacity)));
  if (!storage) return nullptr;
  if (m_pStorage) {
    std::memcpy(storage->abData, m_pStorage->abData, static_cast<size_t>(m_pStorage->nLength));
    std::free(m_pStorage);
  }
  // 32767 / 16 + 1 = 2048 steps of 16 = 32768, one more than a SHORT holds: store the most
  // that fits, which still exceeds every length.
  storage->nCapacity = static_cast<SHORT>(capacity > kMaxLength ? kMaxLength : capacity);
  storage->nLength = static_cast<SHORT>(n);
  m_pStorage = storage;
  return storage->abData;
}

bool CCstaByteBuffer::Assign(const CCstaByteBuffer& source) {
  const int n = source.Length();
  if (n == 0) {
    Free();
    return true;
  }
  BYTE* data = SetLength(n);
  if (!data) return false;
  std::memcpy(data, source.Data(), static_cast<size_t>(n));
  return true;
}
