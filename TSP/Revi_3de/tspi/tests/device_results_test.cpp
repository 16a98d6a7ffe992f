// The line-side results of the monitor start's chain and the results that change call state
// beyond a completion: logical device information (MULAP groups, group and trunk devices, the
// service state of establish mode 2), forwarding, consultation by its requested feature,
// single-step transfer, and the escape that confirms the switch heartbeat.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TSP/Revi_3de/engine/engine_threads.h"
#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/tspi/tests/call_control_fixture.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_call_control_services.h"
#include "csta/asn1/csta_capability_components.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_device_feature_types.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_escape.h"
#include "csta/asn1/csta_get_forwarding.h"
#include "csta/asn1/csta_get_logical_device_information.h"
#include "csta/private/dozudez_private_data.h"
#include "csta/private/maint.h"
#include "platform/event_log.h"

namespace revi3de::testing {
namespace {

using namespace CSTA3V6;

using DeviceResultTest = CallControlTest;

// The result is made with new and belongs to the caller: LogicalInfo deletes it after copying the
// value, and Forwarding hangs it into the list entry.
DeviceID* Device(const std::string& number) {
  auto* device = new DeviceID;
  device->deviceIdentifier = new DeviceIDChoice;
  device->deviceIdentifier->set_dialingNumber().Assign(number.c_str());
  return device;
}

// Replaces the pointer it is given with new extensions and returns the private data inside them.
// Only the manufacturer is set; the caller still has to set the choice ID together with the member
// that goes with it.
PrivateDataChoiceSeq& PrivateItem(CSTACommonArguments*& extensions) {
  extensions = new CSTACommonArguments;
  extensions->privateData = new AsnList<CSTAPrivateData>;
  PrivateDataChoiceSeq& seq = extensions->privateData->Append()->set_private().set_comPrivateData();
  seq.manufacturer = CstaPrivateOid();
  return seq;
}

// A row names only what differs from the defaults, which stand for a device of category 0 with a
// physical element and no members.
struct Logical {
  int category = 0;
  bool other = false;  // group attribute other
  bool physical = true;
  int appearance = 1;
  int members = 0;
  bool associatedList = false;  // the members in associatedGroupList
};

// Always sets a category, so the check for a result without one builds its own.
CSTAMsg LogicalInfo(DWORD id, const Logical& l) {
  auto* r = new GetLogicalDeviceInformationResult;
  r->deviceCategory = new DeviceCategory(l.category);
  r->groupDeviceAttributes = new GroupDeviceAttributes;
  if (l.other) r->groupDeviceAttributes->SetBit(3);
  r->hasPhysicalElement = l.physical;
  r->appearanceType = l.appearance;
  // With no members neither list is present, which is not the same as an empty list.
  if (l.members > 0) {
    auto* list = new AsnList<DeviceID>;
    // Member i is named 4000 + i, so 25 members run from 4000 to 4024 and a name tells its
    // position.
    for (int i = 0; i < l.members; ++i) {
      DeviceID* d = Device(std::to_string(4000 + i));
      *list->Append() = *d;
      // The value was copied into the list's own entry just before, so the temporary device can
      // go.
      delete d;
    }
    (l.associatedList ? r->associatedGroupList : r->otherPhysicalDeviceList) = list;
  }
  return Result(id, 201, r);
}

// Picks the parameter that holds the state: p2 for LINE_ADDRESSSTATE, where p1 is the address, and
// p1 for the rest. Phone messages are left out.
std::vector<std::pair<DWORD, DWORD_PTR>> LineStates() {
  std::vector<std::pair<DWORD, DWORD_PTR>> out;
  for (const Message& m : g_messages) {
    if (m.phone) continue;
    out.emplace_back(m.message, m.message == LINE_ADDRESSSTATE ? m.p2 : m.p1);
  }
  return out;
}

// A group becomes a MULAP here by category 1, the attribute other, no physical element and
// appearance 2 together; the next test shows rows where one of these is not met.
TEST_F(DeviceResultTest, AMulapGroupInModeTwoGoesInServiceWithItsMembers) {
  dadi32Config.dwEstablishCSTAMode = 2;
  // The line starts out of service with its query open, so the result has to change both flags and
  // report the return.
  line_->bInService = 0;
  line_->bInitialQueryDone = 0;
  platform::EventLogCapture log;
  C3_OnROSE_result_getLogicalDeviceInformation(
      LogicalInfo(Pending(201, 0), {.category = 1, .other = true, .physical = false,
                                    .appearance = 2, .members = 25}),
      0);
  EXPECT_EQ(line_->bMULAP, 1u);
  EXPECT_EQ(line_->bInService, 1u);
  EXPECT_EQ(line_->bInitialQueryDone, 1u);
  EXPECT_EQ(line_->bGroupDevice, 1u);
  EXPECT_STREQ(line_->aszMULAPgroupMembers[0], "4000");
  EXPECT_STREQ(line_->aszMULAPgroupMembers[19], "4019");  // 25 reported, 20 kept
  // The order is part of the check: the line comes into service first, and the two address states
  // follow.
  EXPECT_EQ(LineStates(), (std::vector<std::pair<DWORD, DWORD_PTR>>{
                              {LINE_LINEDEVSTATE, LINEDEVSTATE_INSERVICE},
                              {LINE_ADDRESSSTATE, LINEADDRESSSTATE_INUSEONE},
                              {LINE_ADDRESSSTATE, LINEADDRESSSTATE_CAPSCHANGE}}));
  ASSERT_EQ(log.Records().size(), 1u);
  EXPECT_EQ(log.Records()[0].id, 4049u);
  // The pending entry is used up by the result and no further request is recorded.
  EXPECT_EQ(OnlyEntry(), nullptr);

  // The members of associatedGroupList, when that is the list the switch gives.
  g_messages.clear();
  // A shorter list has to replace the longer one completely. After 25 members come 2, so the entry
  // at index 2, which held 4002, must now be empty.
  C3_OnROSE_result_getLogicalDeviceInformation(
      LogicalInfo(Pending(201, 0), {.category = 1, .other = true, .physical = false,
                                    .appearance = 2, .members = 2, .associatedList = true}),
      0);
  EXPECT_STREQ(line_->aszMULAPgroupMembers[1], "4001");
  EXPECT_STREQ(line_->aszMULAPgroupMembers[2], "");
  EXPECT_TRUE(g_messages.empty());  // in service and a group device already
}

TEST_F(DeviceResultTest, DeviceCategoriesOfTheLogicalInformation) {
  // The two group rows with the attribute other each miss one MULAP condition, the appearance or
  // the absent physical element, and end as plain group devices. Category 7 takes the line out of
  // service in mode 2 but changes nothing in mode 3.
  struct Case {
    const char* name;
    DWORD mode;
    Logical info;
    DWORD group, trunk, mulap, inService;
    std::vector<std::pair<DWORD, DWORD_PTR>> messages;
  } cases[] = {
      {"acd", 3, {.category = 0}, 1, 0, 0, 1, {{LINE_ADDRESSSTATE, LINEADDRESSSTATE_CAPSCHANGE}}},
      {"group without bridged appearance", 3, {.category = 1, .other = true, .physical = false},
       1, 0, 0, 1, {{LINE_ADDRESSSTATE, LINEADDRESSSTATE_CAPSCHANGE}}},
      {"group with a physical element", 3,
       {.category = 1, .other = true, .physical = true, .appearance = 2}, 1, 0, 0, 1,
       {{LINE_ADDRESSSTATE, LINEADDRESSSTATE_CAPSCHANGE}}},
      {"network interface", 3, {.category = 2}, 0, 1, 0, 1,
       {{LINE_ADDRESSSTATE, LINEADDRESSSTATE_CAPSCHANGE}}},
      {"routeing device", 3, {.category = 4}, 0, 1, 0, 1,
       {{LINE_ADDRESSSTATE, LINEADDRESSSTATE_CAPSCHANGE}}},
      {"station", 3, {.category = 3}, 0, 0, 0, 1, {}},
      {"other outside mode 2", 3, {.category = 7}, 0, 0, 0, 1, {}},
      {"other in mode 2", 2, {.category = 7}, 0, 0, 0, 0,
       {{LINE_LINEDEVSTATE, LINEDEVSTATE_OUTOFSERVICE}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_messages.clear();
    dadi32Config.dwEstablishCSTAMode = c.mode;
    // The capability change is announced when a flag goes from 0 to 1, so the flags are cleared
    // for each row.
    line_->bGroupDevice = line_->bTrunkDevice = line_->bMULAP = 0;
    line_->bInService = 1;
    platform::EventLogCapture log;
    C3_OnROSE_result_getLogicalDeviceInformation(LogicalInfo(Pending(201, 0), c.info), 0);
    EXPECT_EQ(line_->bGroupDevice, c.group);
    EXPECT_EQ(line_->bTrunkDevice, c.trunk);
    EXPECT_EQ(line_->bMULAP, c.mulap);
    EXPECT_EQ(line_->bInService, c.inService);
    EXPECT_EQ(LineStates(), c.messages);
    // Leaving service is logged once; rows that stay in service log nothing.
    EXPECT_EQ(log.Records().size(), c.inService ? 0u : 1u);
    // A second report of the same kind announces nothing again.
    g_messages.clear();
    C3_OnROSE_result_getLogicalDeviceInformation(LogicalInfo(Pending(201, 0), c.info), 0);
    // The group and trunk rows are silent the second time because their flags are already set. The
    // row that goes out of service reports that again for each result.
    EXPECT_EQ(g_messages.size(), c.inService ? 0u : 1u);
  }
  // Without a category nothing changes.
  g_messages.clear();
  // A result fresh from its constructor, with no category set. The line keeps its state, yet the
  // pending entry is still used up.
  C3_OnROSE_result_getLogicalDeviceInformation(Result(Pending(201, 0), 201,
                                                      new GetLogicalDeviceInformationResult),
                                               0);
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(OnlyEntry(), nullptr);
}

// Each entry is a type, an on flag and a destination. A type of -1 or a null destination leaves
// that part out of the entry.
CSTAMsg Forwarding(DWORD id, std::vector<std::tuple<int, bool, const char*>> entries) {
  auto* r = new GetForwardingResult;
  for (const auto& [type, on, destination] : entries) {
    ForwardListSeq* e = r->forwardingList.Append();
    if (type >= 0) e->forwardingType = new ForwardingType(type);
    e->forwardStatus = on;
    if (destination != nullptr) e->forwardDN = Device(destination);
  }
  return Result(id, 309, r);
}

TEST_F(DeviceResultTest, ForwardingByTheFirstEntry) {
  // Only the first entry counts, so 3300 in the first row is ignored. Switching off clears the
  // destination even though the entry names one; immediate off gives mode 0, while busy stays
  // unknown whether on or off.
  struct Case {
    const char* name;
    std::vector<std::tuple<int, bool, const char*>> entries;
    DWORD mode;
    const char* destination;
    bool announced;
  } cases[] = {
      {"immediate on", {{0, true, "3200"}, {1, true, "3300"}}, LINEFORWARDMODE_UNCOND, "3200",
       true},
      {"immediate off", {{0, false, "3200"}}, 0, "", true},
      {"internal on", {{7, true, "3201"}}, LINEFORWARDMODE_UNCONDINTERNAL, "3201", true},
      {"external on", {{8, true, "3202"}}, LINEFORWARDMODE_UNCONDEXTERNAL, "3202", true},
      {"busy has no TAPI mode", {{1, true, "3203"}}, LINEFORWARDMODE_UNKNOWN, "3203", true},
      {"busy off is unknown too", {{1, false, "3203"}}, LINEFORWARDMODE_UNKNOWN, "", true},
      {"an empty list changes nothing", {}, 0x55, "old", false},
      {"a first entry without a type changes nothing", {{-1, true, "3204"}}, 0x55, "old", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_messages.clear();
    // The value 0x55 and the text old are markers: a row that still shows them proves that the
    // result did not write to the line.
    line_->dwForwardMode = 0x55;
    std::strcpy(line_->szForwardDestination, "old");
    line_->bForwardingKnown = 0;
    C3_OnROSE_result_getForwarding(Forwarding(Pending(309, 0), c.entries), 0);
    EXPECT_EQ(line_->dwForwardMode, c.mode);
    EXPECT_STREQ(line_->szForwardDestination, c.destination);
    // Holds for the two rows that change nothing as well: once the answer has come, the forwarding
    // counts as known.
    EXPECT_EQ(line_->bForwardingKnown, 1u);
    using States = std::vector<std::pair<DWORD, DWORD_PTR>>;
    const States announced = {{LINE_ADDRESSSTATE, LINEADDRESSSTATE_FORWARD}};
    EXPECT_EQ(LineStates(), c.announced ? announced : States{});
  }
}

// The call states a consultation result sets, as (slot, state, mode).
struct StateReport {
  HTAPICALL call;
  DWORD state;
  DWORD_PTR mode;
  // Lets whole lists of reports be compared at once.
  bool operator==(const StateReport&) const = default;
};
// Keeps the order of sending, which matters because the conference set-up puts one call on hold
// before it reports the other as conferenced.
std::vector<StateReport> CallStates() {
  std::vector<StateReport> out;
  for (const Message& m : g_messages) {
    if (!m.phone && m.message == LINE_CALLSTATE) {
      out.push_back({m.htCall, static_cast<DWORD>(m.p1), m.p2});
    }
  }
  return out;
}

TEST_F(DeviceResultTest, ConsultationResultsByTheirRequestedFeature) {
  struct Case {
    const char* name;
    DWORD feature;
    bool confSlotPrepared;  // slot 2 free with a TAPI call, as the conference set-up leaves it
    // A value of 0 means that the application's request completes with this result; -1 means that
    // no completion is sent yet.
    LONG completion;        // -1: none
    std::vector<StateReport> states;
    // The line starts with 0 and -1, so a row that repeats these expects both to be left alone.
    int active, consult;
    std::vector<int32_t> sent;
  } cases[] = {
      {"transfer set-up", 0x20, true, 0, {}, 0, -1, {}},
      {"conference set-up", 0x40, true, 0,
       {{Ht(2), LINECALLSTATE_ONHOLDPENDCONF, 0},
        {Ht(1), LINECALLSTATE_CONFERENCED, reinterpret_cast<DWORD_PTR>(Ht(2))}},
       2, 2, {}},
      {"conference set-up, conference slot already in use", 0x40, false, 0, {}, 0, -1, {}},
      {"prepare add to conference", 0x80, true, 0, {{Ht(2), LINECALLSTATE_ONHOLDPENDCONF, 0}},
       0, 2, {}},
      {"transfer set-up with a destination", 0x8000, true, -1, {}, 0, -1, {10}},
      {"another feature", 0x4, true, -1, {}, 0, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_messages.clear();
    g_completions.clear();
    g_sent.clear();
    ResetWholeInvokeIDtable();
    // Clears what the row before left in the slots; the conference rows depend on slot 2 being
    // free.
    for (DWORD k = 0; k < MAX_CALLS; ++k) FreeCallSlot(line_, k);
    Call(1, LINECALLSTATE_CONNECTED);
    // Gives slot 2 a handle without a call state. The row where the slot is in use adds the state,
    // and the conference reports then stay away although the request still completes.
    line_->htCall[2] = Ht(2);
    if (!c.confSlotPrepared) line_->dwCallState[2] = LINECALLSTATE_CONNECTED;
    line_->ActiveCall = 0;
    line_->ConsultCall = -1;
    line_->ConfCall = 2;
    // Slot 1 is the one member of the conference, so it is the call reported as conferenced with
    // slot 2.
    line_->aConfMemberCall[0] = 1;
    // The transfer destination is prepared in every row, but only feature 0x8000 may use it; the
    // other rows must send no make call.
    std::strcpy(line_->szOneStepTransferDestAddress[1], "3109");
    line_->dwOneStepTransferRequestID[1] = 61;
    C3_OnROSE_result_ConsultationCall(Result(Pending(7, 61, c.feature)), 0);
    if (c.completion < 0) {
      EXPECT_TRUE(g_completions.empty());
    } else {
      ASSERT_EQ(g_completions.size(), 1u);
      EXPECT_EQ(g_completions[0].result, c.completion);
    }
    EXPECT_EQ(CallStates(), c.states);
    EXPECT_EQ(line_->ActiveCall, c.active);
    EXPECT_EQ(line_->ConsultCall, c.consult);
    std::vector<int32_t> sent;
    for (const Sent& s : g_sent) sent.push_back(s.operation);
    EXPECT_EQ(sent, c.sent);
    if (c.feature == 0x40 && c.confSlotPrepared) {
      EXPECT_EQ(line_->dwOrigin[2], LINECALLORIGIN_CONFERENCE);
    }
    if (c.feature == 0x8000) {
      // The make call carries the request on; the slot's transfer is taken.
      ASSERT_EQ(g_sent.size(), 1u);
      EXPECT_TRUE(g_sent[0].Holds("3109"));
      // The entry of the consultation is gone and the one of the make call has taken its place
      // with request 61, so the request can still be completed later.
      const INVOKEIDTABLE_ENTRY* made = OnlyEntry();
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->operation_value, 10);
      EXPECT_EQ(made->dwRequestID, 61u);
      EXPECT_EQ(made->dwRequestedFeature, 0x8000u);
      // Both fields are cleared, so the same destination cannot be dialled a second time.
      EXPECT_STREQ(line_->szOneStepTransferDestAddress[1], "");
      EXPECT_EQ(line_->dwOneStepTransferRequestID[1], 0u);
    } else {
      EXPECT_EQ(OnlyEntry(), nullptr);
    }
  }
}

TEST_F(DeviceResultTest, AOneStepTransferThatCannotBeMadeFailsWithoutAMakeCall) {
  // In the first row the slot waits for request 62 while the result belongs to 61, so no
  // destination is found. In the second the request matches, but the station's switch is unknown,
  // and that is logged as event 1006.
  struct Case {
    const char* name;
    DWORD system;
    DWORD stationSwitch;
    DWORD slotRequest;
    DWORD event;
  } cases[] = {
      {"no slot waits for the request", 2, 0, 62, 0},
      {"the station's switch is not known", 3, SWITCHID_UNKNOWN, 61, 1006},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_completions.clear();
    g_sent.clear();
    dadi32Config.dwSystem = c.system;
    dadi32Config.dwNumNodes = 2;
    provider.adwSwitchID[kStation] = c.stationSwitch;
    std::strcpy(line_->szOneStepTransferDestAddress[1], "3109");
    line_->dwOneStepTransferRequestID[1] = c.slotRequest;
    platform::EventLogCapture log;
    C3_OnROSE_result_ConsultationCall(Result(Pending(7, 61, 0x8000)), 0);
    // Put back before the checks, because a failed assertion ends the test and would leave the
    // changed switch ID behind.
    provider.adwSwitchID[kStation] = 0;
    ASSERT_EQ(g_completions.size(), 1u);
    EXPECT_EQ(g_completions[0].result, LINEERR_OPERATIONFAILED);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(OnlyEntry(), nullptr);
    bool reported = false;
    for (const auto& r : log.Records()) reported = reported || r.id == 1006;
    EXPECT_EQ(reported, c.event == 1006);
  }
}

// Builds the result with one linkage element for each pair; without pairs there is no private data
// at all.
CSTAMsg SingleStepTransfer(DWORD id, BYTE call, std::vector<std::pair<std::string, std::string>> linkages) {
  auto* r = new SingleStepTransResult;
  r->transferredCall = new ConnectionID;
  const BYTE octet = call;
  r->transferredCall->set_callID().Assign(&octet, 1);
  if (!linkages.empty()) {
    PrivateDataChoiceSeq& seq = PrivateItem(r->extensions);
    seq.pnPrivateData.choiceId = DozudezPrivateData::PrivateDataListCid;
    seq.pnPrivateData.dozudezPrivateDataElementList =
        std::make_unique<DozudezPrivateDataElementList>();
    for (const auto& [gid, tid] : linkages) {
      auto& l = seq.pnPrivateData.dozudezPrivateDataElementList->Append()->Make<CPrivCallLinkage>(
          DozudezPrivateDataElement::PrivCallLinkageCid);
      l.aclGid.octets.Assign(gid.data(), static_cast<AsnLen>(gid.size()));
      // The length is held beside the octets, so both have to be set from the same text.
      l.aclGid.length = static_cast<int>(gid.size());
      l.aclTid.octets.Assign(tid.data(), static_cast<AsnLen>(tid.size()));
      l.aclTid.length = static_cast<int>(tid.size());
    }
  }
  return Result(id, 50, r);
}

TEST_F(DeviceResultTest, SingleStepTransferCompletesAndTakesTheCallsLinkage) {
  // Slots 3 and 4 hold the same call octet, so only the state can decide which of them takes the
  // linkage.
  Call(3, LINECALLSTATE_IDLE, 0x41);
  Call(4, LINECALLSTATE_CONNECTED, 0x41);
  dadi32Config.dwSystem = 3;
  dadi32Config.dwNumNodes = 1;
  C3_OnROSE_result_SingleStepTransfer(SingleStepTransfer(Pending(50, 71), 0x41, {{"GID1", "T1"}}),
                                      0);
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0].result, 0);
  // The idle slot of the same call is passed over.
  EXPECT_EQ(line_->globalCallLinkageID[3].length, 0u);
  ASSERT_EQ(line_->globalCallLinkageID[4].length, 4u);
  EXPECT_EQ(std::memcmp(line_->globalCallLinkageID[4].data, "GID1", 4), 0);
  // The thread ID comes from the second text of the pair: T1 has two octets.
  ASSERT_EQ(line_->ThreadID[4].length, 2u);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].message, LINE_CALLINFO);
  EXPECT_EQ(g_messages[0].p1, LINECALLINFOSTATE_RELATEDCALLID);
  // The same linkage again, or an empty one: nothing to tell.
  g_messages.clear();
  // The first pair repeats what is stored and the second is empty. Neither may send a message, and
  // the empty one must not erase the thread ID.
  C3_OnROSE_result_SingleStepTransfer(
      SingleStepTransfer(Pending(50, 72), 0x41, {{"GID1", "T1"}, {"", ""}}), 0);
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(line_->ThreadID[4].length, 2u);
  // Another call: no slot changes.
  C3_OnROSE_result_SingleStepTransfer(SingleStepTransfer(Pending(50, 73), 0x42, {{"GID2", ""}}),
                                      0);
  EXPECT_EQ(std::memcmp(line_->globalCallLinkageID[4].data, "GID1", 4), 0);
  // Three results and three completions: the request completes even when no slot holds the
  // transferred call.
  EXPECT_EQ(g_completions.size(), 3u);
}

// Builds the answer to a heartbeat escape, with the action and the message type open so that a row
// can spoil one of them.
CSTAMsg HeartbeatAnswer(DWORD id, int action, int messageType, int32_t crossRef) {
  auto* r = new EscapeResult;
  CSTACommonArguments& extensions = r->set_extensions();
  extensions.privateData = new AsnList<CSTAPrivateData>;
  PrivateDataChoiceSeq& seq = extensions.privateData->Append()->set_private().set_comPrivateData();
  seq.manufacturer = CstaPrivateOid();
  seq.pnPrivateData.choiceId = DozudezPrivateData::ACLCid;
  seq.pnPrivateData.aclMessage = std::make_unique<ACL2>();
  seq.pnPrivateData.aclMessage->application = 6;
  seq.pnPrivateData.aclMessage->action = action;
  auto maint = std::make_unique<MAINT>();
  maint->messageType = messageType;
  maint->crossRef = crossRef;
  seq.pnPrivateData.aclMessage->payload = std::move(maint);
  return Result(id, 51, r);
}

TEST_F(DeviceResultTest, TheHeartbeatEscapeConfirmsTheSwitchAndArmsItsTimer) {
  struct Case {
    const char* name;
    int action, messageType;
    DWORD checkInterval;
    // The cross reference 77 is taken from the answer. A rejected answer leaves the 0xFFFFFFFF
    // that was set before it.
    DWORD heartbeatRef;
    // The value 25 is the interval of 10 plus the timeout of 15, and 3 is the test's own timer
    // left running. With an interval of 0 the answer still confirms the switch but removes the
    // timer.
    LONG timerSeconds;  // -1: not armed
  } cases[] = {
      {"confirmed", 0xC4, 2, 10, 77, 25},
      {"confirmed without supervision", 0xC4, 2, 0, 77, -1},
      {"another message type", 0xC4, 1, 10, 0xFFFFFFFF, 3},
      {"another action", 0xC3, 2, 10, 0xFFFFFFFF, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dadi32Config.dwCheckInterval = c.checkInterval;
    dadi32Config.dwCheckTimeOut = 15;
    SwitchLinks().adwHeartbeatRef[1] = 0xFFFFFFFF;
    // Armed before the answer, so that re-arming, removing and leaving alone give three different
    // values.
    SetThreadTimer(TIMERMSG_HEARTBEAT + 1, 3000);
    // The heartbeat escape is recorded for the switch, not for a station.
    const DWORD id = GetNextInvokeID();
    RecordInvokeIDtable(id, 1, 51, 0, 1, 0x10000, 0);
    C3_OnROSE_result_Escape(HeartbeatAnswer(id, c.action, c.messageType, 77), 1);
    EXPECT_EQ(SwitchLinks().adwHeartbeatRef[1], c.heartbeatRef);
    EXPECT_EQ(ThreadTimerSeconds(TIMERMSG_HEARTBEAT + 1), c.timerSeconds);
    // The entry is used up in the rejected rows too, so an answer that does not fit leaves nothing
    // pending.
    EXPECT_EQ(OnlyEntry(), nullptr);
    DeleteThreadTimer(TIMERMSG_HEARTBEAT + 1);
  }
  // An answer for no pending escape changes nothing.
  C3_OnROSE_result_Escape(HeartbeatAnswer(0x1234, 0xC4, 2, 78), 1);
  // The last row left 0xFFFFFFFF here, so a reference of 78 taken from the unmatched answer would
  // show.
  EXPECT_EQ(SwitchLinks().adwHeartbeatRef[1], 0xFFFFFFFFu);
  SwitchLinks().adwHeartbeatRef[1] = 0xFFFFFFFF;
}

}  // namespace
}  // namespace revi3de::testing
