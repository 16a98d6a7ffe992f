// Encode, decode and print helpers for tests of generated ASN.1 types.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "csta/runtime/asn.h"
#include "testing/support/hex.h"

namespace CSTA3V6::testing {

using zudazad::testing::Bytes;
using zudazad::testing::Hex;
using zudazad::testing::ToHex;

struct Encoded {
  Bytes bytes;
  AsnLen length = 0;  // what the encoder returned
  bool writeError = false;
};

// Encodes with BEnc (or BEncContent when content is true) into a block of blockSize octets.
template <class T>
Encoded Encode(const T& value, bool content = false, std::size_t blockSize = 4096) {
  std::vector<unsigned char> block(blockSize);
  AsnBuf b;
  b.Init(block.data(), block.size());
  b.ResetForWrite();
  Encoded e;
  if constexpr (requires { value.BEnc(b); }) {
    e.length = content ? value.BEncContent(b) : value.BEnc(b);
  } else {
    e.length = value.BEncContent(b);
  }
  e.writeError = b.WriteError();
  e.bytes.assign(b.DataStart(), b.DataStart() + b.DataLength());
  return e;
}

template <class T>
std::string EncodeHex(const T& value, bool content = false) {
  return ToHex(Encode(value, content).bytes);
}

struct Decoded {
  bool ok = false;
  int code = 0;       // the code of a failed decode
  std::string error;  // the text the decoders wrote to the error stream
  AsnLen bytesDecoded = 0;
};

// Decodes octets into value with BDec, the way the decode entry point does.
template <class T>
Decoded Decode(T& value, const Bytes& octets, CallIdHook hook = nullptr) {
  char text[512];
  obgstream err(text, sizeof text);
  AsnBuf b;
  b.InitForRead(octets.data(), octets.size());
  b.errStream = &err;
  b.callIdHook = hook;
  DecodeEnv env;
  Decoded d;
  try {
    value.BDec(b, d.bytesDecoded, env);
    d.ok = !b.ReadError();
  } catch (const DecodeError& e) {
    d.code = e.Code();
  }
  d.error.assign(err.str(), err.pcount());
  return d;
}

// Decodes the content of a value whose tag and length the caller has read (BDecContent).
template <class T>
Decoded DecodeContent(T& value, AsnTag tag, const Bytes& content, AsnLen len) {
  char text[512];
  obgstream err(text, sizeof text);
  AsnBuf b;
  b.InitForRead(content.data(), content.size());
  b.errStream = &err;
  DecodeEnv env;
  Decoded d;
  try {
    value.BDecContent(b, tag, len, d.bytesDecoded, env);
    d.ok = !b.ReadError();
  } catch (const DecodeError& e) {
    d.code = e.Code();
  }
  d.error.assign(err.str(), err.pcount());
  return d;
}

// Prints value on a fresh stream, the way the trace does.
inline std::string PrintText(const AsnType& value, bool markup = false, int step = 2) {
  static char text[32768];
  obgstream os(text, sizeof text);
  os.markup = markup;
  os.indentStep = static_cast<std::int16_t>(step);
  os.indent = 0;
  os.indented = true;
  os << value;
  return std::string(os.str(), os.pcount());
}

}  // namespace CSTA3V6::testing
