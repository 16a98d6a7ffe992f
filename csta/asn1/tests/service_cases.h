// Checks of the service argument and result types: a refused decode with its code and text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "csta/asn1/tests/codec_test_util.h"

namespace CSTA3V6::testing {

// T's BDec refuses hex with code and writes text (one line; "" for none) to the error stream.
template <class T>
void ExpectFailure(const char* hex, int code, const std::string& text) {
  SCOPED_TRACE(hex);
  T value;
  const Decoded d = Decode(value, Hex(hex));
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.code, code);
  EXPECT_EQ(d.error, text.empty() ? text : text + "\n");
}

inline std::string Text(const AsnOcts& o) {
  return std::string(reinterpret_cast<const char*>(o.data), o.length);
}

// The hex of one element: tag, the definite length of the parts (short form), the parts.
inline std::string Wrap(const char* tag, std::initializer_list<std::string> parts) {
  std::string content;
  for (const std::string& p : parts) content += " " + p;
  const std::size_t n = Hex(content.c_str()).size();
  char len[8];
  std::snprintf(len, sizeof len, " %02zX", n);
  return tag + std::string(len) + content;
}

inline std::string Missing(const char* element) {
  return std::string("ERROR - SEQUENCE is missing non-optional elmt '") + element + "'.";
}

inline const char* const kLength = "ERROR - Length discrepancy on sequence.";
inline const char* const kChoice = "ERROR - unexpected tag in CHOICE";

}  // namespace CSTA3V6::testing
