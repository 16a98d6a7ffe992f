// The call control events held to transferred, each through its alternative of the family
// choice, and the choices of the event report: every tag that selects nothing is refused.
#include <gtest/gtest.h>

#include <string>

#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_call_control.h"
#include "csta/asn1/csta_connection_states.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/csta_held_event.h"
#include "csta/asn1/csta_media_services.h"
#include "csta/asn1/csta_network_capabilities_changed_event.h"
#include "csta/asn1/csta_network_reached_event.h"
#include "csta/asn1/csta_offered_event.h"
#include "csta/asn1/csta_originated_event.h"
#include "csta/asn1/csta_queued_event.h"
#include "csta/asn1/csta_retrieved_event.h"
#include "csta/asn1/csta_service_initiated_event.h"
#include "csta/asn1/csta_shared_elements.h"
#include "csta/asn1/csta_transferred_event.h"
#include "csta/asn1/tests/codec_test_util.h"
#include "csta/asn1/tests/type_cases.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6::testing {
namespace {

#define CONN "6B 04 80 02 01 02 "
#define DEV100 "63 07 30 05 80 03 31 30 30 "
#define DEV200 "63 07 30 05 80 03 32 30 30 "
#define CALLING "61 07 30 05 80 03 31 30 30 "
#define CALLED "62 07 30 05 80 03 32 30 30 "
#define REDIRECTION "64 02 87 00 "

// The event held by a decoded family choice, which must be of the expected alternative.
template <class Event>
const Event* Held(const CallControlEvents1& family, int cid) {
  EXPECT_EQ(family.choiceId, cid);
  return family.choiceId == cid ? static_cast<const Event*>(family.value) : nullptr;
}

std::string OctetsHex(const AsnOcts* o) {
  return o ? ToHex(Bytes(o->data, o->data + o->length)) : "(none)";
}

class HeldToTransferredEvents : public ::testing::Test {
 protected:
  // Decodes hex as the family choice and checks that it encodes back to the same octets.
  void RoundTrip(const char* hex) {
    ExpectRoundTrip<CallControlEvents1>(hex);
    ASSERT_TRUE(Decode(family, Hex(hex)).ok);
  }
  CallControlEvents1 family;
};

TEST_F(HeldToTransferredEvents, Held) {
  // local state hold, correlator [0], cause, heldConnectionInfo [4], extensions.
  RoundTrip("A9 1F " CONN DEV100 "4E 01 04 80 01 AA 0A 01 16 A4 03 0A 01 02 7E 00");
  const auto* e = Held<HeldEvent>(family, CallControlEvents1::heldCid);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->localConnectionInfo, nullptr);
  EXPECT_EQ(e->localConnectionInfo->value, 4);
  EXPECT_EQ(OctetsHex(e->correlatorData), "AA");
  ASSERT_NE(e->heldConnectionInfo, nullptr);
  ASSERT_NE(e->heldConnectionInfo->flowDirection, nullptr);
  EXPECT_NE(e->extensions, nullptr);
  EXPECT_EQ(e->callLinkageData, nullptr);
}

TEST_F(HeldToTransferredEvents, NetworkCapabilitiesChanged) {
  // progress indicator, untagged correlator (0x04), networkCapability [0], cause.
  RoundTrip("AA 2B " CONN DEV100 CALLED
            "30 06 0A 01 03 0A 01 01 04 01 AA A0 03 0A 01 02"
            " 0A 01 16");
  const auto* e = Held<NetworkCapabilitiesChangedEvent>(
      family, CallControlEvents1::networkCapabilitiesChangedCid);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->progressIndicator, nullptr);
  EXPECT_EQ(e->progressIndicator->progressLocation.value, 3);
  EXPECT_EQ(OctetsHex(e->correlatorData), "AA");
  ASSERT_NE(e->networkCapability, nullptr);
  EXPECT_EQ(e->networkCapability->networkType.value, 2);
}

