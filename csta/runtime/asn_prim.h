// The universal value classes of the CSTA codec. Every generated type derives from AsnType and
// is built from these.
//
// Each class has the same non-virtual coding members:
//   AsnLen BEncContent(AsnBuf&) const     content octets, written in front of the data
//   AsnLen BEnc(AsnBuf&) const            content, length and the universal tag
//   void BDecContent(AsnBuf&, AsnTag, AsnLen len, AsnLen& bytesDecoded, DecodeEnv&)
//   void BDec(AsnBuf&, AsnLen& bytesDecoded, DecodeEnv&)
// Encoders return the octets written (or that would have been written after a write error);
// decoders add the octets they consume to bytesDecoded or leave through DecodeFail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <typeinfo>

#include "csta/runtime/asn_alloc.h"
#include "csta/runtime/asn_buf.h"

namespace CSTA3V6 {

class AsnType {
 public:
  AsnType() = default;
  AsnType(const AsnType&) = default;
  AsnType& operator=(const AsnType&) = default;
  virtual ~AsnType() = default;

  // Values get their memory from the codec's pool; the virtual destructor hands delete the
  // size of the whole object.
  static void* operator new(std::size_t n) { return AsnAllocate(n); }
  static void operator delete(void* p, std::size_t n) noexcept { AsnFree(p, n); }
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}

  // A bare AsnType stands for an argument or result of an unknown operation.
  virtual obgstream& Print(obgstream& os) const;
};

// True when the value of a CHOICE is exactly of class T, the class of the alternative that
// its choiceId names (a derived class is not the alternative).
template <class T>
bool AsnIsAlternative(const AsnType* value) {
  return value && typeid(*value) == typeid(T);
}

// What the copy of a CHOICE throws when its value is not of the alternative its choiceId
// names (or its choiceId names none); the target of the copy is left as it was.
class ChoiceMismatch : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};
[[noreturn]] void AsnChoiceMismatch(const char* typeName);

class AsnInt : public AsnType {
 public:
  AsnInt() = default;
  AsnInt(std::int32_t v) : value(v) {}  // NOLINT: converts like the number it holds
  AsnInt(const AsnInt&) = default;
  AsnInt& operator=(const AsnInt&) = default;
  AsnInt& operator=(std::int32_t v) {
    value = v;
    return *this;
  }
  operator std::int32_t() const { return value; }
  void Set(std::int32_t v) { value = v; }

  // Inline: most numbers take one octet.
  AsnLen BEncContent(AsnBuf& b) const {
    if (value >= -128 && value <= 127) {
      b.PutByteReverse(static_cast<unsigned char>(value));
      return 1;
    }
    return BEncContentLong(b);
  }
  AsnLen BEnc(AsnBuf& b) const;
  // Inline: content of 1 to 4 octets, all there, is read here without a call.
  void BDecContent(AsnBuf& b, AsnTag tag, AsnLen len, AsnLen& bytesDecoded, DecodeEnv& env) {
    if (len - 1 < 4 && len <= b.Remaining()) {
      AsnLen n = len;
      const unsigned char* p = b.GetSegment(n);
      // The first octet carries the sign.
      auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(p[0])));
      for (AsnLen i = 1; i < len; ++i) u = (u << 8) | p[i];
      bytesDecoded += len;
      value = static_cast<std::int32_t>(u);
      return;
    }
    BDecContentSlow(b, tag, len, bytesDecoded, env);
  }
  void BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env);
  obgstream& Print(obgstream& os) const override;

  std::int32_t value = 0;

 private:
  // BEncContent of numbers outside -128..127.
  AsnLen BEncContentLong(AsnBuf& b) const;
  // BDecContent of what the inline path leaves: no content, too long or past the end.
  void BDecContentSlow(AsnBuf& b, AsnTag tag, AsnLen len, AsnLen& bytesDecoded, DecodeEnv& env);
};

// ENUMERATED: the INTEGER content coding under a tag that the containing type writes and
// checks, so it has no whole-value BEnc/BDec of its own.
class AsnEnum : public AsnInt {
 public:
  using AsnInt::AsnInt;
  AsnEnum() = default;
  AsnEnum(const AsnEnum&) = default;
  AsnEnum& operator=(const AsnEnum&) = default;
  AsnEnum& operator=(std::int32_t v) {
    value = v;
    return *this;
  }
  AsnLen BEnc(AsnBuf& b) const = delete;
  void BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env) = delete;
};

class AsnBool : public AsnType {
 public:
  AsnBool() = default;
  AsnBool(bool v) : value(v) {}  // NOLINT: converts like the flag it holds
  AsnBool(const AsnBool&) = default;
  AsnBool& operator=(const AsnBool&) = default;
  AsnBool& operator=(bool v) {
    value = v;
    return *this;
  }
  operator bool() const { return value; }
  void Set(bool v) { value = v; }

  AsnLen BEncContent(AsnBuf& b) const;
  AsnLen BEnc(AsnBuf& b) const;
  void BDecContent(AsnBuf& b, AsnTag tag, AsnLen len, AsnLen& bytesDecoded, DecodeEnv& env);
  void BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env);
  obgstream& Print(obgstream& os) const override;

  bool value = false;
};

class AsnNull : public AsnType {
 public:
  AsnLen BEncContent(AsnBuf& b) const;
  AsnLen BEnc(AsnBuf& b) const;
  void BDecContent(AsnBuf& b, AsnTag tag, AsnLen len, AsnLen& bytesDecoded, DecodeEnv& env);
  void BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env);
  obgstream& Print(obgstream& os) const override;
};

