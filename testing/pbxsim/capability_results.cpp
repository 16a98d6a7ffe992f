#include "testing/pbxsim/capability_results.h"

#include <vector>

#include "testing/pbxsim/event_octets.h"

namespace pbxsim {
namespace {

using namespace octets;  // NOLINT: the pieces every result is built of

// The contents of a bit string of n bits, all set.
Bytes AllBits(int n) {
  Bytes c{static_cast<uint8_t>(n % 8 ? 8 - n % 8 : 0)};
  for (int i = 0; i < n; i += 8) {
    const int bits = n - i < 8 ? n - i : 8;
    c.push_back(static_cast<uint8_t>(0xFF << (8 - bits)));
  }
  return c;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) Append(all, p);
  return all;
}

Bytes Bits(uint8_t tag, int n) { return Tlv(tag, {AllBits(n)}); }
Bytes Int(uint8_t tag, int32_t v) { return Tlv(tag, {IntegerContent(v)}); }
Bytes Bool(uint8_t tag, bool v) { return Tlv(tag, {Bytes{static_cast<uint8_t>(v ? 0xFF : 0)}}); }

// The contents of a capability list: element i under [i], with the bit counts given.
Bytes ListContent(const std::vector<int>& bits) {
  Bytes c;
  for (size_t i = 0; i < bits.size(); ++i) Append(c, Bits(static_cast<uint8_t>(0x80 + i), bits[i]));
  return c;
}

// The bit count of every service or event of each family, in list order.
const std::vector<int> kMonitoringServ = {2, 14, 4};
const std::vector<int> kSnapshotServ = {14, 12, 8, 11};
const std::vector<int> kRouteingServ = {10, 2, 1, 4, 6, 7, 15, 7, 4};
const std::vector<int> kCallControlServ = {6,  13, 10, 11, 10, 4,  12, 12, 13, 29, 11, 5, 15,
                                           15, 5,  10, 15, 26, 35, 8,  9,  4,  11, 13, 13};
const std::vector<int> kCallControlEvts = {8, 7,  8,  21, 9, 6,  11, 9, 10,
                                           7, 43, 33, 9,  8, 10, 7,  7, 21};
const std::vector<int> kCallAssociatedServ = {9, 3, 11, 126, 4};
const std::vector<int> kCallAssociatedEvts = {11, 13, 4, 126, 6};
const std::vector<int> kMediaServ = {19, 9};
const std::vector<int> kMediaEvts = {7, 7};
const std::vector<int> kLogicalServ = {4, 4, 4, 4, 8, 3, 3, 2, 6, 21, 2, 2, 18, 4, 6, 3, 6, 17, 3};
const std::vector<int> kLogicalEvts = {8, 5, 5, 4, 4, 7, 2, 1, 1, 1, 1, 5, 18, 1};
const std::vector<int> kPhysDevServ = {3, 20, 9, 6, 3,   6, 9, 4, 4, 3, 7, 3,
                                       4, 5,  7, 2, 208, 4, 5, 3, 7, 3, 7};
const std::vector<int> kPhysDevEvts = {4, 3, 4, 1, 206, 2, 3, 1, 7, 1, 3};
const std::vector<int> kIOServicesServ = {4, 1, 2, 2, 2, 10, 3, 8, 10, 7, 15, 2, 2};
const std::vector<int> kDataCollectionServ = {44, 2, 2, 2, 9, 2, 2};
const std::vector<int> kVoiceUnitServ = {2, 2, 9, 30, 13, 6, 4, 4, 9, 2, 3, 4};
const std::vector<int> kVoiceUnitEvts = {6, 6, 5, 6, 5, 5, 7};
const std::vector<int> kCdrServ = {5, 57, 3, 5, 8};
const std::vector<int> kVendorSpecificServ = {2, 2, 2, 3, 1};
const std::vector<int> kSystemStatusServ = {11, 17, 2, 2, 13, 13, 2, 2};
const std::vector<int> kDeviceMaintEvts = {2, 2, 2};

// getLogicalDeviceInformation, getPhysicalDeviceInformation, getSwitchingFunctionCaps (the
// NULL), getSwitchingFunctionDevices, switchingFunctionDevices.
Bytes CapExchangeContent() {
  return Concat({Bits(0x80, 22), Bits(0x81, 9), Tlv(0x05, {}), Bits(0x82, 14), Bits(0x83, 6)});
}

Bytes StatusReportingContent() {
  return Concat({Tlv(0xA0, {ListContent(kMonitoringServ)}), Tlv(0xA1, {ListContent(kSnapshotServ)}),
                 Tlv(0xA2, {ListContent(kSystemStatusServ)})});
}

// The eight event filters of a monitor, every event filterable.
Bytes MonitorFilterContent() {
  return Concat({Bits(0x80, 18), Bits(0x86, 5), Bits(0x87, 2), Bits(0x88, 11), Bits(0x89, 14),
                 Bits(0x83, 3), Bits(0x85, 7), Bits(0x84, 1)});
}

Bytes ServEvtsContent() {
  const Bytes plain[] = {
      CapExchangeContent(),
      ListContent(kSystemStatusServ),
      ListContent(kMonitoringServ),
      ListContent(kSnapshotServ),
      ListContent(kCallControlServ),
      ListContent(kCallControlEvts),
      ListContent(kCallAssociatedServ),
      ListContent(kCallAssociatedEvts),
      ListContent(kMediaServ),
      ListContent(kMediaEvts),
      ListContent(kRouteingServ),
      ListContent(kPhysDevServ),
      ListContent(kPhysDevEvts),
      ListContent(kLogicalServ),
      ListContent(kLogicalEvts),
      ListContent(kDeviceMaintEvts),
      ListContent(kIOServicesServ),
      ListContent(kDataCollectionServ),
      ListContent(kVoiceUnitServ),
      ListContent(kVoiceUnitEvts),
      ListContent(kCdrServ),
      ListContent(kVendorSpecificServ),
      Bits(0x80, 8),  // the private events, a plain bit string
      StatusReportingContent(),
  };
  Bytes c;
  uint8_t tag = 0xA0;
  for (const Bytes& list : plain) Append(c, Tlv(tag++, {list}));
  return c;
}

Bytes IntegerList(uint8_t tag, std::initializer_list<int32_t> values) {
  Bytes c;
  for (int32_t v : values) Append(c, Int(0x02, v));
  return Tlv(tag, {c});
}

Bytes MediaServiceCapsList(uint8_t tag) {
  // A voice unit and a data modem, each with version, instance, every connection mode and
  // media stream IDs.
  return Tlv(tag, {Tlv(0x30, {Int(0x0A, 0), Int(0x02, 1), Tlv(0x04, {Octets("VU1")}),
                              Bits(0x03, 10), Bool(0x01, true)}),
                   Tlv(0x30, {Int(0x0A, 1), Int(0x02, 2), Tlv(0x04, {Octets("MODEM1")}),
                              Bits(0x03, 10), Bool(0x01, true)})});
}

Bytes MaxLengthContent() {
  Bytes c;
  for (int32_t v : {32, 16, 16, 16, 8, 32, 254, 32, 128, 20, 20, 64}) Append(c, Int(0x02, v));
  return c;
}

Bytes FilterThresholdContent() {
  Bytes c;
  for (int i = 0; i < 145; ++i) Append(c, Int(0x02, 100 + i));
  return c;
}

Bytes DeviceList(uint8_t tag, std::initializer_list<const char*> devices) {
  Bytes c;
  for (const char* d : devices) Append(c, Device(d));
  return Tlv(tag, {c});
}

Bytes RoseResult(int32_t operation, int32_t invoke_id, const Bytes& result) {
  return Tlv(0xA2, {Int(0x02, invoke_id), Tlv(0x30, {Int(0x02, operation), result})});
}

}  // namespace