TEST_F(HeldToTransferredEvents, NetworkReached) {
  // originatingNIDConneciton, networkCapability [1], cause, outboundConnectionInfo [5],
  // associatedCallingDevice.
  RoundTrip("AB 3C " CONN DEV100 CALLING CALLED REDIRECTION
            "6B 04 80 02 03 04"
            " A1 03 0A 01 00 0A 01 16 A5 03 02 01 02 65 02 87 00");
  const auto* e = Held<NetworkReachedEvent>(family, CallControlEvents1::networkReachedCid);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(e->originatingNIDConneciton, nullptr);
  ASSERT_NE(e->networkCapability, nullptr);
  EXPECT_EQ(e->networkCapability->networkType.value, 0);
  ASSERT_NE(e->outboundConnectionInfo, nullptr);
  ASSERT_NE(e->outboundConnectionInfo->numberOfChannels, nullptr);
  EXPECT_EQ(e->outboundConnectionInfo->numberOfChannels->value, 2);
  EXPECT_NE(e->associatedCallingDevice, nullptr);
  EXPECT_EQ(e->networkCallingDevice, nullptr);
}

TEST_F(HeldToTransferredEvents, Offered) {
  // untagged correlator (0x04), cause, offeredConnectionInfo [3].
  RoundTrip("AC 31 " CONN DEV100 CALLING CALLED REDIRECTION
            "04 02 AA BB 0A 01 16"
            " A3 03 0A 01 01");
  const auto* e = Held<OfferedEvent>(family, CallControlEvents1::offeredCid);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(OctetsHex(e->correlatorData), "AA BB");
  ASSERT_NE(e->offeredConnectionInfo, nullptr);
  EXPECT_EQ(e->mediaCallCharacteristics, nullptr);
}

TEST_F(HeldToTransferredEvents, Originated) {
  // callingDevice is a subject device (0x63); originatingDevice, correlator [2], cause makeCall,
  // callCharacteristics [5].
  RoundTrip("AD 29 " CONN DEV100 CALLED "30 05 80 03 31 30 30 82 01 AA 0A 01 2C 85 02 02 10");
  const auto* e = Held<OriginatedEvent>(family, CallControlEvents1::originatedCid);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(e->callingDevice, nullptr);
  EXPECT_NE(e->originatingDevice, nullptr);
  EXPECT_EQ(OctetsHex(e->correlatorData), "AA");
  EXPECT_EQ(e->cause.value, 44);
  ASSERT_NE(e->callCharacteristics, nullptr);
  EXPECT_TRUE(e->callCharacteristics->GetBit(3));
  EXPECT_EQ(PrintText(e->cause), " = 44 (makeCall)");
}

TEST_F(HeldToTransferredEvents, Queued) {
  // numberQueued [0], callsInFront [1], cause remainsInQueue, queuedConnectionInfo [6],
  // extensions.
  RoundTrip("AE 32 " CONN DEV100 CALLING CALLED REDIRECTION
            "80 01 03 81 01 02 0A 01 53"
            " A6 00 7E 00");
  const auto* e = Held<QueuedEvent>(family, CallControlEvents1::queuedCid);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->numberQueued, nullptr);
  EXPECT_EQ(e->numberQueued->value, 3);
  ASSERT_NE(e->callsInFront, nullptr);
  EXPECT_EQ(e->callsInFront->value, 2);
  EXPECT_NE(e->queuedConnectionInfo, nullptr);
  EXPECT_NE(e->extensions, nullptr);
}

TEST_F(HeldToTransferredEvents, Retrieved) {
  RoundTrip("AF 1A " CONN DEV100 "80 01 AA 0A 01 16 A4 03 0A 01 02");
  const auto* e = Held<RetrievedEvent>(family, CallControlEvents1::retrievedCid);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(e->retrievingDevice, nullptr);
  EXPECT_EQ(OctetsHex(e->correlatorData), "AA");
  EXPECT_NE(e->retrievedConnectionInfo, nullptr);
}

TEST_F(HeldToTransferredEvents, ServiceInitiated) {
  // calledDevice, local state initiated, cause, networkCallingDevice, callLinkageData [5].
  RoundTrip("B0 2A " CONN DEV100 CALLED "4E 01 01 0A 01 16 67 02 87 00 A5 06 30 04 80 02 00 07");
  const auto* e = Held<ServiceInitiatedEvent>(family, CallControlEvents1::serviceInitiatedCid);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(e->calledDevice, nullptr);
  EXPECT_NE(e->networkCallingDevice, nullptr);
  ASSERT_NE(e->callLinkageData, nullptr);
  EXPECT_EQ(e->callLinkageData->globalCallData->globalCallLinkageID->choiceId, 0);
}

