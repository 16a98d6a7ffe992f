// Helpers of the private data tests: byte vectors and printing into a string.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "csta/private/priv_bytes.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6::test {

inline PrivBytes Bytes(std::initializer_list<int> v) {
  PrivBytes out;
  for (int b : v) out.push_back(static_cast<unsigned char>(b));
  return out;
}

// Prints a value at indent 0 with an indent step of 2, starting on a fresh line.
inline std::string PrintText(const AsnType& v, bool markup = false) {
  std::vector<char> buf(1 << 20);
  obgstream os(buf.data(), buf.size());
  os.markup = markup;
  os.indentStep = 2;
  os.indent = 0;
  os.indented = true;
  os << v;
  return std::string(os.str(), os.pcount());
}

}  // namespace CSTA3V6::test
