// Byte helpers shared by the private record codecs.
//
// The private formats are one-byte ids and counts with a few multi-byte numbers. Decoders get
// a pointer and the number of octets they may read; every index is checked against that count.
// Encoders append to a growing byte vector, so no encoder can run past a fixed working area and
// the size an encoder reports is exactly what it appended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace CSTA3V6 {

using PrivBytes = std::vector<unsigned char>;

namespace priv {

// Largest octet count a one-byte count can describe when `overhead` further bytes are counted
// with it.
constexpr std::size_t CountFit(std::size_t len, std::size_t overhead = 0) {
  const std::size_t room = overhead >= 255 ? 0 : 255 - overhead;
  return len < room ? len : room;
}

inline void Put8(PrivBytes& out, unsigned v) { out.push_back(static_cast<unsigned char>(v)); }

inline void PutLE16(PrivBytes& out, unsigned v) {
  Put8(out, v & 0xFF);
  Put8(out, (v >> 8) & 0xFF);
}

inline void PutBE16(PrivBytes& out, unsigned v) {
  Put8(out, (v >> 8) & 0xFF);
  Put8(out, v & 0xFF);
}

inline void PutBE32(PrivBytes& out, std::uint32_t v) {
  Put8(out, (v >> 24) & 0xFF);
  Put8(out, (v >> 16) & 0xFF);
  Put8(out, (v >> 8) & 0xFF);
  Put8(out, v & 0xFF);
}

inline void PutRaw(PrivBytes& out, const unsigned char* p, std::size_t n) {
  if (n != 0) out.insert(out.end(), p, p + n);
}

}  // namespace priv
}  // namespace CSTA3V6
