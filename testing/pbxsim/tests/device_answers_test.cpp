// The simulated PBX's answers to the device queries, read back through the codec: the calls of
// a station with their private data, a MULAP group, and the confirmation of the heartbeat.
#include "testing/pbxsim/device_answers.h"

#include <gtest/gtest.h>

#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_capability_components.h"
#include "csta/asn1/csta_common_arguments.h"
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

DeviceID* Device(const char* number) {
  auto* d = new DeviceID;
  d->deviceIdentifier = new DeviceIDChoice;
  d->deviceIdentifier->set_dialingNumber().Assign(number);
  return d;
}

// An invoke of the operation with the argument, as a provider sends it.
template <class Argument>
Bytes Invoke(int32_t operation, Argument* argument) {
  CSTAMsg msg;
  ROIVapdu& invoke = msg.set_rOSE().set_roiv_apdu();
  invoke.invokeID = 33;
  invoke.operation_value = operation;
  invoke.argument = argument;
  Bytes out(CSTAMsg::kEncodeBlockSize);
  out.resize(msg.Encode(out.data(), out.size()));
  return out;
}

// The decoded result value of the one answer, checked against the invoke.
template <class T>
const T* AnswerValue(const std::vector<Bytes>& answer, CSTAMsg& decoded, int32_t operation) {
  if (answer.size() != 1) return nullptr;
  if (!CSTAMsg::Decode(decoded, answer[0].data(), answer[0].size())) return nullptr;
  const RORSapdu* r = decoded.get_rOSE() ? decoded.get_rOSE()->get_rors_apdu() : nullptr;
  if (r == nullptr || r->invokeID != 33 || r->rORSapduSeq == nullptr ||
      r->rORSapduSeq->operation_value != operation) {
    return nullptr;
  }
  return dynamic_cast<const T*>(r->rORSapduSeq->result);
}

Bytes SnapshotOf(const char* station) {
  auto* a = new SnapshotDeviceArgument;
  a->snapshotObject = Device(station);
  return Invoke(74, a);
}

TEST(DeviceBookTest, AStationsSnapshotCarriesItsCallsRoutesAndQueueLength) {
  DeviceBook book;
  book.AddCall("3101", {.callID = {0x01}, .simpleState = 51});
  book.AddCall("3101", {.callID = {0x00, 0x02}, .compoundState = {2, 3}, .route = 0});
  CSTAMsg decoded;
  const auto* r = AnswerValue<SnapshotDeviceResult>(book.Answer(SnapshotOf("3101")), decoded, 74);
  ASSERT_NE(r, nullptr);
  const AsnList<SnapshotDeviceResponseInfo>* data = r->crossRefIDorSnapshotData->get_snapshotData();
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->Count(), 2);
  const ConnectionIDSeq* first = data->At(0)->connectionIdentifier->get_both();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->callID.length, 1u);
  EXPECT_EQ(static_cast<int32_t>(*data->At(0)->localCallState->get_simpleCallState()), 51);
  ASSERT_NE(data->At(1)->localCallState->get_compoundCallState(), nullptr);
  EXPECT_EQ(data->At(1)->localCallState->get_compoundCallState()->Count(), 2);
  // PrivCallQLen with the number of calls, then one PrivSDConnectionID for the routed call.
  ASSERT_NE(r->extensions, nullptr);
  const auto* seq = r->extensions->privateData->At(0)->get_private()->get_comPrivateData();
  ASSERT_EQ(seq->pnPrivateData.choiceId, DozudezPrivateData::PrivateDataListCid);
  const DozudezPrivateDataElementList& elements = *seq->pnPrivateData.dozudezPrivateDataElementList;
  ASSERT_EQ(elements.Count(), 2);
  ASSERT_NE(elements.At(0)->callQLen(), nullptr);
  EXPECT_EQ(static_cast<int32_t>(*elements.At(0)->callQLen()), 2);
  ASSERT_NE(elements.At(1)->sdConnectionID(), nullptr);
  ASSERT_EQ(elements.At(1)->sdConnectionID()->callID.length, 2u);
  EXPECT_EQ(elements.At(1)->sdConnectionID()->callID.data[1], 0x02);
  EXPECT_EQ(static_cast<int32_t>(elements.At(1)->sdConnectionID()->route), 0);

  // A set queue length replaces the count; an unknown station has no calls.
  book.SetCallQueueLength("3101", 5);
  CSTAMsg again;
  r = AnswerValue<SnapshotDeviceResult>(book.Answer(SnapshotOf("3101")), again, 74);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(static_cast<int32_t>(*r->extensions->privateData->At(0)
                                      ->get_private()
                                      ->get_comPrivateData()
                                      ->pnPrivateData.dozudezPrivateDataElementList->At(0)
                                      ->callQLen()),
            5);
  CSTAMsg empty;
  r = AnswerValue<SnapshotDeviceResult>(book.Answer(SnapshotOf("3999")), empty, 74);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->crossRefIDorSnapshotData->get_snapshotData()->Count(), 0);
}

TEST(DeviceBookTest, AMulapGroupAndTheHeartbeat) {
  DeviceBook book;
  book.AddMulapGroup("3101", {"3201", "3202"});
  auto* a = new GetLogicalDeviceInformationArgument;
  a->device = Device("3101");
  CSTAMsg decoded;
  const auto* r = AnswerValue<GetLogicalDeviceInformationResult>(book.Answer(Invoke(201, a)),
                                                                 decoded, 201);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(static_cast<int32_t>(*r->deviceCategory), 1);
  EXPECT_TRUE(r->groupDeviceAttributes->GetBit(3));
  EXPECT_FALSE(r->hasPhysicalElement);
  EXPECT_EQ(static_cast<int32_t>(r->appearanceType), 2);
  ASSERT_NE(r->otherPhysicalDeviceList, nullptr);
  EXPECT_EQ(r->otherPhysicalDeviceList->Count(), 2);
  // Another device's information is left to the other answers.
  auto* other = new GetLogicalDeviceInformationArgument;
  other->device = Device("3102");
  EXPECT_TRUE(book.Answer(Invoke(201, other)).empty());

  auto* escape = new EscapeArgument;
  escape->privateData = new CSTAPrivateData;
  escape->privateData->set_string().Assign("\x1A\x04\x06\xC4", 4);
  EXPECT_TRUE(book.Answer(Invoke(51, escape)).empty());  // not switched on
  book.AnswerHeartbeats(77);
  auto* again = new EscapeArgument;
  again->privateData = new CSTAPrivateData;
  again->privateData->set_string().Assign("\x1A\x04\x06\xC4", 4);
  CSTAMsg heartbeat;
  const auto* e = AnswerValue<EscapeResult>(book.Answer(Invoke(51, again)), heartbeat, 51);
  ASSERT_NE(e, nullptr);
  const CSTACommonArguments* extensions = e->get_extensions();
  ASSERT_NE(extensions, nullptr);
  const auto& octets = extensions->privateData->At(0)->get_private()->get_comPrivateData()->pnPrivateData;
  ASSERT_EQ(octets.choiceId, DozudezPrivateData::ACLCid);
  EXPECT_EQ(octets.aclMessage->application, 6);
  EXPECT_EQ(octets.aclMessage->action, 0xC4);
  const auto* maint = dynamic_cast<const MAINT*>(octets.aclMessage->payload.get());
  ASSERT_NE(maint, nullptr);
  EXPECT_EQ(maint->messageType, MAINT::HeartbeatMessage);
  EXPECT_EQ(static_cast<int32_t>(maint->crossRef), 77);
}

}  // namespace
}  // namespace pbxsim