TEST_F(HeldToTransferredEvents, Transferred) {
  // secondaryOldCall [0], transferredConnections [1] with one element, chargingInfo [3],
  // cause transfer, callLinkageDataList [7].
  RoundTrip("B1 54 " CONN "A0 04 80 02 03 04 " DEV100 DEV200
            "A1 13 30 11 A0 06 6B 04 80 02 05 06 A2 07 30 05 80 03 32 30 30"
            " A3 0A A0 05 30 03 02 01 05 0A 01 01 0A 01 20"
            " A7 10 30 06 30 04 80 02 00 07 30 06 30 04 80 02 00 08");
  const auto* e = Held<TransferredEvent>(family, CallControlEvents1::transferredCid);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->secondaryOldCall, nullptr);
  EXPECT_EQ(EncodeHex(*e->secondaryOldCall, true), "80 02 03 04");
  ASSERT_EQ(e->transferredConnections.Count(), 1u);
  EXPECT_NE(e->transferredConnections.At(0)->endpoint, nullptr);
  ASSERT_NE(e->chargingInfo, nullptr);
  EXPECT_EQ(e->chargingInfo->typeOfChargingInfo.value, 1);
  EXPECT_EQ(e->cause.value, 32);
  ASSERT_NE(e->callLinkageDataList, nullptr);
  EXPECT_NE(e->callLinkageDataList->oldCallLinkageData, nullptr);

  // Without the secondary call and with an empty list.
  RoundTrip("B1 1D " CONN DEV100 DEV200 "A1 00 0A 01 20");
  const auto* bare = Held<TransferredEvent>(family, CallControlEvents1::transferredCid);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->secondaryOldCall, nullptr);
  EXPECT_EQ(bare->transferredConnections.Count(), 0u);
}

TEST(HeldToTransferredEventErrors, MandatoryMembersAreNamed) {
  const std::string missing = "ERROR - SEQUENCE is missing non-optional elmt '";
  ExpectRefused<HeldEvent>("30 09 " CONN "0A 01 16", missing + "holdingDevice'.");
  ExpectRefused<RetrievedEvent>("30 09 " CONN "0A 01 16", missing + "retrievingDevice'.");
  ExpectRefused<ServiceInitiatedEvent>("30 03 0A 01 16", missing + "initiatedConnection'.");
  ExpectRefused<OriginatedEvent>("30 12 " CONN DEV100 "0A 01 16", missing + "calledDevice'.");
  ExpectRefused<QueuedEvent>("30 12 " CONN DEV100 "0A 01 16", missing + "callingDevice'.");
  ExpectRefused<NetworkReachedEvent>("30 09 " CONN "0A 01 16", missing + "networkInterfaceUsed'.");
  ExpectRefused<NetworkCapabilitiesChangedEvent>("30 1B " CONN DEV100 CALLED "0A 01 16",
                                                 missing + "progressIndicator'.");
  ExpectRefused<OfferedEvent>("30 27 " CONN DEV100 CALLING CALLED REDIRECTION "05 00",
                              missing + "cause'.");
  ExpectRefused<TransferredEvent>("30 1B " CONN DEV100 DEV200 "0A 01 20",
                                  missing + "transferredConnections'.");
  ExpectRefused<HeldEvent>("31 00", "HeldEvent::BDec: ERROR - wrong tag");
  ExpectRefused<TransferredEvent>("31 00", "TransferredEvent::BDec: ERROR - wrong tag");
}

// ---- The family choices and the event report ----------------------------------------------

TEST(EventReport, EveryTagThatSelectsNoEventIsRefusedWithItsChoiceCode) {
  const struct {
    const char* hex;
    int code;
  } cases[] = {
      {"B2 00", -100},  // call control: no alternative 18
      {"88 00", -108},  // EventSpecificInfo: not a family
      {"A8 02 A0 00", -108},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    CallControlEvents1 family;
    EventSpecificInfo info;
    const Decoded d = c.code == -100 ? Decode(family, Hex(c.hex)) : Decode(info, Hex(c.hex));
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.error, "ERROR - unexpected tag in CHOICE\n");
  }
  // Each family refuses the tag after its last alternative with its own code.
  const unsigned char firstUnused[] = {0xA5, 0xA2, 0xAB, 0xAE, 0xA3, 0xA7, 0xA1};
  for (int family = 1; family <= 7; ++family) {
    SCOPED_TRACE(family);
    const Bytes in = {static_cast<unsigned char>(0xA0 + family), 0x02, firstUnused[family - 1],
                      0x00};
    EventSpecificInfo info;
    const Decoded d = Decode(info, in);
    EXPECT_EQ(d.code, -100 - family);
    EXPECT_EQ(d.error, "ERROR - unexpected tag in CHOICE\n");
  }
}

