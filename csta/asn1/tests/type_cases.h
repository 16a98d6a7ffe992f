// Checks shared by the tests of the common CSTA types: round trips, refused octets with their
// error texts, and deep copies that must outlive their source.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "csta/asn1/tests/codec_test_util.h"

namespace CSTA3V6::testing {

// T decodes all of hex and encodes back to the same octets.
template <class T>
void ExpectRoundTrip(const char* hex) {
  SCOPED_TRACE(hex);
  T value;
  const Bytes in = Hex(hex);
  const Decoded d = Decode(value, in);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.bytesDecoded, in.size());
  EXPECT_EQ(EncodeHex(value), ToHex(in));
}

// T's BDec refuses hex and writes text (one line) to the error stream.
template <class T>
void ExpectRefused(const char* hex, const std::string& text) {
  SCOPED_TRACE(hex);
  T value;
  const Decoded d = Decode(value, Hex(hex));
  EXPECT_FALSE(d.ok);
  EXPECT_LT(d.code, 0);
  EXPECT_EQ(d.error, text.empty() ? text : text + "\n");
}

// A value decoded from fullHex is copied by the copy constructor and by assignment over a
// value decoded from otherHex; the source is destroyed before the copies are used, so any
// part shared with it shows under the address sanitizer. Assigning the smaller value back
// must free what it lacks.
template <class T>
void ExpectDeepCopy(const char* fullHex, const char* otherHex) {
  SCOPED_TRACE(fullHex);
  auto source = std::make_unique<T>();
  ASSERT_TRUE(Decode(*source, Hex(fullHex)).ok);
  const std::string printed = PrintText(*source);

  auto copied = std::make_unique<T>(*source);
  auto assigned = std::make_unique<T>();
  ASSERT_TRUE(Decode(*assigned, Hex(otherHex)).ok);
  *assigned = *source;
  *assigned = *assigned;  // self-assignment keeps the value
  source.reset();

  EXPECT_EQ(EncodeHex(*copied), ToHex(Hex(fullHex)));
  EXPECT_EQ(EncodeHex(*assigned), ToHex(Hex(fullHex)));
  EXPECT_EQ(PrintText(*copied), printed);
  EXPECT_EQ(PrintText(*assigned), printed);

  auto other = std::make_unique<T>();
  ASSERT_TRUE(Decode(*other, Hex(otherHex)).ok);
  *assigned = *other;
  other.reset();
  EXPECT_EQ(EncodeHex(*assigned), ToHex(Hex(otherHex)));
}

}  // namespace CSTA3V6::testing

namespace CSTA3V6::testing {

// A new T decoded from hex, for building the parts of a value under test.
template <class T>
T* Make(const char* hex) {
  auto* value = new T;
  const Decoded d = Decode(*value, Hex(hex));
  EXPECT_TRUE(d.ok) << hex << ": " << d.error;
  return value;
}

}  // namespace CSTA3V6::testing
