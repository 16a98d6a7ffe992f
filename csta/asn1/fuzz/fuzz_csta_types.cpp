// Feeds arbitrary octets to the decoders of the common generated types. The first octet picks
// the type. A value that decodes must encode, decode again from its encoding and encode to the
// same octets, copy, and print without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "csta/asn1/csta_application_context_information.h"
#include "csta/asn1/csta_application_context_information_csta3.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_connection_states.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_media_services.h"
#include "csta/asn1/csta_security.h"
#include "csta/asn1/csta_switching_function_objects.h"
#include "csta/asn1/information_framework.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6 {
namespace {

void CountCall(AsnOcts* /*callId*/) {}

template <class T>
bool DecodeInto(T& value, const unsigned char* data, std::size_t size) {
  char text[512];
  obgstream err(text, sizeof text);
  AsnBuf b;
  b.InitForRead(data, size);
  b.errStream = &err;
  b.callIdHook = &CountCall;
  DecodeEnv env;
  AsnLen n = 0;
  try {
    value.BDec(b, n, env);
    return !b.ReadError();
  } catch (const DecodeError&) {
    return false;
  }
}

template <class T>
std::vector<unsigned char> EncodeOf(const T& value) {
  static unsigned char block[1 << 16];
  AsnBuf b;
  b.Init(block, sizeof block);
  b.ResetForWrite();
  value.BEnc(b);
  if (b.WriteError()) std::abort();
  return std::vector<unsigned char>(b.DataStart(), b.DataStart() + b.DataLength());
}

template <class T>
void Exercise(const unsigned char* data, std::size_t size) {
  T value;
  if (!DecodeInto(value, data, size)) return;
  const auto first = EncodeOf(value);
  T again;
  if (!DecodeInto(again, first.data(), first.size())) std::abort();
  if (EncodeOf(again) != first) std::abort();
  T copy(value);
  T assigned;
  assigned = again;
  if (EncodeOf(copy) != first || EncodeOf(assigned) != first) std::abort();
  static char text[32768];
  for (bool markup : {false, true}) {
    obgstream os(text, sizeof text);
    os.markup = markup;
    os.indentStep = 4;
    os.indented = true;
    os << value;
  }
}

}  // namespace
}  // namespace CSTA3V6

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace CSTA3V6;
  if (size < 1) return 0;
  const unsigned char* p = data + 1;
  const std::size_t n = size - 1;
  switch (data[0] % 12) {
    case 0: Exercise<DeviceID>(p, n); break;
    case 1: Exercise<CallingDeviceID>(p, n); break;
    case 2: Exercise<RedirectionDeviceID>(p, n); break;
    case 3: Exercise<ConnectionID>(p, n); break;
    case 4: Exercise<AsnList<ConnectionListSeq>>(p, n); break;
    case 5: Exercise<MediaCallCharacteristics>(p, n); break;
    case 6: Exercise<CSTASecurityData>(p, n); break;
    case 7: Exercise<CSTAObject>(p, n); break;
    case 8: Exercise<Name>(p, n); break;
    case 9: Exercise<ACSEUserInformationForCSTA>(p, n); break;
    case 10: Exercise<ACSEUserInformationForCSTAC2>(p, n); break;
    case 11: Exercise<LocalConnectionState>(p, n); break;
  }
  return 0;
}
