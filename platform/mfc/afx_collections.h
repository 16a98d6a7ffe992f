#pragma once
// The class library's containers that the system uses: CArray (an indexed array whose accessors
// raise CInvalidArgException for an index outside it) and CMap (a hash map with chained buckets
// whose iteration order is the class library's: buckets from 0 upward, each chain from its
// head, a new key at the head of its bucket's chain). Code relies on that order.
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/mfc/afx_exceptions.h"
#include "platform/win_types.h"

struct __POSITION {};
using POSITION = __POSITION*;

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
 public:
  int GetSize() const { return static_cast<int>(m_data.size()); }
  int GetCount() const { return GetSize(); }
  int GetUpperBound() const { return GetSize() - 1; }
  bool IsEmpty() const { return m_data.empty(); }

  const TYPE& GetAt(int nIndex) const { return m_data[Checked(nIndex)]; }
  TYPE& ElementAt(int nIndex) { return m_data[Checked(nIndex)]; }
  void SetAt(int nIndex, ARG_TYPE newElement) { m_data[Checked(nIndex)] = newElement; }
  const TYPE& operator[](int nIndex) const { return GetAt(nIndex); }
  TYPE& operator[](int nIndex) { return ElementAt(nIndex); }

  int Add(ARG_TYPE newElement) {
    m_data.push_back(newElement);
    return GetUpperBound();
  }
  void RemoveAt(int nIndex, int nCount = 1) {
    if (nIndex < 0 || nCount < 0 || nIndex + nCount > GetSize()) throw CInvalidArgException();
    m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
  }
  void RemoveAll() { m_data.clear(); }

 private:
  size_t Checked(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetSize()) throw CInvalidArgException();
    return static_cast<size_t>(nIndex);
  }

  std::vector<TYPE> m_data;
};

// The bucket of a key: the key widened to 64 bits (with its sign when it has one), shifted
// right by 4, truncated to 32 bits.
template <class KEY>
inline UINT HashKey(KEY key) {
  static_assert(std::is_integral_v<KEY>);
  return static_cast<UINT>(static_cast<uint64_t>(static_cast<int64_t>(key)) >> 4);
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
 public:
  CMap() = default;
  CMap(const CMap&) = delete;
  CMap& operator=(const CMap&) = delete;
  ~CMap() { RemoveAll(); }

  int GetCount() const { return m_nCount; }
  int GetSize() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }
  UINT GetHashTableSize() const { return m_nHashTableSize; }

  // Sets the bucket count that the table is built with; the map must be empty.
  void InitHashTable(UINT nHashSize) {
    RemoveAll();
    m_nHashTableSize = nHashSize == 0 ? 1 : nHashSize;
  }

  bool Lookup(ARG_KEY key, VALUE& rValue) const {
    const Assoc* a = Find(key);
    if (a == nullptr) return false;
    rValue = a->value;
    return true;
  }
  VALUE& operator[](ARG_KEY key) {
    if (Assoc* a = Find(key)) return a->value;
    if (m_buckets.empty()) m_buckets.assign(m_nHashTableSize, nullptr);
    const UINT bucket = HashKey<KEY>(key) % m_nHashTableSize;
    auto* a = new Assoc{m_buckets[bucket], bucket, key, VALUE()};
    m_buckets[bucket] = a;
    ++m_nCount;
    return a->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

  bool RemoveKey(ARG_KEY key) {
    if (m_buckets.empty()) return false;
    Assoc** link = &m_buckets[HashKey<KEY>(key) % m_nHashTableSize];
    for (; *link != nullptr; link = &(*link)->next) {
      if ((*link)->key == key) {
        Assoc* gone = *link;
        *link = gone->next;
        delete gone;
        --m_nCount;
        return true;
      }
    }
    return false;
  }
  void RemoveAll() {
    for (Assoc*& head : m_buckets) {
      while (head != nullptr) {
        Assoc* next = head->next;
        delete head;
        head = next;
      }
    }
    m_buckets.clear();
    m_nCount = 0;
  }

  POSITION GetStartPosition() const { return ToPosition(FirstFrom(0)); }
  void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
    const Assoc* a = reinterpret_cast<const Assoc*>(rNextPosition);
    if (a == nullptr) throw CInvalidArgException();
    rKey = a->key;
    rValue = a->value;
    rNextPosition = ToPosition(a->next != nullptr ? a->next : FirstFrom(a->bucket + 1));
  }

 private:
  struct Assoc {
    Assoc* next;
    UINT bucket;
    KEY key;
    VALUE value;
  };

  Assoc* Find(ARG_KEY key) const {
    if (m_buckets.empty()) return nullptr;
    for (Assoc* a = m_buckets[HashKey<KEY>(key) % m_nHashTableSize]; a != nullptr; a = a->next) {
      if (a->key == key) return a;
    }
    return nullptr;
  }
  const Assoc* FirstFrom(size_t bucket) const {
    for (; bucket < m_buckets.size(); ++bucket) {
      if (m_buckets[bucket] != nullptr) return m_buckets[bucket];
    }
    return nullptr;
  }
  static POSITION ToPosition(const Assoc* a) {
    return reinterpret_cast<POSITION>(const_cast<Assoc*>(a));
  }

  std::vector<Assoc*> m_buckets;  // allocated at the first insertion
  UINT m_nHashTableSize = 17;
  int m_nCount = 0;
};
