// SEQUENCE OF: a doubly linked list that owns its elements.
#pragma once

#include <cstddef>

#include "csta/runtime/asn_alloc.h"
#include "csta/runtime/asn_buf.h"
#include "csta/runtime/asn_prim.h"
#include "csta/runtime/obgstream.h"

namespace CSTA3V6 {

template <class T>
class AsnList : public AsnType {
 public:
  // One node: the element, then the links. The element is what the list hands out.
  struct Elmt {
    T value;
    Elmt* next = nullptr;
    Elmt* prev = nullptr;

    static void* operator new(std::size_t n) { return AsnAllocate(n); }
    static void operator delete(void* p, std::size_t n) noexcept { AsnFree(p, n); }
  };

  AsnList() = default;
  // Delegates to the default constructor, so that a copy that throws half-way frees the
  // elements it made.
  AsnList(const AsnList& other) : AsnList() { AppendCopies(other); }
  ~AsnList() override { RemoveAll(); }

  // Deep copy; the source stays unchanged.
  AsnList& operator=(const AsnList& other) {
    if (this != &other) {
      RemoveAll();
      AppendCopies(other);
    }
    return *this;
  }

  int Count() const { return count; }

  // The element at 0-based position i, or null when i is out of range.
  T* At(int i) const {
    if (i < 0 || i >= count) return nullptr;
    Elmt* e = first;
    while (i-- > 0) e = e->next;
    return &e->value;
  }

  // Links a new default-constructed element behind the last one and returns it.
  T* Append() {
    auto* e = new Elmt;
    e->prev = last;
    if (last) {
      last->next = e;
    } else {
      first = e;
    }
    last = e;
    ++count;
    return &e->value;
  }

  T* Append(const T& element) {
    T* added = Append();
    *added = element;
    return added;
  }

  // Removes the element at position i and returns 0; out of range, returns the element count.
  int RemoveAt(int i) {
    if (i < 0 || i >= count) return count;
    Elmt* e = first;
    while (i-- > 0) e = e->next;
    (e->prev ? e->prev->next : first) = e->next;
    (e->next ? e->next->prev : last) = e->prev;
    delete e;
    --count;
    return 0;
  }

  void RemoveAll() {
    while (first) {
      Elmt* next = first->next;
      delete first;
      first = next;
    }
    last = nullptr;
    count = 0;
  }

  // Every element's complete encoding, the last one first.
  AsnLen BEncContent(AsnBuf& b) const {
    AsnLen len = 0;
    for (const Elmt* e = last; e; e = e->prev) len += e->value.BEnc(b);
    return len;
  }

  AsnLen BEnc(AsnBuf& b) const {
    AsnLen len = BEncContent(b);
    len += b.EncodeLength(len);
    b.PutByteReverse(0x30);
    return len + 1;
  }

  // Each element's tag is taken as it stands and handed to T's content decoder. Elements that
  // end past a definite length fail the decode: the octets they took belong to whatever
  // follows the list.
  void BDecContent(AsnBuf& b, AsnTag /*tag*/, AsnLen len, AsnLen& bytesDecoded, DecodeEnv& env) {
    AsnLen local = 0;
    while (len == AsnIndefiniteLength || local < len) {
      const AsnTag elmtTag = b.DecodeTag(local, env);
      if (len == AsnIndefiniteLength && elmtTag == 0) {
        b.FinishEndOfContents(local);
        break;
      }
      const AsnLen elmtLen = b.DecodeLength(local, env);
      Append()->BDecContent(b, elmtTag, elmtLen, local, env);
    }
    if (len != AsnIndefiniteLength && local != len) {
      if (b.errStream) *b.errStream << "ERROR - Length discrepancy on sequence." << EndLine;
      DecodeFail(env, kListLength);
    }
    bytesDecoded += local;
  }

  void BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env) {
    const AsnTag tag = b.DecodeTag(bytesDecoded, env);
    if (tag != 0x30000000) DecodeFail(env, kListTag);
    const AsnLen len = b.DecodeLength(bytesDecoded, env);
    BDecContent(b, tag, len, bytesDecoded, env);
  }

  obgstream& Print(obgstream& os) const override {
    if (!os.indented) os << EndLine << WriteIndent;
    os << "{ " << RemOpenTag << "-- SEQUENCE OF --" << RemCloseTag << IndentIn;
    for (const Elmt* e = first; e; e = e->next) {
      os << EndLine << WriteIndent << e->value;
      if (e->next) os << ", ";
    }
    return os << IndentOut << EndLine << WriteIndent << "}";
  }

  int count = 0;
  Elmt* first = nullptr;  // null exactly when count is 0
  Elmt* last = nullptr;

 private:
  void AppendCopies(const AsnList& other) {
    for (const Elmt* e = other.first; e; e = e->next) Append(e->value);
  }
};

}  // namespace CSTA3V6
