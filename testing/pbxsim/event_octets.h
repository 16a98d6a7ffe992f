#pragma once
// The BER pieces from which the simulated PBX builds its event reports.
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "testing/pbxsim/block.h"

namespace pbxsim::octets {

inline void Append(Bytes& out, const Bytes& part) {
  out.insert(out.end(), part.begin(), part.end());
}

// One element with a definite length.
inline Bytes Tlv(uint8_t tag, std::initializer_list<Bytes> parts) {
  Bytes content;
  for (const Bytes& p : parts) Append(content, p);
  Bytes out{tag};
  const size_t n = content.size();
  if (n < 0x80) {
    out.push_back(static_cast<uint8_t>(n));
  } else if (n <= 0xFF) {
    out.insert(out.end(), {0x81, static_cast<uint8_t>(n)});
  } else {
    out.insert(out.end(), {0x82, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
  }
  Append(out, content);
  return out;
}

// An INTEGER or ENUMERATED content in the fewest two's-complement octets.
inline Bytes IntegerContent(int32_t value) {
  Bytes out;
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  while (out.size() > 1 &&
         ((out[0] == 0x00 && !(out[1] & 0x80)) || (out[0] == 0xFF && (out[1] & 0x80)))) {
    out.erase(out.begin());
  }
  return out;
}

inline Bytes Octets(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A DeviceID holding a dialling number.
inline Bytes Device(std::string_view digits) { return Tlv(0x30, {Tlv(0x80, {Octets(digits)})}); }

// A role-tagged device identifier (0x61 calling, 0x62 called, 0x63 subject).
inline Bytes Role(uint8_t tag, std::string_view digits) { return Tlv(tag, {Device(digits)}); }

// The call at the device: a ConnectionID of both the call ID and the static device ID.
inline Bytes Connection(const Bytes& call, std::string_view device) {
  return Tlv(0x6B, {Tlv(0x30, {Tlv(0x80, {call}), Tlv(0xA1, {Device(device)})})});
}

}  // namespace pbxsim::octets