TEST(EventReport, TheArgumentCarriesTheCrossReferenceAndTheFamily) {
  const char* hex = "30 13 55 04 00 00 00 01 A0 0B A1 09 6B 04 80 02 01 02 0A 01 30";
  ExpectRoundTrip<CSTAEventReportArgument>(hex);
  CSTAEventReportArgument arg;
  ASSERT_TRUE(Decode(arg, Hex(hex)).ok);
  ASSERT_NE(arg.eventSpecificInfo, nullptr);
  EXPECT_EQ(arg.eventSpecificInfo->choiceId, EventSpecificInfo::callControlEventsCid);
  EXPECT_EQ(PrintText(arg),
            "{ -- SEQUENCE -- \n"
            "  crossRefIdentifier = '00 00 00 01'H,\n"
            "  eventSpecificInfo.callControlEvents.callCleared\n"
            "  { -- SEQUENCE -- \n"
            "    clearedCall.callID = '01 02'H,\n"
            "    cause = 48 (normalClearing)\n"
            "  }\n"
            "}");

  ExpectRefused<CSTAEventReportArgument>(
      "30 0B A0 09 A1 07 6B 02 80 00 0A 01 30",
      "ERROR - SEQUENCE is missing non-optional elmt 'crossRefIdentifier'.");
  ExpectRefused<CSTAEventReportArgument>(
      "30 08 55 04 00 00 00 01 05 00",
      "ERROR - SEQUENCE is missing non-optional elmt 'eventSpecificInfo'.");
  ExpectRefused<CSTAEventReportArgument>("31 00",
                                         "CSTAEventReportArgument::BDec: ERROR - wrong tag");
}

TEST(EventReport, APrintedFamilyNameKeepsItsSpelling) {
  EventSpecificInfo info;
  info.choiceId = EventSpecificInfo::physicalDevicFeatureeEventsCid;
  info.value = new PhysicalDeviceFeatureEvents1;
  EXPECT_EQ(PrintText(info), "physicalDevicFeatureeEvents");  // no "." right after an indent
}

// A family without an event, also one whose choice id names an alternative, copies, encodes
// and prints as empty; assigning it over a family with an event frees that event.
template <class Family>
void ExpectEmptyFamily(const char* fullHex) {
  SCOPED_TRACE(fullHex);
  Family empty;
  empty.choiceId = 1;
  Family copied(empty);
  EXPECT_EQ(copied.value, nullptr);
  EXPECT_EQ(EncodeHex(copied), "");
  EXPECT_EQ(PrintText(copied), "");
  Family full;
  ASSERT_TRUE(Decode(full, Hex(fullHex)).ok);
  full = empty;
  EXPECT_EQ(full.value, nullptr);
  EXPECT_EQ(EncodeHex(full), "");
}

TEST(EventReport, AnEmptyFamilyStaysEmpty) {
  ExpectEmptyFamily<CallAssociatedEvents1>(
      "A1 15 6B 02 80 00 30 03 80 01 31 30 0A A0 05 30 03 02 01 05 0A 01 01");
  ExpectEmptyFamily<MediaAttachmentEvents1>("A1 0B 6B 02 80 00 63 02 87 00 0A 01 00");
  ExpectEmptyFamily<PhysicalDeviceFeatureEvents1>("A1 07 63 02 87 00 04 01 00");
  ExpectEmptyFamily<LogicalDeviceFeatureEvents1>("A1 04 63 02 87 00");
  ExpectEmptyFamily<DeviceMaintenanceEvents1>("A1 04 63 02 87 00");
  ExpectEmptyFamily<VoiceUnitEvents1>("A1 07 6B 02 80 00 04 01 00");
  ExpectEmptyFamily<VendorSpecEvents1>("A0 03 04 01 00");
}

TEST(EventReport, CopiesShareNothingWithTheirSource) {
  ExpectDeepCopy<CSTAEventReportArgument>(
      "30 26 55 04 00 00 00 01 A0 1E AF 1C 6B 04 80 02 01 02 63 07 30 05 80 03 31 30 30 80 01 AA"
      " 0A 01 16 A4 03 0A 01 02 7E 00",
      "30 13 55 04 00 00 00 02 A0 0B A1 09 6B 04 80 02 01 02 0A 01 30");
}

}  // namespace
}  // namespace CSTA3V6::testing
