// Helpers that the generated ASN.1 classes call: decode errors, the end check of a SEQUENCE,
// tag and length writing, and the print forms of named numbers and named bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "csta/runtime/asn_buf.h"
#include "csta/runtime/asn_prim.h"

namespace CSTA3V6 {

class AsnInt;
class AsnBits;

// Writes text and a line end to the buffer's error stream (when it has one) and abandons the
// decode with code.
[[noreturn]] void AsnDecodeError(AsnBuf& b, DecodeEnv& env, int code, const char* text);

// The end check of a SEQUENCE at a point where only optional components remain. Returns true
// when the content is complete: a definite length used up, or an end-of-contents under an
// indefinite length (a second octet other than 0 only warns). Otherwise the next tag has been
// read into tag. Every octet read counts into seqBytesDecoded.
// Inline: the generated decoders call it after most components.
inline bool AsnSeqEndCheck(AsnBuf& b, AsnLen elmtLen, AsnLen& seqBytesDecoded, AsnTag& tag,
                           DecodeEnv& env) {
  if (elmtLen != AsnIndefiniteLength && seqBytesDecoded == elmtLen) return true;
  tag = b.DecodeTag(seqBytesDecoded, env);
  if (elmtLen == AsnIndefiniteLength && tag == 0) {
    b.FinishEndOfContents(seqBytesDecoded);
    return true;
  }
  return false;
}

// Marks the encoding as failed (the buffer's write error) when a value lacks a mandatory
// component, so that nothing incomplete is ever sent.
void AsnEncodeFail(AsnBuf& b);

// Writes the length of the contentLen octets in front of them, then the tag; returns the
// octets of the whole.
inline AsnLen AsnEncTagLen(AsnBuf& b, AsnLen contentLen, unsigned char tag) {
  const AsnLen l = contentLen + b.EncodeLength(contentLen);
  b.PutByteReverse(tag);
  return l + 1;
}
// The same for a tag of several identifier octets (tag numbers of 31 and above).
AsnLen AsnEncTagLen(AsnBuf& b, AsnLen contentLen, const unsigned char* tag, std::size_t n);

// The typed setters and getters of a CHOICE's alternatives: a new value of class T (default,
// or a copy of from) becomes the chosen alternative id; the value when id is the chosen
// alternative and the value is of class T, otherwise null.
template <class T>
T& AsnChoose(AsnType*& value, int& choiceId, int id) {
  auto* v = new T;
  delete value;
  value = v;
  choiceId = id;
  return *v;
}
template <class T>
T& AsnChoose(AsnType*& value, int& choiceId, int id, const T& from) {
  auto* v = new T(from);  // before the old value goes: from may be part of it
  delete value;
  value = v;
  choiceId = id;
  return *v;
}
template <class T>
T* AsnChosen(AsnType* value, int choiceId, int id) {
  return choiceId == id && AsnIsAlternative<T>(value) ? static_cast<T*>(value) : nullptr;
}

struct AsnNamedNumber {
  std::int32_t value;
  const char* name;
};
struct AsnNamedBit {
  unsigned bit;
  const char* name;
};

// ENUMERATED and named INTEGER: the number, then the name of a named value in parentheses
// between the constant mark-up tags.
obgstream& AsnPrintNamedNumber(obgstream& os, const AsnInt& v, const AsnNamedNumber* names,
                               std::size_t n);
// Named BIT STRING: the bits, then the names of the set bits in the order of names.
obgstream& AsnPrintNamedBits(obgstream& os, const AsnBits& v, const AsnNamedBit* names,
                             std::size_t n);

}  // namespace CSTA3V6
