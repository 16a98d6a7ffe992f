#include "testing/pbxsim/device_answers.h"

#include <algorithm>
#include <memory>
#include <typeinfo>

#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_capability_components.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_connection_states.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_escape.h"
#include "csta/asn1/csta_get_logical_device_information.h"
#include "csta/asn1/csta_media_routeing_snapshot_services.h"
#include "csta/asn1/csta_status_reporting.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "csta/private/dozudez_private_data.h"
#include "csta/private/maint.h"

namespace pbxsim {
namespace {

using namespace CSTA3V6;

constexpr int32_t kEscape = 51;
constexpr int32_t kSnapshotDevice = 74;
constexpr int32_t kGetLogicalDeviceInformation = 201;
constexpr int kMaintApplication = 6;
constexpr int kMaintActionInfo = 0xC4;
constexpr int kCategoryGroup = 1;
constexpr int kAppearanceBasicBridged = 2;
constexpr int kGroupAttributeOther = 3;

std::string DiallingNumber(const DeviceID* device) {
  if (device == nullptr || device->deviceIdentifier == nullptr) return {};
  const AsnOcts* number = device->deviceIdentifier->get_dialingNumber();
  return number == nullptr ? std::string() : std::string(number->Text(), number->length);
}

DeviceID* NewDevice(const std::string& number) {
  auto* device = new DeviceID;
  device->deviceIdentifier = new DeviceIDChoice;
  device->deviceIdentifier->set_dialingNumber().Assign(number.c_str());
  return device;
}

PrivateDataChoiceSeq& NewPrivateItem(CSTACommonArguments& extensions) {
  if (extensions.privateData == nullptr) extensions.privateData = new AsnList<CSTAPrivateData>;
  PrivateDataChoiceSeq& seq = extensions.privateData->Append()->set_private().set_comPrivateData();
  seq.manufacturer = CstaPrivateOid();
  return seq;
}

template <class T>
const T* As(const AsnType* argument) {
  return argument != nullptr && typeid(*argument) == typeid(T) ? static_cast<const T*>(argument)
                                                               : nullptr;
}

Bytes ResultMessage(const ROIVapdu& invoke, AsnType* value) {
  CSTAMsg answer;
  RORSapdu& rors = answer.set_rOSE().set_rors_apdu();
  rors.invokeID = invoke.invokeID;
  rors.rORSapduSeq = new RORSapduSeq;
  rors.rORSapduSeq->operation_value = invoke.operation_value;
  rors.rORSapduSeq->result = value;
  Bytes out(CSTAMsg::kEncodeBlockSize);
  out.resize(answer.Encode(out.data(), out.size()));
  return out;
}

AsnType* Snapshot(const std::string& station, const std::vector<StationCall>& calls,
                  std::optional<int> queueLength) {
  auto* result = new SnapshotDeviceResult;
  result->crossRefIDorSnapshotData = new SnapshotDeviceResultChoice;
  AsnList<SnapshotDeviceResponseInfo>& data = result->crossRefIDorSnapshotData->set_snapshotData();
  auto extensions = std::make_unique<CSTACommonArguments>();
  DozudezPrivateData& octets = NewPrivateItem(*extensions).pnPrivateData;
  octets.choiceId = DozudezPrivateData::PrivateDataListCid;
  octets.dozudezPrivateDataElementList = std::make_unique<DozudezPrivateDataElementList>();
  DozudezPrivateDataElementList& elements = *octets.dozudezPrivateDataElementList;
  const int length = queueLength.value_or(static_cast<int>(calls.size()));
  if (length >= 0) {
    elements.Append()->Make<AsnInt>(DozudezPrivateDataElement::PrivCallQLenCid) = length;
  }
  for (const StationCall& call : calls) {
    SnapshotDeviceResponseInfo& info = *data.Append();
    info.connectionIdentifier = new ConnectionID;
    ConnectionIDSeq& both = info.connectionIdentifier->set_both();
    both.callID.Assign(call.callID.data(), static_cast<AsnLen>(call.callID.size()));
    both.deviceID = new LocalDeviceID;
    both.deviceID->choiceId = LocalDeviceID::staticIDCid;
    both.deviceID->value = NewDevice(call.device.empty() ? station : call.device);
    info.localCallState = new CallState;
    if (call.simpleState) {
      info.localCallState->set_simpleCallState() = *call.simpleState;
    } else {
      AsnList<LocalConnectionState>& states = info.localCallState->set_compoundCallState();
      for (int s : call.compoundState) *states.Append() = s;
    }
    if (call.route) {
      auto& sd = elements.Append()->Make<PrivSDConnectionID>(
          DozudezPrivateDataElement::PrivSDConnectionIDCid);
      sd.callID.Assign(call.callID.data(), static_cast<AsnLen>(call.callID.size()));
      sd.route = *call.route;
    }
  }
  if (elements.Count() > 0) result->extensions = extensions.release();
  return result;
}

AsnType* MulapGroup(const std::vector<std::string>& members) {
  auto* result = new GetLogicalDeviceInformationResult;
  result->deviceCategory = new DeviceCategory(kCategoryGroup);
  result->groupDeviceAttributes = new GroupDeviceAttributes;
  result->groupDeviceAttributes->SetBit(kGroupAttributeOther);
  result->hasPhysicalElement = false;
  result->appearanceAddressable = true;
  result->appearanceType = kAppearanceBasicBridged;
  result->otherPhysicalDeviceList = new AsnList<DeviceID>;
  for (const std::string& m : members) {
    DeviceID* device = NewDevice(m);
    *result->otherPhysicalDeviceList->Append() = *device;
    delete device;
  }
  return result;
}

void SetHeartbeat(DozudezPrivateData& octets, int32_t crossRef) {
  octets.choiceId = DozudezPrivateData::ACLCid;
  octets.aclMessage = std::make_unique<ACL2>();
  octets.aclMessage->application = kMaintApplication;
  octets.aclMessage->action = kMaintActionInfo;
  auto maint = std::make_unique<MAINT>();
  maint->messageType = MAINT::HeartbeatMessage;
  maint->crossRef = crossRef;
  octets.aclMessage->payload = std::move(maint);
}

AsnType* HeartbeatConfirmed(int32_t crossRef) {
  auto* result = new EscapeResult;
  SetHeartbeat(NewPrivateItem(result->set_extensions()).pnPrivateData, crossRef);
  return result;
}

}  // namespace

DeviceBook::Station& DeviceBook::At(const std::string& station) {
  for (Station& s : stations_) {
    if (s.number == station) return s;
  }
  Station& s = stations_.emplace_back();
  s.number = station;
  return s;
}

const DeviceBook::Station* DeviceBook::Find(const std::string& station) const {
  for (const Station& s : stations_) {
    if (s.number == station) return &s;
  }
  return nullptr;
}

void DeviceBook::AddCall(const std::string& station, StationCall call) {
  std::lock_guard lock(mutex_);
  At(station).calls.push_back(std::move(call));
}

void DeviceBook::RemoveCall(const std::string& station, const Bytes& callID) {
  std::lock_guard lock(mutex_);
  auto& calls = At(station).calls;
  std::erase_if(calls, [&](const StationCall& c) { return c.callID == callID; });
}

void DeviceBook::SetCallQueueLength(const std::string& station, int length) {
  std::lock_guard lock(mutex_);
  At(station).queueLength = length;
}

void DeviceBook::AddMulapGroup(const std::string& station, std::vector<std::string> members) {
  std::lock_guard lock(mutex_);
  At(station).mulapMembers = std::move(members);
}

void DeviceBook::AnswerHeartbeats(int32_t crossRef) {
  std::lock_guard lock(mutex_);
  heartbeatRef_ = crossRef;
}

std::vector<Bytes> DeviceBook::Answer(const Bytes& message) {
  CSTAMsg request;
  if (!CSTAMsg::Decode(request, message.data(), message.size())) return {};
  const ROSEapdus* rose = request.get_rOSE();
  const ROIVapdu* invoke = rose != nullptr ? rose->get_roiv_apdu() : nullptr;
  if (invoke == nullptr) return {};
  std::lock_guard lock(mutex_);
  switch (static_cast<int32_t>(invoke->operation_value)) {
    case kSnapshotDevice: {
      const auto* a = As<SnapshotDeviceArgument>(invoke->argument);
      if (a == nullptr) return {};
      const std::string number = DiallingNumber(a->snapshotObject);
      const Station* s = Find(number);
      static const std::vector<StationCall> kNoCalls;
      return {ResultMessage(*invoke, Snapshot(number, s ? s->calls : kNoCalls,
                                              s ? s->queueLength : std::nullopt))};
    }
    case kGetLogicalDeviceInformation: {
      const auto* a = As<GetLogicalDeviceInformationArgument>(invoke->argument);
      const Station* s = a != nullptr ? Find(DiallingNumber(a->device)) : nullptr;
      if (s == nullptr || s->mulapMembers.empty()) return {};
      return {ResultMessage(*invoke, MulapGroup(s->mulapMembers))};
    }
    case kEscape:
      if (!heartbeatRef_) return {};
      return {ResultMessage(*invoke, HeartbeatConfirmed(*heartbeatRef_))};
    default:
      return {};
  }
}

std::function<std::vector<Bytes>(const Bytes&)> DeviceBook::Responder(
    std::function<std::vector<Bytes>(const Bytes&)> next) {
  return [this, next = std::move(next)](const Bytes& message) {
    std::vector<Bytes> answer = Answer(message);
    if (answer.empty() && next) answer = next(message);
    return answer;
  };
}

Bytes HeartbeatInvoke(int32_t crossRef, int32_t invokeID) {
  CSTAMsg message;
  ROIVapdu& invoke = message.set_rOSE().set_roiv_apdu();
  invoke.invokeID = invokeID;
  invoke.operation_value = kEscape;
  auto* argument = new EscapeArgument;
  argument->privateData = new CSTAPrivateData;
  PrivateDataChoiceSeq& item = argument->privateData->set_private().set_comPrivateData();
  item.manufacturer = CstaPrivateOid();
  SetHeartbeat(item.pnPrivateData, crossRef);
  invoke.argument = argument;
  Bytes out(CSTAMsg::kEncodeBlockSize);
  out.resize(message.Encode(out.data(), out.size()));
  return out;
}

}  // namespace pbxsim
