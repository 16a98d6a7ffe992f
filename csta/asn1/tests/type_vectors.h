// A table form for byte vectors of generated types: decode, print plain and with mark-up,
// encode again, and copy.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "csta/asn1/tests/codec_test_util.h"

namespace CSTA3V6::testing {

struct Vector {
  const char* octets;
  const char* plain;  // printed on a fresh stream, indentation step 2
  const char* markup;
  const char* encoded = nullptr;  // when the value encodes other than it was received
};

// Decodes the vector, checks both prints and the encoding, then copies and assigns the value
// and checks that the copies encode alike after the original is gone.
template <class T>
void CheckVector(const Vector& v) {
  SCOPED_TRACE(v.octets);
  const Bytes octets = Hex(v.octets);
  auto* value = new T;
  const Decoded d = Decode(*value, octets);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.bytesDecoded, octets.size());
  EXPECT_EQ(PrintText(*value), v.plain);
  EXPECT_EQ(PrintText(*value, true), v.markup);
  const std::string expected = ToHex(Hex(v.encoded ? v.encoded : v.octets));
  EXPECT_EQ(EncodeHex(*value), expected);

  T copy(*value);
  T assigned;
  assigned = *value;
  delete value;
  EXPECT_EQ(EncodeHex(copy), expected);
  EXPECT_EQ(EncodeHex(assigned), expected);
}

// Every cut of the vector fails to decode and frees what it built (the leak checker tells).
template <class T>
void CheckTruncations(const char* hex) {
  const Bytes octets = Hex(hex);
  for (std::size_t cut = 0; cut < octets.size(); ++cut) {
    T value;
    EXPECT_FALSE(Decode(value, Bytes(octets.begin(), octets.begin() + cut)).ok) << cut;
  }
}

template <class T>
std::string DecodeError(const char* hex) {
  T value;
  const Decoded d = Decode(value, Hex(hex));
  EXPECT_FALSE(d.ok) << hex;
  return d.error;
}

}  // namespace CSTA3V6::testing