Bytes SwitchingFunctionCapsResult() {
  return Tlv(
      0x30,
      {
          Tlv(0x16, {Octets("Simulated switch 1")}),
          Tlv(0x16, {Octets("pbxsim")}),
          Bits(0x03, 2),   // profiles
          Bits(0x03, 31),  // deviceIDFormat
          Bits(0x03, 15),  // swDomainFeatures
          Bits(0x03, 2),   // swAppearanceAddressability
          Bits(0x03, 6),   // swAppearanceTypes
          Int(0x0A, 0),    // ignoreUnsupportedParameters: ignoreParameters
          Bits(0x80, 6),   // callCharacteristicsSupported
          Bits(0x81, 5),   // mediaClassSupport
          Int(0x82, 2),    // numberOfChannels
          Int(0x83, 1),    // maxChannelBind
          Bits(0x84, 1),   // miscMediaCallCharacteristics
          IntegerList(0xA5, {64, 128}),
          IntegerList(0xA6, {10, 100}),
          Int(0x87, 3),  // pauseTime
          Tlv(0x88, {Octets("20270101000000")}),
          Bits(0x89, 3),  // messageSeqNumbers
          Bits(0x8A, 3),  // timeStampMode
          Int(0x8B, 0),   // securityMode
          Bits(0x8C, 4),  // securityFormat
          Bits(0x8D, 4),  // privateDataFormat
          Bits(0x8E, 5),  // transAndConfSetup
          Tlv(0xAF, {Tlv(0xA0, {MonitorFilterContent()}), Tlv(0xA1, {MonitorFilterContent()}),
                     Tlv(0xA2, {MonitorFilterContent()}), Tlv(0xA3, {MonitorFilterContent()})}),
          Bits(0x90, 5),     // miscMonitorCaps
          Bool(0x91, true),  // correlatorDataSupported
          Int(0x92, 1),      // dynamicFeatureSupported: all
          Bits(0x9C, 2),     // callLinkageOptions, between [18] and [19]
          Bits(0x93, 2),     // aCDModels
          Bits(0x94, 4),     // agentLogOnModels
          Bits(0x95, 3),     // agentStateModels
          Int(0x0A, 1),      // connectionView: local
          Tlv(0x30, {MaxLengthContent()}),
          Tlv(0xB6, {ServEvtsContent()}),
          IntegerList(0xB7, {1, 2}),
          Int(0x98, 60),  // systemStatusTimer
          Int(0x99, 10),  // simpleThreshold
          Tlv(0xBA, {FilterThresholdContent()}),
          MediaServiceCapsList(0xBB),
          Tlv(0x7E, {}),
      });
}

