#include "testing/pbxsim/call_road.h"

#include <memory>
#include <typeinfo>

#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_status_reporting.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "csta/msg/operation_types.h"

namespace pbxsim {
namespace {

using namespace CSTA3V6;

template <class Choice>
void Choose(Choice& choice, int id, AsnType* value) {
  delete choice.value;
  choice.choiceId = id;
  choice.value = value;
}

// The plain result of a request whose result is a CHOICE of extensions and noData.
template <class Result>
AsnType* NoData() {
  auto* result = new Result;
  Choose(*result, Result::noDataCid, new AsnNull);
  return result;
}

ConnectionID* CallAt(const Bytes& callID, const DeviceID* device) {
  auto* connection = new ConnectionID;
  if (device == nullptr) {
    auto* id = new AsnOcts;
    id->Set(callID.data(), static_cast<AsnLen>(callID.size()));
    Choose(*connection, ConnectionID::callIDCid, id);
    return connection;
  }
  auto* both = new ConnectionIDSeq;
  both->callID.Set(callID.data(), static_cast<AsnLen>(callID.size()));
  both->deviceID = new LocalDeviceID;
  Choose(*both->deviceID, LocalDeviceID::staticIDCid, new DeviceID(*device));
  Choose(*connection, ConnectionID::bothCid, both);
  return connection;
}

ConnectionID* Copy(const ConnectionID* connection) {
  return connection ? new ConnectionID(*connection) : new ConnectionID;
}

// The dialling number of a device, or nothing when it is given otherwise.
Bytes DiallingNumber(const DeviceID* device) {
  if (device == nullptr || device->deviceIdentifier == nullptr) return {};
  const DeviceIDChoice& id = *device->deviceIdentifier;
  if (id.choiceId != DeviceIDChoice::dialingNumberCid || id.value == nullptr) return {};
  const auto& octets = static_cast<const AsnOcts&>(*id.value);
  return Bytes(octets.data, octets.data + octets.length);
}

template <class Result>
Result* Empty() {
  return new Result;
}

// The argument as the type bound to its operation, or null.
template <class T>
const T* As(const AsnType* argument) {
  return argument != nullptr && typeid(*argument) == typeid(T) ? static_cast<const T*>(argument)
                                                               : nullptr;
}

}  // namespace

void CallRoad::SetAfterMakeCall(AfterMakeCall after) {
  std::lock_guard lock(mutex_);
  after_ = std::move(after);
}

std::function<std::vector<Bytes>(const Bytes&)> CallRoad::Responder() {
  return [this](const Bytes& message) { return Answer(message); };
}

std::vector<Bytes> CallRoad::Answer(const Bytes& message) {
  CSTAMsg request;
  if (!CSTAMsg::Decode(request, message.data(), message.size())) return {};
  if (request.choiceId != CSTAMsg::rOSECid || request.value == nullptr) return {};
  const auto& rose = static_cast<const ROSEapdus&>(*request.value);
  if (rose.choiceId != ROSEapdus::roiv_apduCid || rose.value == nullptr) return {};
  const auto& invoke = static_cast<const ROIVapdu&>(*rose.value);
  const AsnType* argument = invoke.argument;
  const std::int32_t op = invoke.operation_value;

  std::unique_lock lock(mutex_);
  std::unique_ptr<AsnType> result;
  MadeCall made;
  auto newCall = [&] {
    const std::uint16_t n = next_call_++;
    if (next_call_ == 0) next_call_ = 1;
    return Bytes{static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
  };
  switch (op) {
    case 1:
      result.reset(NoData<AlternateCallResult>());
      break;
    case 2:
      result.reset(NoData<AnswerCallResult>());
      break;
    case 4:
      result.reset(NoData<ClearCallResult>());
      break;
    case 5:
      result.reset(NoData<ClearConnectionResult>());
      break;
    case 6: {
      const auto* a = As<ConferenceCallArgument>(argument);
      if (!a) return {};
      auto* r = new ConferenceCallResult;
      r->conferenceCall = Copy(a->heldCall);
      result.reset(r);
      break;
    }
    case 7: {
      const auto* a = As<ConsultationCallArgument>(argument);
      if (!a) return {};
      auto* r = new ConsultationCallResult;
      r->initiatedCall = CallAt(newCall(), nullptr);
      result.reset(r);
      break;
    }
    case 9:
      result.reset(NoData<HoldCallResult>());
      break;
    case 10: {
      const auto* a = As<MakeCallArgument>(argument);
      if (!a || !a->callingDevice) return {};
      made.callID = newCall();
      made.callingDevice = DiallingNumber(a->callingDevice);
      made.calledDevice = DiallingNumber(a->calledDirectoryNumber);
      auto* r = new MakeCallResult;
      r->callingDevice = CallAt(made.callID, a->callingDevice);
      result.reset(r);
      break;
    }
    case 11: {
      const auto* a = As<MakePredictiveCallArgument>(argument);
      if (!a || !a->callingDevice) return {};
      auto* r = new MakePredictiveCallResult;
      r->initiatedCall = CallAt(newCall(), a->callingDevice);
      result.reset(r);
      break;
    }
    case 13:
      result.reset(NoData<ReconnectCallResult>());
      break;
    case 14:
      result.reset(NoData<RetrieveCallResult>());
      break;
    case 16: {
      const auto* a = As<TransferCallArgument>(argument);
      if (!a) return {};
      auto* r = new TransferCallResult;
      r->transferredCall = Copy(a->activeCall);
      result.reset(r);
      break;
    }
    case 18:
      result.reset(Empty<ParkCallResult>());
      break;
    case 20: {
      const auto* a = As<SingleStepConfArgument>(argument);
      if (!a) return {};
      auto* r = new SingleStepConfResult;
      r->conferencedCall = Copy(a->activeCall);
      result.reset(r);
      break;
    }
    case 50: {
      const auto* a = As<SingleStepTransArgument>(argument);
      if (!a) return {};
      auto* r = new SingleStepTransResult;
      r->transferredCall = CallAt(newCall(), a->tranferredTo);
      result.reset(r);
      break;
    }
    case 74: {
      // The switch knows no call at the device.
      auto* r = new SnapshotDeviceResult;
      r->crossRefIDorSnapshotData = new SnapshotDeviceResultChoice;
      Choose(*r->crossRefIDorSnapshotData, SnapshotDeviceResultChoice::snapshotDataCid,
             new AsnList<SnapshotDeviceResponseInfo>);
      result.reset(r);
      break;
    }
    case 75: {
      auto* r = new SnapshotCallResult;
      r->crossRefIDorSnapshotData = new SnapshotCallResultChoice;
      Choose(*r->crossRefIDorSnapshotData, SnapshotCallResultChoice::snapshotDataCid,
             new AsnList<SnapshotCallResponseInfo>);
      result.reset(r);
      break;
    }
    case 214:
      result.reset(NoData<AcceptCallResult>());
      break;
    case 215:
      result.reset(Empty<CallBackResult>());
      break;
    case 216:
      result.reset(Empty<CallBackMessageResult>());
      break;
    case 217:
      result.reset(NoData<CamponCallResult>());
      break;
    case 218:
      result.reset(NoData<DeflectCallResult>());
      break;
    case 219:
      result.reset(NoData<DialDigitsResult>());
      break;
    case 220:
      result.reset(Empty<DirectedPickupCallResult>());
      break;
    case 221:
      result.reset(Empty<GroupPickupCallResult>());
      break;
    case 222:
      result.reset(Empty<IntrudeCallResult>());
      break;
    case 223: {
      const auto* a = As<JoinCallArgument>(argument);
      if (!a) return {};
      auto* r = new JoinCallResult;
      r->conferencedCall = Copy(a->activeCall);
      result.reset(r);
      break;
    }
    case 230:
      result.reset(NoData<AssociateDataResult>());
      break;
    case 231:
      result.reset(NoData<CancelTelephonyTonesResult>());
      break;
    case 232:
      result.reset(NoData<GenerateDigitsResult>());
      break;
    case 233:
      result.reset(NoData<GenerateTelephonyTonesResult>());
      break;
    case 234:
      result.reset(NoData<SendUserInfoResult>());
      break;
    case 244:
      result.reset(Empty<AttachMediaServiceResult>());
      break;
    case 245:
      result.reset(NoData<DetachMediaServiceResult>());
      break;
    case 248: {
      auto* r = new RouteRegisterResult;
      r->routeRegisterReqID.Set("1");
      result.reset(r);
      break;
    }
    case 250:
      result.reset(NoData<RouteRegisterCancelResult>());
      break;
    default:
      return {};
  }
  AfterMakeCall after = op == 10 ? after_ : AfterMakeCall();
  lock.unlock();

  CSTAMsg answer;
  auto* answerRose = new ROSEapdus;
  answer.choiceId = CSTAMsg::rOSECid;
  answer.value = answerRose;
  auto* rors = new RORSapdu;
  Choose(*answerRose, ROSEapdus::rors_apduCid, rors);
  rors->invokeID = invoke.invokeID;
  rors->rORSapduSeq = new RORSapduSeq;
  rors->rORSapduSeq->operation_value = op;
  rors->rORSapduSeq->result = result.release();
  Bytes out(CSTAMsg::kEncodeBlockSize);
  out.resize(answer.Encode(out.data(), out.size()));
  if (out.empty()) return {};
  std::vector<Bytes> messages{std::move(out)};
  if (after) {
    for (Bytes& m : after(made)) messages.push_back(std::move(m));
  }
  return messages;
}

}  // namespace pbxsim
