// MR: call records carried by private ACL application 3.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "csta/private/priv_bytes.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6 {

enum MrKind : unsigned char {
  MrNoLayout = 0,
  MrByte = 1,    // t, 04, value, 00
  MrText = 2,    // t, n + 4, n, n octets, 00
  MrTime = 3,    // t, 08, filler, filler, h, m, s, filler
  MrNumber = 4,  // t, 08, filler, b0, b1, b2, b3, filler (little-endian)
  MrDate = 5,    // t, 08, filler, filler, d0, d1, d2, filler
};

namespace detail {
constexpr std::array<unsigned char, 256> MakeMrElementKinds() {
  std::array<unsigned char, 256> k{};
  for (int c : {0x79, 0xA0, 0xB2, 0xB3, 0xB5, 0xB6, 0xBE, 0xD1}) k[c] = MrText;
  for (int c : {0xBA, 0xBB, 0xBC, 0xC9, 0xCF, 0xD0}) k[c] = MrByte;
  k[0xB8] = MrDate;
  k[0xB9] = MrTime;
  k[0xC6] = MrNumber;
  return k;
}
}  // namespace detail

// Kind of every MR element type code, fixed at compile time.
inline constexpr std::array<unsigned char, 256> MrElementKinds = detail::MakeMrElementKinds();

class MR_Element : public AsnType {
 public:
  int type = 0;
  int kind = 0;
  AsnInt value;
  AsnOcts octets;
  unsigned char time[3] = {0, 0, 0};
  unsigned char date[3] = {0, 0, 0};

  MR_Element() = default;
  MR_Element(const MR_Element&) = default;
  MR_Element& operator=(const MR_Element&) = default;
  ~MR_Element() override = default;

  // Reads the element at p (its type byte) from the n octets that remain; returns the bytes
  // consumed, or nothing when the element's bytes run past the n octets.
  std::optional<std::size_t> Decode(const unsigned char* p, std::size_t n);
  std::size_t Encode(PrivBytes& out) const;
  obgstream& Print(obgstream& os) const override;
};

class MR : public AsnType {
 public:
  int messageType = 1;
  AsnList<MR_Element> elements;

  MR() = default;
  MR(const MR&) = default;
  MR& operator=(const MR&) = default;
  ~MR() override = default;

  void Decode(const unsigned char* p, std::size_t n);
  std::size_t Encode(PrivBytes& out) const;
  obgstream& Print(obgstream& os) const override;
};

}  // namespace CSTA3V6