// OCTET STRING. Whatever way the octets arrive, a zero octet follows them (not counted in
// length), so the text access always sees a terminated string.
class AsnOcts : public AsnType {
 public:
  AsnOcts() = default;
  AsnOcts(const AsnOcts& other);
  ~AsnOcts() override {
    if (data) AsnFree(data, length + 1);
  }
  AsnOcts& operator=(const AsnOcts& other);

  void Set(const void* octets, AsnLen n, bool addTerminator = false);
  void Set(const AsnOcts& source);
  void Set(const char* text);
  void Assign(const void* octets, AsnLen n, bool addTerminator = false);
  void Assign(const char* text);

  // The octets as a zero-terminated text ("" when there are none).
  const char* Text() const { return data ? reinterpret_cast<const char*>(data) : ""; }
  explicit operator const char*() const { return Text(); }
  bool operator==(const AsnOcts& other) const;

  AsnLen BEncContent(AsnBuf& b) const {
    b.PutSegmentReverse(data, length);
    return length;
  }
  AsnLen BEnc(AsnBuf& b) const;
  // Inline: a primitive string of up to kAsnShortCopy octets, all there, is read here without
  // a call.
  void BDecContent(AsnBuf& b, AsnTag tag, AsnLen len, AsnLen& bytesDecoded, DecodeEnv& env) {
    if ((tag & 0x20000000u) == 0 && len <= kAsnShortCopy && len <= b.Remaining()) {
      auto* fresh = static_cast<unsigned char*>(AsnAllocate(len + 1));
      AsnLen n = len;
      AsnCopyShort(fresh, b.GetSegment(n), len);
      fresh[len] = 0;
      if (data) AsnFree(data, length + 1);
      data = fresh;
      length = len;
      bytesDecoded += len;
      return;
    }
    BDecContentSlow(b, tag, len, bytesDecoded, env);
  }
  void BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env);
  obgstream& Print(obgstream& os) const override;

  AsnLen length = 0;
  unsigned char* data = nullptr;  // owned (AsnAllocate); length octets and a zero octet, or null

 private:
  // BDecContent of what the inline path leaves: constructed, longer or past the end.
  void BDecContentSlow(AsnBuf& b, AsnTag tag, AsnLen len, AsnLen& bytesDecoded, DecodeEnv& env);
};

// BIT STRING. Bit 0 is the most significant bit of the first octet.
class AsnBits : public AsnType {
 public:
  AsnBits() = default;
  explicit AsnBits(AsnLen numBits);
  AsnBits(const void* octets, AsnLen numBits);
  AsnBits(const AsnBits& other);
  ~AsnBits() override;
  AsnBits& operator=(const AsnBits& other);

  void Set(AsnLen numBits);
  void Set(const void* octets, AsnLen numBits);
  void Set(const AsnBits& source);
  void Assign(AsnLen numBits);
  void Assign(const void* octets, AsnLen numBits);
  void Assign(const AsnBits& source);

  void SetBit(AsnLen i, bool on = true);
  bool GetBit(AsnLen i) const;
  bool AllZero() const;
  AsnLen OctetCount() const { return (bitLength + 7) / 8; }

  AsnLen BEncContent(AsnBuf& b) const;
  AsnLen BEnc(AsnBuf& b) const;
  void BDecContent(AsnBuf& b, AsnTag tag, AsnLen len, AsnLen& bytesDecoded, DecodeEnv& env);
  void BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env);
  obgstream& Print(obgstream& os) const override;

  AsnLen bitLength = 0;
  unsigned char* data = nullptr;  // owned (AsnAllocate); OctetCount() octets, or null
};

// OBJECT IDENTIFIER, held as its BER content octets.
class AsnOid : public AsnType {
 public:
  AsnOid() = default;
  AsnOid(int a1, int a2, int a3 = -1, int a4 = -1, int a5 = -1, int a6 = -1, int a7 = -1,
         int a8 = -1, int a9 = -1, int a10 = -1, int a11 = -1);
  AsnOid(const AsnOid& other);
  ~AsnOid() override;
  AsnOid& operator=(const AsnOid& other);

  // a1 and a2 must be >= 0; a3 to a11 are arcs >= 0, the first -1 ends the list.
  void SetArcs(int a1, int a2, int a3 = -1, int a4 = -1, int a5 = -1, int a6 = -1, int a7 = -1,
               int a8 = -1, int a9 = -1, int a10 = -1, int a11 = -1);
  void AssignArcs(int a1, int a2, int a3 = -1, int a4 = -1, int a5 = -1, int a6 = -1, int a7 = -1,
                  int a8 = -1, int a9 = -1, int a10 = -1, int a11 = -1);
  bool operator==(const AsnOid& other) const;

  AsnLen BEncContent(AsnBuf& b) const;
  AsnLen BEnc(AsnBuf& b) const;
  void BDecContent(AsnBuf& b, AsnTag tag, AsnLen len, AsnLen& bytesDecoded, DecodeEnv& env);
  void BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env);
  obgstream& Print(obgstream& os) const override;

  AsnLen length = 0;
  unsigned char* data = nullptr;  // owned (AsnAllocate) content octets, or null

 private:
  void Adopt(const unsigned char* octets, AsnLen n);
};

// The application context of CSTA, {1 3 12 0 218}.
const AsnOid& CstaApplicationContextOid();
// The manufacturer identifier of the private data of the PBX family, {1 3 12 2 1107 15}.
const AsnOid& CstaPrivateOid();

}  // namespace CSTA3V6
