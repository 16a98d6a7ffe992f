// The checks that the codec's fuzz targets apply to every value they decode. Each check is one
// a codec fault would trip; a failed check prints what was expected and aborts, which is what
// libFuzzer reports as a finding.
//
// A value that decodes must encode; decoding that encoding must take exactly its octets and
// give the same value (the same print), which encodes to the same octets again; copies and
// assignments encode and print alike, also after their source is gone. A decode that fails
// gives a negative code, and its error text follows the codec's rule: one line from a
// generated decoder, none from the runtime's own checks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "csta/runtime/asn.h"

namespace CSTA3V6::fuzzcheck {

// Names what is being exercised in the report of a finding.
inline const char*& Subject() {
  static const char* subject = "";
  return subject;
}

[[noreturn]] inline void Finding(const char* what) {
  std::fprintf(stderr, "finding (%s): %s\n", Subject(), what);
  std::fflush(stderr);
  std::abort();
}

inline void Expect(bool ok, const char* what) {
  if (!ok) Finding(what);
}

struct Decoded {
  bool ok = false;       // returned without a read past the end
  int code = 0;          // the DecodeFail code, 0 when the decode returned
  AsnLen counted = 0;    // what the decode added to its counter
  std::size_t read = 0;  // octets between the start and the read position
  std::string text;      // what was written to the error stream
};

inline void IgnoreCallId(AsnOcts* /*callId*/) {}

// ENUMERATED types whose holders always tag them have no BDec or BEnc of their own; they are
// exercised through their content under the ENUMERATED tag.
template <class T>
concept HasOwnTag = requires(T& t, const T& c, AsnBuf& b, AsnLen& n, DecodeEnv& env) {
  t.BDec(b, n, env);
  c.BEnc(b);
};

inline constexpr unsigned char kEnumeratedTag = 0x0A;

// What the checks do with a value of one type, each a small function, so that the checks
// themselves are compiled once for every type.
struct TypeOps {
  AsnType* (*make)();
  AsnType* (*copy)(const AsnType&);
  void (*assign)(AsnType& to, const AsnType& from);
  void (*decode)(AsnType&, AsnBuf&, AsnLen&, DecodeEnv&);
  AsnLen (*encode)(const AsnType&, AsnBuf&);
};

// Untagged CHOICE results have a BDec but no BEnc: the chosen alternative's tag is the value's
// first octet, so the content encoder writes the whole value.
template <class T>
concept IsContentChoice = requires(T& t, AsnBuf& b, AsnLen& n, DecodeEnv& env) {
  t.BDec(b, n, env);
}
&&!HasOwnTag<T>;

template <class T>
void DecodeAs(AsnType& value, AsnBuf& b, AsnLen& n, DecodeEnv& env) {
  T& v = static_cast<T&>(value);
  if constexpr (HasOwnTag<T> || IsContentChoice<T>) {
    v.BDec(b, n, env);
  } else {
    const AsnTag tag = b.DecodeTag(n, env);
    if (tag != AsnTag{kEnumeratedTag} << 24) DecodeFail(env, kIntTag);
    const AsnLen len = b.DecodeLength(n, env);
    v.BDecContent(b, tag, len, n, env);
  }
}

template <class T>
AsnLen EncodeAs(const AsnType& value, AsnBuf& b) {
  const T& v = static_cast<const T&>(value);
  if constexpr (HasOwnTag<T>) {
    return v.BEnc(b);
  } else if constexpr (IsContentChoice<T>) {
    return v.BEncContent(b);
  } else {
    AsnLen len = v.BEncContent(b);
    len += b.EncodeLength(len);
    b.PutByteReverse(kEnumeratedTag);
    return len + 1;
  }
}

template <class T>
constexpr TypeOps OpsOf() {
  return {
      []() -> AsnType* { return new T; },
      [](const AsnType& v) -> AsnType* { return new T(static_cast<const T&>(v)); },
      [](AsnType& to, const AsnType& from) { static_cast<T&>(to) = static_cast<const T&>(from); },
      &DecodeAs<T>,
      &EncodeAs<T>,
  };
}

// Decodes with the type's BDec, with an error stream and a call-ID hook as the message entry
// point sets them.
inline Decoded DecodeValue(const TypeOps& ops, AsnType& value, const unsigned char* data,
                           std::size_t size) {
  char text[512];
  obgstream err(text, sizeof text);
  AsnBuf b;
  b.InitForRead(data, size);
  b.errStream = &err;
  b.callIdHook = &IgnoreCallId;
  DecodeEnv env;
  Decoded d;
  try {
    ops.decode(value, b, d.counted, env);
    d.ok = !b.ReadError();
  } catch (const DecodeError& e) {
    d.code = e.Code();
  }
  d.read = static_cast<std::size_t>(b.ReadPos() - b.DataStart());
  d.text.assign(err.str(), static_cast<std::size_t>(err.pcount()));
  return d;
}

// Error text of a failed decode: the generated decoders (codes -100 and below) and the list
// length check write one line, the other runtime checks write nothing.
inline void CheckFailure(const Decoded& d) {
  Expect(d.code < 0, "a failing decode gives a negative code");
  const bool oneLine = !d.text.empty() && d.text.back() == '\n' &&
                       std::count(d.text.begin(), d.text.end(), '\n') == 1;
  if (d.code <= -100 || d.code == kListLength) {
    Expect(oneLine, "a failing generated decoder writes one line of error text");
  } else {
    Expect(d.text.empty(), "a failing runtime check writes no error text");
  }
}

// A successful decode counts exactly the octets it read.
inline void CheckSuccess(const Decoded& d) {
  Expect(d.counted == d.read, "a decode counts the octets it read");
  Expect(d.text.empty(), "a successful decode writes no error text");
}

// The complete encoding of a value; a value that does not encode is a finding.
inline std::vector<unsigned char> EncodeValue(const TypeOps& ops, const AsnType& value) {
  static std::vector<unsigned char> block(1 << 20);
  AsnBuf b;
  b.Init(block.data(), block.size());
  b.ResetForWrite();
  const AsnLen n = ops.encode(value, b);
  Expect(!b.WriteError(), "a decoded value encodes");
  Expect(n == b.DataLength(), "an encoder returns the number of octets it wrote");
  return {b.DataStart(), b.DataStart() + b.DataLength()};
}

inline std::string PrintOf(const AsnType& value, bool markup) {
  static std::vector<char> buffer(1 << 22);
  obgstream os(buffer.data(), buffer.size());
  os.markup = markup;
  os.indentStep = 4;
  os.indented = true;
  os << value;
  Expect(static_cast<std::size_t>(os.pcount()) < buffer.size(), "print fits the buffer");
  return std::string(os.str(), static_cast<std::size_t>(os.pcount()));
}

// The private octets of the PBX family print as they were received, ahead of what they
// decoded to; their re-encoding writes the decoded content. The comparison of a value with the
// value decoded from its encoding therefore leaves those octets out, and an ACL message that
// they hold too: the payload encoders of the ACL applications leave out what they have no
// layout for and cut texts to what their count bytes describe. Private data elements stay in.
inline std::string WithoutPrivateOctets(std::string text) {
  static constexpr char kName[] = "pnPrivateData";
  for (std::size_t at = text.find(kName); at != std::string::npos; at = text.find(kName, at)) {
    const std::size_t lineStart = text.rfind('\n', at) + 1;  // 0 when on the first line
    const std::string indent = "\n" + text.substr(lineStart, at - lineStart);
    at += sizeof kName - 1;
    // The octets take the rest of the line: their print holds no line end.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    text.erase(at, end - at);
    // The ACL message prints below, between braces at the indentation of the element's line.
    for (const char* open : {"{ -- ACL --", "{ <REM>-- ACL --"}) {
      if (text.compare(at, indent.size() + std::strlen(open), indent + open) != 0) continue;
      const std::size_t close = text.find(indent + "}", at + indent.size());
      if (close != std::string::npos) text.erase(at, close + indent.size() + 1 - at);
    }
  }
  return text;
}

// Encode, decode again, encode again; copies.
inline void CheckRoundTrip(const TypeOps& ops, const AsnType& first) {
  const std::vector<unsigned char> encoded = EncodeValue(ops, first);
  // An exactly sized copy, so a read past the encoding shows under the address sanitizer.
  const std::unique_ptr<unsigned char[]> octets(new unsigned char[encoded.size() + 1]);
  std::copy(encoded.begin(), encoded.end(), octets.get());

  const std::unique_ptr<AsnType> second(ops.make());
  const Decoded d = DecodeValue(ops, *second, octets.get(), encoded.size());
  Expect(d.ok, "a value decodes from its own encoding");
  Expect(d.counted == encoded.size() && d.read == encoded.size(),
         "decoding an encoding takes exactly its octets");
  Expect(EncodeValue(ops, *second) == encoded, "the value decoded from an encoding encodes alike");
  for (bool markup : {false, true}) {
    Expect(WithoutPrivateOctets(PrintOf(*second, markup)) ==
               WithoutPrivateOctets(PrintOf(first, markup)),
           "the value decoded from an encoding is the value encoded");
  }

  std::unique_ptr<AsnType> source(ops.copy(first));
  const std::string printed = PrintOf(*source, false);
  const std::unique_ptr<AsnType> copy(ops.copy(*source));
  const std::unique_ptr<AsnType> assigned(ops.make());
  ops.assign(*assigned, *source);
  source.reset();
  Expect(EncodeValue(ops, *copy) == encoded && EncodeValue(ops, *assigned) == encoded,
         "copies encode as their source");
  Expect(PrintOf(*copy, false) == printed && PrintOf(*assigned, false) == printed,
         "copies print as their source");
}

// Decodes arbitrary octets as a value of the type and applies every check to what comes out.
inline void Exercise(const TypeOps& ops, const std::uint8_t* data, std::size_t size) {
  const std::unique_ptr<AsnType> value(ops.make());
  const Decoded d = DecodeValue(ops, *value, data, size);
  // What was decoded before a failure prints too.
  PrintOf(*value, false);
  PrintOf(*value, true);
  if (d.code != 0) {
    CheckFailure(d);
    return;
  }
  // Checks that passed but read past the end: the entry point reports a failure.
  if (!d.ok) return;
  CheckSuccess(d);
  CheckRoundTrip(ops, *value);
}

}  // namespace CSTA3V6::fuzzcheck
