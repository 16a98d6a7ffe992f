// Helpers for the tests of event types: building hex vectors with their lengths, and decoding
// with what the decoders write to standard error.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "csta/asn1/tests/codec_test_util.h"

namespace CSTA3V6::testing {

// tag, the definite length of content (short or one-octet long form) and content, as hex.
inline std::string Tlv(unsigned char tag, const std::string& content) {
  const std::size_t n = Hex(content.c_str()).size();
  char head[32];
  if (n < 0x80) {
    std::snprintf(head, sizeof head, "%02X %02X ", tag, static_cast<unsigned>(n));
  } else {
    std::snprintf(head, sizeof head, "%02X 81 %02X ", tag, static_cast<unsigned>(n & 0xFF));
  }
  return head + content;
}

inline std::string Seq(const std::string& content) { return Tlv(0x30, content); }

// Decodes hex into value and returns what went to standard error besides the result.
template <class T>
Decoded DecodeCapturingStderr(T& value, const std::string& hex, std::string* stderrText) {
  ::testing::internal::CaptureStderr();
  const Decoded d = Decode(value, Hex(hex.c_str()));
  *stderrText = ::testing::internal::GetCapturedStderr();
  return d;
}

// A fresh T decoded from hex.
template <class T>
Decoded DecodeAs(const std::string& hex) {
  T value;
  return Decode(value, Hex(hex.c_str()));
}

// Octets a decoder refuses: the failure's code and its error text (one line).
struct RefusedDecode {
  const char* name;
  Decoded (*decode)(const std::string&);
  std::string hex;
  int code;
  std::string error;
};

// Every case's decode fails with its code and writes its error text.
template <std::size_t N>
void ExpectEachRefused(const RefusedDecode (&cases)[N]) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = c.decode(c.hex);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.error, c.error + "\n");
  }
}

inline std::string Octets(const AsnOcts* o) {
  return o ? std::string(reinterpret_cast<const char*>(o->data), o->length) : "(none)";
}

}  // namespace CSTA3V6::testing
