// Helpers of the envelope tests: BER elements, the decode entry point over an exactly sized heap
// copy (so the address sanitizer sees any read past the message), and printing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "csta/msg/csta_msg.h"
#include "csta/runtime/asn.h"
#include "testing/support/hex.h"

namespace CSTA3V6::testing {

using zudazad::testing::Bytes;
using zudazad::testing::Concat;
using zudazad::testing::Hex;
using zudazad::testing::ToHex;
// ToHex under the name the envelope tests have used for it.
inline std::string HexOf(const Bytes& b) { return ToHex(b); }
inline std::string HexOf(const unsigned char* p, std::size_t n) { return ToHex(p, n); }

// One BER element with a definite length: tag, length, the parts' octets.
inline Bytes Tlv(unsigned char tag, std::initializer_list<Bytes> parts) {
  Bytes content = Concat(parts);
  Bytes out{tag};
  const std::size_t n = content.size();
  if (n < 0x80) {
    out.push_back(static_cast<unsigned char>(n));
  } else if (n <= 0xFF) {
    out.insert(out.end(), {0x81, static_cast<unsigned char>(n)});
  } else {
    out.insert(out.end(),
               {0x82, static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)});
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

constexpr std::size_t kUntouched = std::numeric_limits<std::size_t>::max();

struct DecodeOutcome {
  bool ok = false;
  std::string errText;
  std::size_t consumed = kUntouched;  // stays kUntouched unless Decode stores a count
};

// The full decode entry point over a heap copy of exactly the given octets.
inline DecodeOutcome DecodeMsg(CSTAMsg& msg, const Bytes& in, CallIdHook hook = nullptr) {
  std::vector<unsigned char> copy(in);
  DecodeOutcome out;
  std::ostringstream err;
  out.ok = CSTAMsg::Decode(msg, copy.empty() ? nullptr : copy.data(), copy.size(), hook, &err,
                           &out.consumed);
  out.errText = err.str();
  return out;
}

// The encode entry point with a 4096-octet output; empty when it fails.
inline Bytes EncodeMsg(const CSTAMsg& msg, std::size_t outSize = 4096) {
  Bytes out(outSize);
  const std::size_t n = msg.Encode(out.data(), out.size());
  out.resize(n);
  return out;
}

// The message as the service prints it: mark-up off, indentation step 4.
inline std::string PrintMsg(const CSTAMsg& msg, bool markup = false) {
  std::ostringstream os;
  msg.PrintText(os, markup, 4);
  return os.str();
}

// Any value printed as the first value of a fresh line, with indentation step 4.
inline std::string PrintValue(const AsnType& value, bool markup = false) {
  std::vector<char> buffer(32768);
  obgstream os(buffer.data(), buffer.size());
  os.markup = markup;
  os.indentStep = 4;
  os.indent = 0;
  os.indented = true;
  os << value;
  return std::string(os.str(), os.pcount());
}

// Decodes one value of type T by its BDec from exactly the given octets; returns the error
// text ("" on success) and sets *ok.
template <class T>
std::string DecodeValue(T& value, const Bytes& in, bool* ok = nullptr, AsnLen* counted = nullptr) {
  std::vector<unsigned char> copy(in);
  char text[512];
  obgstream errors(text, sizeof text);
  AsnBuf b;
  b.InitForRead(copy.data(), copy.size());
  b.errStream = &errors;
  DecodeEnv env;
  AsnLen n = 0;
  bool success = true;
  try {
    value.BDec(b, n, env);
  } catch (const DecodeError&) {
    success = false;
  }
  if (ok) *ok = success && !b.ReadError();
  if (counted) *counted = n;
  return std::string(errors.str(), errors.pcount());
}

// Encodes one value by its BEnc.
template <class T>
Bytes EncodeValue(const T& value) {
  unsigned char block[4096];
  AsnBuf b;
  b.Init(block, sizeof block);
  b.ResetForWrite();
  value.BEnc(b);
  if (b.WriteError()) return {};
  return Bytes(b.DataStart(), b.DataStart() + b.DataLength());
}

// The octets of an OCTET STRING value.
inline Bytes OctetsOf(const AsnOcts& o) { return Bytes(o.data, o.data + o.length); }

}  // namespace CSTA3V6::testing