Bytes LogicalDeviceInformationResult() {
  return Tlv(
      0x30,
      {
          Int(0x80, 5),  // deviceCategory: station
          Bits(0x81, 4),
          Int(0x82, 10),               // namedDeviceTypes: station
          Tlv(0xA3, {Device("100")}),  // shortFormDeviceID
          Bool(0x01, true),            // hasPhysicalElement
          Bits(0x03, 2),               // acdModels
          Bits(0x84, 4),               // agentLogOnModels
          Bool(0x01, true),            // appearanceAddressable
          Int(0x0A, 1),                // appearanceType: basicStandard
          Tlv(0xA5, {Tlv(0x04, {Octets("100-1")}), Tlv(0x04, {Octets("100-2")})}),
          DeviceList(0xA6, {"100"}),
          Bits(0x87, 5),
          DeviceList(0xA8, {"600", "601"}),
          Int(0x89, 4),
          Int(0x8A, 5),
          Int(0x8B, 2),
          Int(0x8C, 4),
          Int(0x8D, 6),
          Int(0x8E, 6),
          Bits(0x8F, 5),
          Tlv(0xB0, {MonitorFilterContent()}),
          Tlv(0xB1, {MonitorFilterContent()}),
          Tlv(0xB2, {MonitorFilterContent()}),
          Tlv(0xB3, {MonitorFilterContent()}),
          Bits(0x94, 5),
          MediaServiceCapsList(0xB5),
          IntegerList(0xB6, {64, 128}),
          IntegerList(0xB7, {10, 100}),
          Int(0x98, 2),
          Int(0x99, 1),
          Tlv(0xBA, {ListContent(kRouteingServ)}),
          Tlv(0xBB, {Tlv(0xA0, {ListContent(kCallControlServ)}),
                     Tlv(0xA1, {ListContent(kCallAssociatedServ)}),
                     Tlv(0xA2, {ListContent(kLogicalServ)}), Tlv(0xA3, {ListContent(kMediaServ)}),
                     Tlv(0xA4, {ListContent(kIOServicesServ)}),
                     Tlv(0xA5, {ListContent(kDataCollectionServ)}),
                     Tlv(0xA6, {ListContent(kVoiceUnitServ)})}),
          Tlv(0xBC, {Tlv(0xA0, {ListContent(kCallControlEvts)}),
                     Tlv(0xA1, {ListContent(kCallAssociatedEvts)}),
                     Tlv(0xA2, {ListContent(kLogicalEvts)}), Tlv(0xA3, {ListContent(kMediaEvts)}),
                     Tlv(0xA4, {ListContent(kVoiceUnitEvts)})}),
          Tlv(0xBD, {ListContent(kDeviceMaintEvts)}),
          Tlv(0x7E, {}),
      });
}

