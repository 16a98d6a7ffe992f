// Fuzzes the decoders of the common CSTA types: the first octet picks the type, the rest is its
// BER encoding. What decodes is printed in both modes, copied (the copy must outlive its
// source), encoded, and must decode from that encoding to a value that encodes the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "csta/asn1/csta_call_control.h"
#include "csta/asn1/csta_device_feature_types.h"
#include "csta/asn1/csta_shared_elements.h"
#include "csta/asn1/csta_status_reporting.h"
#include "csta/runtime/asn.h"

namespace {

using namespace CSTA3V6;

char printBuffer[65536];

void PrintIt(const AsnType& value) {
  for (bool markup : {false, true}) {
    obgstream os(printBuffer, sizeof printBuffer);
    os.markup = markup;
    os.indentStep = 4;
    os.indented = true;
    os << value;
  }
}

template <class T>
std::vector<unsigned char> EncodeOrAbort(const T& value, std::size_t room) {
  std::vector<unsigned char> block(room);
  AsnBuf out;
  out.Init(block.data(), block.size());
  out.ResetForWrite();
  const AsnLen written = value.BEnc(out);
  if (out.WriteError() || written != out.DataLength()) std::abort();
  return {out.DataStart(), out.DataStart() + out.DataLength()};
}

template <class T>
bool DecodeInto(T& value, const unsigned char* data, std::size_t size, AsnLen& counted) {
  AsnBuf in;
  in.InitForRead(data, size);
  DecodeEnv env;
  try {
    value.BDec(in, counted, env);
  } catch (const DecodeError& e) {
    if (e.Code() >= 0) std::abort();
    return false;
  }
  return !in.ReadError();
}

template <class T>
void Exercise(const std::uint8_t* data, std::size_t size) {
  auto value = std::make_unique<T>();
  AsnLen counted = 0;
  const bool ok = DecodeInto(*value, data, size, counted);
  PrintIt(*value);  // a partial value prints too
  if (!ok) return;
  if (counted > size) std::abort();

  auto copy = std::make_unique<T>(*value);
  const std::size_t room = size * 2 + 64;
  const std::vector<unsigned char> first = EncodeOrAbort(*value, room);
  value.reset();
  if (EncodeOrAbort(*copy, room) != first) std::abort();
  PrintIt(*copy);

  T back;
  AsnLen counted2 = 0;
  if (!DecodeInto(back, first.data(), first.size(), counted2)) std::abort();
  if (counted2 != first.size()) std::abort();
  if (EncodeOrAbort(back, room) != first) std::abort();
}

using Exerciser = void (*)(const std::uint8_t*, std::size_t);

constexpr Exerciser kTypes[] = {
    &Exercise<ProgressIndicator>,
    &Exercise<NetworkCapability>,
    &Exercise<ServicesPermitted>,
    &Exercise<GlobalCallData>,
    &Exercise<ThreadData>,
    &Exercise<CallLinkageData>,
    &Exercise<CallLinkageDataList>,
    &Exercise<MonitorCrossRefID>,
    &Exercise<MonitorFilter>,
    &Exercise<CallState>,
    &Exercise<AsnList<CallMediaInfoListSeq>>,
    &Exercise<AsnList<DeviceMediaInfoListSeq>>,
    &Exercise<AsnList<SnapshotDeviceResponseInfo>>,
    &Exercise<AsnList<SnapshotCallResponseInfo>>,
    &Exercise<RouteingCrossRefID>,
    &Exercise<UserData>,
    &Exercise<AsnList<ForwardListSeq>>,
    &Exercise<DisplayAttributeList>,
    &Exercise<ControlData>,
    &Exercise<IOCrossRefID>,
    &Exercise<RetryValue>,
    &Exercise<AttributeInfo>,
    &Exercise<ChargingInfo>,
    &Exercise<AsnList<AuditoryApparatusListSeq>>,
    &Exercise<Volume>,
    &Exercise<MicrophoneGain1>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  constexpr std::size_t kCount = sizeof kTypes / sizeof kTypes[0];
  kTypes[data[0] % kCount](data + 1, size - 1);
  return 0;
}
