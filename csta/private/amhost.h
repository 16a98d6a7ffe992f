// AMHOST: administration messages carried by private ACL application 2.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "csta/private/priv_bytes.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6 {

// Value kinds of the AMHOST element type codes.
enum AmhostKind : unsigned char {
  AmhostNoLayout = 0,
  AmhostByte = 1,          // t, 04, value, 00
  AmhostFramedText = 2,    // t, n + 4, n, n octets, 00
  AmhostWord = 3,          // t, 04, low, high
  AmhostCountedText = 4,   // t, n, n octets
  AmhostTime = 5,          // t, 06, filler, h, m, s
  AmhostBitSets = 6,       // t, 06, b0, b1, m0, m1
  AmhostLedBroadcast = 7,  // t, n + 4, button, mode, n octets of device
  AmhostNoValue = 8,
  AmhostFlag = 9,
};

namespace detail {
constexpr std::array<unsigned char, 256> MakeAmhostElementKinds() {
  std::array<unsigned char, 256> k{};
  k[0x0A] = AmhostNoValue;
  for (int c : {0xA1, 0xA8, 0xAB, 0xAD, 0xE6, 0xF1, 0xF5, 0xF6}) k[c] = AmhostByte;
  for (int c : {0xA2, 0xA3, 0xA5, 0xA9, 0xED, 0xEE}) k[c] = AmhostFramedText;
  for (int c : {0xE1, 0xE3, 0xE4, 0xF2, 0xF3, 0xF4}) k[c] = AmhostWord;
  for (int c = 0xD3; c <= 0xD9; ++c) k[c] = AmhostCountedText;
  k[0xAF] = AmhostFlag;
  k[0xB0] = AmhostLedBroadcast;
  k[0xE7] = AmhostBitSets;
  k[0xF8] = AmhostTime;
  return k;
}
}  // namespace detail

// Kind of every element type code, fixed at compile time.
inline constexpr std::array<unsigned char, 256> AmhostElementKinds =
    detail::MakeAmhostElementKinds();

class AMHOST_Bitfield : public AsnBits {
 public:
  AMHOST_Bitfield() : AsnBits(16) {}
};

class AMHOST_Element : public AsnType {
 public:
  int type = 0;
  int kind = 0;
  AsnInt value;
  AsnOcts octets;
  unsigned char time[3] = {0, 0, 0};
  AsnOcts device;
  AsnOcts button;
  AsnOcts mode;
  AsnBool dssStatus;
  AMHOST_Bitfield bitfield;
  AMHOST_Bitfield mask;

  AMHOST_Element() = default;
  AMHOST_Element(const AMHOST_Element&) = default;
  AMHOST_Element& operator=(const AMHOST_Element&) = default;
  ~AMHOST_Element() override = default;

  // Reads the element at p (its type byte) from the n octets that remain; returns the bytes
  // consumed, or nothing when the element's bytes run past the n octets.
  std::optional<std::size_t> Decode(const unsigned char* p, std::size_t n);
  // Appends the element's bytes; returns how many (0 for codes that are not encoded).
  std::size_t Encode(PrivBytes& out) const;
  obgstream& Print(obgstream& os) const override;
};

class AMHOST : public AsnType {
 public:
  int nounNr = 0;
  int verbNr = 0;
  int messageType = 0;
  AsnList<AMHOST_Element> elements;

  AMHOST() = default;
  AMHOST(const AMHOST&) = default;
  AMHOST& operator=(const AMHOST&) = default;
  ~AMHOST() override = default;

  void Decode(const unsigned char* p, std::size_t n);
  std::size_t Encode(PrivBytes& out) const;
  obgstream& Print(obgstream& os) const override;
};

}  // namespace CSTA3V6
