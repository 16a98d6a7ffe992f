#include "csta/asn1/gen_support.h"

#include "csta/runtime/asn_prim.h"
#include "csta/runtime/obgstream.h"

namespace CSTA3V6 {

void AsnDecodeError(AsnBuf& b, DecodeEnv& env, int code, const char* text) {
  if (b.errStream) *b.errStream << text << EndLine;
  DecodeFail(env, code);
}

void AsnEncodeFail(AsnBuf& b) {
  // A segment larger than any block never fits: the buffer sets its write error and writes
  // nothing.
  b.PutSegmentReverse(nullptr, ~AsnLen{0});
}

AsnLen AsnEncTagLen(AsnBuf& b, AsnLen contentLen, const unsigned char* tag, std::size_t n) {
  const AsnLen l = contentLen + b.EncodeLength(contentLen);
  for (std::size_t i = n; i-- > 0;) b.PutByteReverse(tag[i]);
  return l + n;
}

obgstream& AsnPrintNamedNumber(obgstream& os, const AsnInt& v, const AsnNamedNumber* names,
                               std::size_t n) {
  v.AsnInt::Print(os);
  os << CnstOpenTag;
  for (std::size_t i = 0; i < n; ++i) {
    if (names[i].value == v.value) {
      os << " (" << names[i].name << ")";
      break;
    }
  }
  return os << CnstCloseTag;
}

obgstream& AsnPrintNamedBits(obgstream& os, const AsnBits& v, const AsnNamedBit* names,
                             std::size_t n) {
  v.AsnBits::Print(os);
  if (v.AllZero()) return os;
  os << EndLine << WriteIndent << "{ " << TrueBitsRemark << EndLine << IndentIn;
  bool first = true;
  for (std::size_t i = 0; i < n; ++i) {
    if (!v.GetBit(names[i].bit)) continue;
    if (!first) os << "," << EndLine;
    os << WriteIndent << TbitOpenTag << names[i].name << TbitCloseTag;
    first = false;
  }
  return os << IndentOut << EndLine << WriteIndent << "}";
}

}  // namespace CSTA3V6
