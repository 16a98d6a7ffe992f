#include "csta/msg/csta_msg.h"

#include <cstring>
#include <ostream>
#include <vector>

#include "csta/asn1/acse_1.h"
#include "csta/asn1/gen_support.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/runtime/obgstream.h"

namespace CSTA3V6 {
namespace {

constexpr int kUnexpectedTag = -100;

// The identifiers of the ACSE APDUs ([APPLICATION 0] to [APPLICATION 4]).
bool IsAcseTag(AsnTag tag) {
  switch (tag) {
    case 0x60000000u:
    case 0x61000000u:
    case 0x62000000u:
    case 0x63000000u:
    case 0x64000000u:
      return true;
    default:
      return false;
  }
}

// The identifiers of the ROSE APDUs ([1] to [4]).
bool IsRoseTag(AsnTag tag) {
  switch (tag) {
    case 0xA1000000u:
    case 0xA2000000u:
    case 0xA3000000u:
    case 0xA4000000u:
      return true;
    default:
      return false;
  }
}

}  // namespace

CSTAMsg::CSTAMsg(const CSTAMsg& other) : CSTAMsg() { *this = other; }

CSTAMsg::~CSTAMsg() { delete value; }

// A value that is not of the class its choiceId names is refused: the copy throws and leaves
// the target as it was, the encoding fails.
CSTAMsg& CSTAMsg::operator=(const CSTAMsg& other) {
  if (this == &other) return *this;
  AsnType* copy = nullptr;
  if (other.value) {
    if (const ACSE_apdu* acse = other.get_aCSE()) copy = new ACSE_apdu(*acse);
    if (const ROSEapdus* rose = other.get_rOSE()) copy = new ROSEapdus(*rose);
    if (!copy) AsnChoiceMismatch("CSTAMsg");
  }
  delete value;
  value = copy;
  choiceId = other.choiceId;
  return *this;
}

ACSE_apdu& CSTAMsg::set_aCSE() { return AsnChoose<ACSE_apdu>(value, choiceId, aCSECid); }
ROSEapdus& CSTAMsg::set_rOSE() { return AsnChoose<ROSEapdus>(value, choiceId, rOSECid); }
const ACSE_apdu* CSTAMsg::get_aCSE() const {
  return AsnChosen<const ACSE_apdu>(value, choiceId, aCSECid);
}
const ROSEapdus* CSTAMsg::get_rOSE() const {
  return AsnChosen<const ROSEapdus>(value, choiceId, rOSECid);
}
ACSE_apdu* CSTAMsg::get_aCSE() { return AsnChosen<ACSE_apdu>(value, choiceId, aCSECid); }
ROSEapdus* CSTAMsg::get_rOSE() { return AsnChosen<ROSEapdus>(value, choiceId, rOSECid); }

AsnLen CSTAMsg::BEncContent(AsnBuf& b) const {
  if (!value) return 0;
  if (const ACSE_apdu* acse = get_aCSE()) return acse->BEnc(b);
  if (const ROSEapdus* rose = get_rOSE()) return rose->BEnc(b);
  AsnEncodeFail(b);
  return 0;
}

AsnLen CSTAMsg::BEnc(AsnBuf& b) const { return BEncContent(b); }

void CSTAMsg::BDecContent(AsnBuf& b, AsnTag tag, AsnLen elmtLen, AsnLen& bytesDecoded,
                          DecodeEnv& env) {
  delete value;
  value = nullptr;
  if (IsAcseTag(tag)) {
    choiceId = aCSECid;
    auto* v = new ACSE_apdu;
    value = v;
    v->BDecContent(b, tag, elmtLen, bytesDecoded, env);
  } else if (IsRoseTag(tag)) {
    choiceId = rOSECid;
    auto* v = new ROSEapdus;
    value = v;
    v->BDecContent(b, tag, elmtLen, bytesDecoded, env);
  } else {
    AsnDecodeError(b, env, kUnexpectedTag, "ERROR - unexpected tag in CHOICE");
  }
}

void CSTAMsg::BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env) {
  const AsnTag tag = b.DecodeTag(bytesDecoded, env);
  const AsnLen elmtLen = b.DecodeLength(bytesDecoded, env);
  BDecContent(b, tag, elmtLen, bytesDecoded, env);
}

obgstream& CSTAMsg::Print(obgstream& os) const {
  if (!value) return os;
  switch (choiceId) {
    case aCSECid:
      return os << (os.indented ? "" : ".") << "aCSE" << *value;
    case rOSECid:
      return os << (os.indented ? "" : ".") << "rOSE" << *value;
    default:
      return os;
  }
}

