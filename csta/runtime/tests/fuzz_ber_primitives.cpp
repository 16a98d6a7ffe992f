// Fuzzes the universal-type decoders and SEQUENCE OF decoding: the first octet picks the type,
// the rest is its BER encoding. A failure must leave with one of the runtime's codes and write
// no error text (the list length check writes its one line). What decodes is printed, counts
// exactly the octets it read, and must encode and decode back to the same value and the same
// octets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "csta/runtime/asn.h"

namespace {

using namespace CSTA3V6;

char printBuffer[32768];

void PrintIt(const AsnType& value, bool markup) {
  obgstream os(printBuffer, sizeof printBuffer);
  os.markup = markup;
  os.indentStep = 4;
  os.indented = true;
  os << value;
}

bool Same(const AsnInt& a, const AsnInt& b) { return a.value == b.value; }
bool Same(const AsnBool& a, const AsnBool& b) { return a.value == b.value; }
bool Same(const AsnNull&, const AsnNull&) { return true; }
bool Same(const AsnOcts& a, const AsnOcts& b) { return a == b; }
bool Same(const AsnOid& a, const AsnOid& b) { return a == b; }
bool Same(const AsnBits& a, const AsnBits& b) {
  if (a.bitLength != b.bitLength) return false;
  for (AsnLen i = 0; i < a.bitLength; ++i) {
    if (a.GetBit(i) != b.GetBit(i)) return false;
  }
  return true;
}
template <class T>
bool Same(const AsnList<T>& a, const AsnList<T>& b) {
  if (a.Count() != b.Count()) return false;
  for (auto *x = a.first, *y = b.first; x; x = x->next, y = y->next) {
    if (!Same(x->value, y->value)) return false;
  }
  return true;
}

bool IsRuntimeCode(int code) {
  switch (code) {
    case kBitsContent:
    case kBitsSegmentUnused:
    case kBitsSegmentShort:
    case kBitsSegmentTag:
    case kBoolLength:
    case kBoolShort:
    case kIntTooLong:
    case kIntShort:
    case kLengthMissing:
    case kLengthTooLong:
    case kLengthShort:
    case kEndOfContents:
    case kNullLength:
    case kOctsShort:
    case kOctsSegmentShort:
    case kOctsSegmentTag:
    case kOidShort:
    case kTagShort:
    case kBitsTag:
    case kBoolTag:
    case kIntTag:
    case kListTag:
    case kNullTag:
    case kOctsTag:
    case kOidTag:
    case kListLength:
      return true;
    default:
      return false;
  }
}

template <class T>
std::vector<unsigned char> EncodeOf(const T& value, std::size_t room) {
  std::vector<unsigned char> block(room);
  AsnBuf out;
  out.Init(block.data(), block.size());
  out.ResetForWrite();
  const AsnLen written = value.BEnc(out);
  if (out.WriteError() || written != out.DataLength()) std::abort();
  return {out.DataStart(), out.DataStart() + out.DataLength()};
}

template <class T>
void Exercise(const std::uint8_t* data, std::size_t size, bool markup) {
  T value;
  char errText[512];
  obgstream err(errText, sizeof errText);
  AsnBuf in;
  in.InitForRead(data, size);
  in.errStream = &err;
  DecodeEnv env;
  AsnLen counted = 0;
  try {
    value.BDec(in, counted, env);
  } catch (const DecodeError& e) {
    if (!IsRuntimeCode(e.Code())) std::abort();
    const std::string text(err.str(), static_cast<std::size_t>(err.pcount()));
    if (text != (e.Code() == kListLength ? "ERROR - Length discrepancy on sequence.\n" : "")) {
      std::abort();
    }
    PrintIt(value, markup);  // a partial value prints too
    return;
  }
  if (err.pcount() != 0) std::abort();
  PrintIt(value, markup);
  // A marker cut off after its first octet still counts two; the entry point then reports the
  // decode as failed because of the read error.
  if (in.ReadError()) return;
  if (static_cast<std::size_t>(in.ReadPos() - data) != counted) std::abort();

  const std::vector<unsigned char> first = EncodeOf(value, size * 2 + 64);

  T back;
  AsnBuf again;
  again.InitForRead(first.data(), first.size());
  DecodeEnv env2;
  AsnLen counted2 = 0;
  try {
    back.BDec(again, counted2, env2);
  } catch (const DecodeError&) {
    std::abort();
  }
  if (again.ReadError() || counted2 != first.size() || !Same(value, back)) std::abort();
  if (EncodeOf(back, first.size()) != first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t selector = data[0];
  const bool markup = (selector & 0x80) != 0;
  ++data;
  --size;
  switch (selector & 0x0F) {
    case 0:
      Exercise<AsnInt>(data, size, markup);
      break;
    case 1:
      Exercise<AsnBool>(data, size, markup);
      break;
    case 2:
      Exercise<AsnNull>(data, size, markup);
      break;
    case 3:
      Exercise<AsnOcts>(data, size, markup);
      break;
    case 4:
      Exercise<AsnBits>(data, size, markup);
      break;
    case 5:
      Exercise<AsnOid>(data, size, markup);
      break;
    case 6:
      Exercise<AsnList<AsnInt>>(data, size, markup);
      break;
    case 7:
      Exercise<AsnList<AsnOcts>>(data, size, markup);
      break;
    case 8:
      Exercise<AsnList<AsnBits>>(data, size, markup);
      break;
    case 9:
      Exercise<AsnList<AsnList<AsnOcts>>>(data, size, markup);
      break;
    case 10:
      Exercise<AsnList<AsnOid>>(data, size, markup);
      break;
    case 11:
      Exercise<AsnList<AsnBool>>(data, size, markup);
      break;
    default:
      break;
  }
  return 0;
}
