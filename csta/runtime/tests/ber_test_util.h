// Helpers of the runtime tests: encode into a block, decode from exactly sized octets.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "csta/runtime/asn.h"
#include "testing/support/hex.h"

namespace CSTA3V6::testing {

using zudazad::testing::Bytes;
using zudazad::testing::Concat;
using zudazad::testing::ToHex;

// Runs encode(buffer) over a block of the given size; returns what ended up in the block.
template <class F>
Bytes Encode(F encode, std::size_t blockSize = 4096, AsnLen* returned = nullptr,
             bool* writeError = nullptr) {
  std::vector<unsigned char> block(blockSize);
  AsnBuf b;
  b.Init(block.data(), block.size());
  b.ResetForWrite();
  const AsnLen n = encode(b);
  if (returned) *returned = n;
  if (writeError) *writeError = b.WriteError();
  return Bytes(b.DataStart(), b.DataStart() + b.DataLength());
}

struct DecodeOutcome {
  int code = 0;          // 0 when the decode returned, else the DecodeFail code
  AsnLen counted = 0;    // what the decode added to its counter
  std::size_t read = 0;  // octets between the data start and the read position
  bool readError = false;
};

// Decodes from a heap copy of exactly the given octets, so any read past them is caught by the
// address sanitizer.
template <class F>
DecodeOutcome Decode(const Bytes& in, F decode, DecodeEnv* envOut = nullptr) {
  auto* copy = new unsigned char[in.size() ? in.size() : 1];
  std::copy(in.begin(), in.end(), copy);
  AsnBuf b;
  b.InitForRead(copy, in.size());
  DecodeEnv localEnv;
  DecodeEnv& env = envOut ? *envOut : localEnv;
  DecodeOutcome out;
  try {
    decode(b, out.counted, env);
  } catch (const DecodeError& e) {
    out.code = e.Code();
  }
  out.read = static_cast<std::size_t>(b.ReadPos() - copy);
  out.readError = b.ReadError();
  delete[] copy;
  return out;
}

// The text that print(stream) writes, with the stream set up as the message printer sets it.
template <class F>
std::string PrintText(F print, bool markup = false, int indentStep = 4, bool indented = true) {
  std::vector<char> buffer(32768);
  obgstream os(buffer.data(), buffer.size());
  os.markup = markup;
  os.indentStep = static_cast<std::int16_t>(indentStep);
  os.indent = 0;
  os.indented = indented;
  print(os);
  return std::string(os.str(), os.pcount());
}

inline std::string PrintValue(const AsnType& value, bool markup = false) {
  return PrintText([&](obgstream& os) { os << value; }, markup);
}

}  // namespace CSTA3V6::testing