Bytes PhysicalDeviceInformationResult() {
  return Tlv(0x30, {
                       Int(0x80, 5),  // deviceCategory: station
                       Bits(0x81, 4),
                       Int(0x82, 10),     // namedDeviceTypes: station
                       Bool(0x01, true),  // hasLogicalElement
                       DeviceList(0xA3, {"100"}),
                       Tlv(0x84, {Octets("Desk phone 3")}),
                       Tlv(0xA5, {MonitorFilterContent()}),
                       Tlv(0xA6, {MonitorFilterContent()}),
                       Tlv(0xA7, {MonitorFilterContent()}),
                       Tlv(0xA8, {MonitorFilterContent()}),
                       Int(0x89, 1),
                       Int(0x8A, 24),
                       Int(0x8B, 24),
                       Int(0x8C, 8),
                       Tlv(0xAD, {ListContent(kPhysDevServ)}),
                       Tlv(0xAE, {ListContent(kPhysDevEvts)}),
                       Tlv(0x7E, {}),
                   });
}

std::optional<Bytes> CapabilityResultMessage(int32_t operation, int32_t invoke_id) {
  switch (operation) {
    case 201:
      return RoseResult(operation, invoke_id, LogicalDeviceInformationResult());
    case 202:
      return RoseResult(operation, invoke_id, PhysicalDeviceInformationResult());
    case 203:
      return RoseResult(operation, invoke_id, SwitchingFunctionCapsResult());
    default:
      return std::nullopt;
  }
}

namespace {

// Reads one identifier and definite length at p; false when they do not fit in [p, end).
bool Header(const uint8_t*& p, const uint8_t* end, uint8_t* tag, size_t* length) {
  if (end - p < 2) return false;
  *tag = *p++;
  size_t n = *p++;
  if (n & 0x80) {
    const int count = n & 0x7F;
    if (count == 0 || count > 3 || end - p < count) return false;
    n = 0;
    for (int i = 0; i < count; ++i) n = n << 8 | *p++;
  }
  *length = n;
  return static_cast<size_t>(end - p) >= n;
}

bool Integer(const uint8_t*& p, const uint8_t* end, int32_t* value) {
  uint8_t tag;
  size_t n;
  if (!Header(p, end, &tag, &n) || tag != 0x02 || n == 0 || n > 4) return false;
  uint32_t v = (*p & 0x80) ? 0xFFFFFFFFu : 0;
  for (size_t i = 0; i < n; ++i) v = v << 8 | *p++;
  *value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

std::optional<Bytes> CapabilityReplyTo(const Bytes& message) {
  const uint8_t* p = message.data();
  const uint8_t* end = p + message.size();
  uint8_t tag;
  size_t n;
  int32_t invoke_id, operation;
  if (!Header(p, end, &tag, &n) || tag != 0xA1) return std::nullopt;
  end = p + n;
  if (!Integer(p, end, &invoke_id)) return std::nullopt;
  if (p < end && *p == 0x80) {  // a linked ID
    if (!Header(p, end, &tag, &n)) return std::nullopt;
    p += n;
  }
  if (!Integer(p, end, &operation)) return std::nullopt;
  return CapabilityResultMessage(operation, invoke_id);
}

}  // namespace pbxsim