std::size_t CSTAMsg::Encode(void* out, std::size_t outSize) const {
  unsigned char block[kEncodeBlockSize];
  AsnBuf b;
  b.Init(block, sizeof block);
  b.ResetForWrite();
  const AsnLen len = BEnc(b);
  if (b.WriteError() || len > outSize) return 0;
  std::memcpy(out, b.DataStart(), len);
  return len;
}

namespace {

// One decode over b; on failure the octets read so far go to consumed (when asked for).
bool DecodeInto(CSTAMsg& msg, AsnBuf& b, std::size_t* consumed) {
  DecodeEnv env;
  AsnLen bytesDecoded = 0;
  try {
    msg.BDec(b, bytesDecoded, env);
    // A decode whose checks all passed but that read past the message fails like any other.
    if (!b.ReadError()) return true;
  } catch (const DecodeError&) {
  }
  if (consumed) *consumed = static_cast<std::size_t>(b.ReadPos() - b.DataStart());
  return false;
}

}  // namespace

bool CSTAMsg::Decode(CSTAMsg& msg, const void* octets, std::size_t count, CallIdHook hook,
                     std::ostream* errText, std::size_t* consumed) {
  AsnBuf b;
  b.InitForRead(octets, count);
  b.callIdHook = hook;
  // The error texts are gathered only for a caller who asked for them: setting up a standard
  // stream (or even its room) costs more than a whole small decode.
  if (!errText) return DecodeInto(msg, b, consumed);
  char text[kErrorTextSize];
  obgstream errors(text, sizeof text);
  b.errStream = &errors;
  if (DecodeInto(msg, b, consumed)) return true;
  errText->write(errors.str(), static_cast<std::streamsize>(errors.pcount()));
  return false;
}

bool CSTAMsg::Decode(CSTAMsg& msg, const void* octets, std::size_t count) {
  return Decode(msg, octets, count, nullptr, nullptr, nullptr);
}

bool CSTAMsg::Decode(CSTAMsg& msg, const void* octets, std::size_t count, CallIdHook hook) {
  return Decode(msg, octets, count, hook, nullptr, nullptr);
}

bool CSTAMsg::Decode(CSTAMsg& msg, const void* octets, std::size_t count, std::ostream* errText,
                     std::size_t* consumed) {
  return Decode(msg, octets, count, nullptr, errText, consumed);
}

namespace {

// Prints msg into text; false when the text did not fit.
bool PrintInto(const CSTAMsg& msg, char* text, std::size_t size, bool markup, int indentStep,
               std::size_t* length) {
  obgstream os(text, size);
  os.markup = markup;
  os.indentStep = static_cast<std::int16_t>(indentStep);
  os.indent = 0;
  os.indented = true;
  msg.Print(os);
  *length = os.pcount();
  return !os.bad();
}

}  // namespace

void CSTAMsg::PrintText(std::ostream& target, bool markup, int indentStep) const {
  char text[kPrintTextSize];
  std::size_t n = 0;
  if (PrintInto(*this, text, sizeof text, markup, indentStep, &n)) {
    target.write(text, static_cast<std::streamsize>(n));
    return;
  }
  // The text is cut where the buffer ends, whatever its lines: the mark takes the buffer's last
  // characters, on a line of its own, so that the cut print is no longer than the buffer.
  constexpr std::size_t kMark = sizeof kPrintCutMark - 1;
  constexpr std::size_t kKept = kPrintTextSize - kMark - 1;
  const std::size_t cut = n < kKept ? n : kKept;
  target.write(text, static_cast<std::streamsize>(cut));
  if (cut > 0 && text[cut - 1] != '\n') target << '\n';
  target.write(kPrintCutMark, kMark);
}

void CSTAMsg::PrintFullText(std::ostream& target, bool markup, int indentStep) const {
  std::vector<char> text(kPrintTextSize);
  std::size_t n = 0;
  while (!PrintInto(*this, text.data(), text.size(), markup, indentStep, &n)) {
    text.assign(text.size() * 2, '\0');
  }
  target.write(text.data(), static_cast<std::streamsize>(n));
}

void GetLibraryVersion(char* version, char* date, char* time) {
  static constexpr char kVersion[] = "1, 2, 9, 12";
  static constexpr char kDate[] = "Sep 24 2014";
  static constexpr char kTime[] = "15:01:12";
  if (version) std::memcpy(version, kVersion, sizeof kVersion);
  if (date) std::memcpy(date, kDate, sizeof kDate);
  if (time) std::memcpy(time, kTime, sizeof kTime);
}

}  // namespace CSTA3V6
