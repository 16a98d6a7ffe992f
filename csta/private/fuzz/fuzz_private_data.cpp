// Decodes arbitrary private octets as DozudezPrivateData, prints them, re-encodes them, and
// decodes and prints the re-encoding. Every encoder must report exactly what it wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "csta/private/dozudez_private_data.h"

namespace {

using namespace CSTA3V6;

void Check(bool ok) {
  if (!ok) std::abort();
}

void PrintBoth(const DozudezPrivateData& d) {
  static std::vector<char> text(32768);
  for (bool markup : {false, true}) {
    obgstream os(text.data(), text.size());
    os.markup = markup;
    os.indentStep = 2;
    os.indented = true;
    os << d;
  }
}

bool Decode(const unsigned char* data, std::size_t size, DozudezPrivateData& d) {
  AsnBuf b;
  b.InitForRead(data, size);
  DecodeEnv env;
  AsnLen consumed = 0;
  try {
    d.BDecContent(b, 0x04000000, size, consumed, env);
  } catch (const DecodeError&) {
    return false;
  }
  Check(consumed == size);
  return true;
}

PrivBytes Encode(const DozudezPrivateData& d) {
  PrivBytes assembled;
  Check(d.EncodePrivate(assembled) == assembled.size());
  std::vector<unsigned char> block(assembled.size() + 16);
  AsnBuf b;
  b.Init(block.data(), block.size());
  b.ResetForWrite();
  const AsnLen n = d.BEncContent(b);
  Check(!b.WriteError());
  Check(n == b.DataLength() && n == assembled.size());
  Check(PrivBytes(b.DataStart(), b.DataStart() + n) == assembled);
  return assembled;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DozudezPrivateData d;
  if (!Decode(data, size, d)) return 0;
  PrintBoth(d);
  const DozudezPrivateData copy(d);
  const PrivBytes out = Encode(d);
  Check(Encode(copy) == out);

  DozudezPrivateData again;
  if (Decode(out.data(), out.size(), again)) {
    PrintBoth(again);
    Encode(again);
  }
  return 0;
}
