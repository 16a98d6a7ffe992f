// The monitoring, system status, escape and call detail record service types: their octets,
// their decode errors with codes and texts, copies and print texts.
#include <gtest/gtest.h>

#include <string>

#include "csta/asn1/csta_capability_components.h"
#include "csta/asn1/csta_cdr_notification.h"
#include "csta/asn1/csta_cdr_records.h"
#include "csta/asn1/csta_cdr_report.h"
#include "csta/asn1/csta_change_monitor_filter.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_escape.h"
#include "csta/asn1/csta_escape_register.h"
#include "csta/asn1/csta_escape_register_cancel.h"
#include "csta/asn1/csta_monitor_start.h"
#include "csta/asn1/csta_monitor_stop.h"
#include "csta/asn1/csta_private_data_version_selection.h"
#include "csta/asn1/csta_send_stored_cdr.h"
#include "csta/asn1/csta_start_cdr_transmission.h"
#include "csta/asn1/csta_stop_cdr_transmission.h"
#include "csta/asn1/csta_switching_function_objects.h"
#include "csta/asn1/csta_system_status.h"
#include "csta/asn1/tests/codec_test_util.h"
#include "csta/asn1/tests/service_cases.h"
#include "csta/asn1/tests/type_cases.h"

namespace CSTA3V6::testing {
namespace {

constexpr const char* kDev = "30 05 80 03 31 30 30";
// "20261226120000", a GeneralizedTime of 14 characters.
constexpr const char* kTime = "18 0E 32 30 32 36 31 32 32 36 31 32 30 30 30 30";

std::string Cat(std::initializer_list<const char*> parts) {
  std::string s;
  for (const char* p : parts) s += std::string(" ") + p;
  return s;
}

TEST(MonitorStart, ADeviceAloneAndTheOptionalElements) {
  MonitorStartArgument a;
  a.monitorObject = Make<CSTAObject>(kDev);
  EXPECT_EQ(EncodeHex(a), "30 07 30 05 80 03 31 30 30");

  MonitorStartArgument definite, indefinite;
  ASSERT_TRUE(Decode(definite, Hex("30 07 30 05 80 03 31 30 30")).ok);
  EXPECT_EQ(definite.requestedMonitorFilter, nullptr);
  EXPECT_EQ(definite.monitorType, nullptr);
  EXPECT_EQ(definite.requestedMonitorMediaClass, nullptr);
  EXPECT_EQ(definite.extensions, nullptr);
  const Decoded d = Decode(indefinite, Hex("30 80 30 05 80 03 31 30 30 00 00"));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.bytesDecoded, 11u);
  EXPECT_EQ(EncodeHex(indefinite), "30 07 30 05 80 03 31 30 30");

  // The media class in the constructed form is taken like the primitive one.
  MonitorStartArgument constructed;
  ASSERT_TRUE(Decode(constructed, Hex("30 0D 30 05 80 03 31 30 30 A1 04 03 02 03 80")).ok);
  ASSERT_NE(constructed.requestedMonitorMediaClass, nullptr);
  EXPECT_TRUE(constructed.requestedMonitorMediaClass->GetBit(0));
  EXPECT_EQ(EncodeHex(constructed), "30 0B 30 05 80 03 31 30 30 81 02 03 80");

  ExpectRoundTrip<MonitorStartArgument>(
      "30 16 30 05 80 03 31 30 30 A0 04 80 02 06 00 0A 01 01 81 02 03 80 7E 00");
  ExpectDeepCopy<MonitorStartArgument>(
      "30 16 30 05 80 03 31 30 30 A0 04 80 02 06 00 0A 01 01 81 02 03 80 7E 00",
      "30 07 30 05 80 03 31 30 30");
}

TEST(MonitorStart, RefusedArgumentsAndResults) {
  ExpectFailure<MonitorStartArgument>("30 02 04 00", -100, Missing("monitorObject"));
  // extensions before monitorType: the element is not seen at its place.
  ExpectFailure<MonitorStartArgument>("30 0C 30 05 80 03 31 30 30 7E 00 0A 01 01", -101, kLength);
  // monitorType only as ENUMERATED.
  ExpectFailure<MonitorStartArgument>("30 0A 30 05 80 03 31 30 30 82 01 01", -101, kLength);
  ExpectFailure<MonitorStartArgument>("31 00", -102,
                                      "MonitorStartArgument::BDec: ERROR - wrong tag");
  ExpectFailure<MonitorStartResult>("30 02 04 00", -103, Missing("crossRefIdentifier"));
  ExpectFailure<MonitorStartResult>("30 08 55 04 00 00 00 01 04 00", -104, kLength);
  ExpectFailure<MonitorStartResult>("04 00", -105, "MonitorStartResult::BDec: ERROR - wrong tag");
}

TEST(MonitorStart, TheResultWithAnEndOfContentsWarningAndItsNames) {
  MonitorStartResult r;
  const Decoded d = Decode(r, Hex("30 80 55 04 00 00 00 01 00 01"));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.bytesDecoded, 10u);

  ASSERT_TRUE(Decode(r, Hex("30 0F 55 04 00 00 00 01 A0 00 81 02 03 40 01 01 FF")).ok);
  EXPECT_EQ(PrintText(r),
            "{ -- SEQUENCE -- \n"
            "  crossRefIdentifier = '00 00 00 01'H,\n"
            "  actualmonitorFilter\n"
            "  { -- SEQUENCE -- \n"
            "\n"
            "  },\n"
            "  actualMonitorMediaClass = '01000'B -- NrBits = 5 --\n"
            "  { -- true bits -- \n"
            "    data\n"
            "  },\n"
            "  monitorExistingCalls = TRUE\n"
            "}");
}

TEST(ChangeMonitorFilter, ArgumentAndResult) {
  ExpectRoundTrip<ChangeMonitorFilterArgument>("30 0B 55 04 00 00 00 01 30 03 85 01 00");
  ExpectFailure<ChangeMonitorFilterArgument>("30 08 55 04 00 00 00 01 7E 00", -101,
                                             Missing("requestedFilterList"));
  ExpectFailure<ChangeMonitorFilterArgument>("30 04 04 02 00 01", -100,
                                             Missing("crossRefIdentifier"));
  ExpectFailure<ChangeMonitorFilterArgument>("30 0C 55 04 00 00 00 01 30 00 7E 00 7E 00", -102,
                                             kLength);
  ExpectFailure<ChangeMonitorFilterArgument>(
      "31 00", -103, "ChangeMonitorFilterArgument::BDec: ERROR - wrong tag");

  // Content length 0: nothing more is read, not even the octets that follow.
  ChangeMonitorFilterResult empty;
  const Decoded d = Decode(empty, Hex("30 00 FF FF"));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.bytesDecoded, 2u);
  EXPECT_EQ(empty.actualFilterList, nullptr);
  EXPECT_EQ(empty.extensions, nullptr);
  EXPECT_EQ(PrintText(empty), "{ -- SEQUENCE -- \n\n}");
  ExpectFailure<ChangeMonitorFilterResult>("30 02 04 00", -104, kLength);
  ExpectFailure<ChangeMonitorFilterResult>("04 00", -105,
                                           "ChangeMonitorFilterResult::BDec: ERROR - wrong tag");
}

TEST(MonitorStop, ArgumentAndTheCommonResult) {
  ExpectRoundTrip<MonitorStopArgument>("30 08 55 04 00 00 00 01 7E 00");
  ExpectFailure<MonitorStopArgument>("30 02 81 00", -100, Missing("crossRefIdentifier"));
  ExpectFailure<MonitorStopArgument>("30 08 55 04 00 00 00 01 04 00", -101, kLength);
  ExpectFailure<MonitorStopArgument>("31 00", -102, "MonitorStopArgument::BDec: ERROR - wrong tag");

  MonitorStopResult r;
  ASSERT_TRUE(Decode(r, Hex("05 00")).ok);
  EXPECT_EQ(r.choiceId, MonitorStopResult::noDataCid);
  EXPECT_EQ(PrintText(r), "noData NULL");
  ASSERT_TRUE(Decode(r, Hex("7E 00")).ok);
  EXPECT_EQ(r.choiceId, MonitorStopResult::extensionsCid);
  EXPECT_EQ(EncodeHex(r), "7E 00");
  ExpectFailure<MonitorStopResult>("04 00", -103, kChoice);
  MonitorStopResult bad;
  EXPECT_EQ(Decode(bad, Hex("05 01 00")).code, -13);
}

TEST(SystemStatus, TheArgumentReadsItsOptionalFirstElementBeforeTheMandatoryOne) {
  SystemStatusArg a;
  a.systemStatus.value = 2;
  EXPECT_EQ(EncodeHex(a), "30 03 0A 01 02");

  SystemStatusArg plain;
  ASSERT_TRUE(Decode(plain, Hex("30 03 0A 01 02")).ok);
  EXPECT_EQ(plain.sysStatRegisterID, nullptr);
  SystemStatusArg segmented;
  ASSERT_TRUE(Decode(segmented, Hex("30 0B 24 06 04 01 41 04 01 42 0A 01 02")).ok);
  ASSERT_NE(segmented.sysStatRegisterID, nullptr);
  EXPECT_EQ(Text(*segmented.sysStatRegisterID), "AB");
  EXPECT_EQ(EncodeHex(segmented), "30 07 04 02 41 42 0A 01 02");

  ExpectFailure<SystemStatusArg>("30 05 04 01 41 7E 00", -100, Missing("systemStatus"));
  // The tag after the register identifier is read even where the length ends.
  ExpectFailure<SystemStatusArg>("30 03 04 01 41", -22, "");
  ExpectFailure<SystemStatusArg>("30 05 0A 01 02 04 00", -101, kLength);
  ExpectFailure<SystemStatusArg>("31 00", -102, "SystemStatusArg::BDec: ERROR - wrong tag");

  SystemStatusArg nine;
  ASSERT_TRUE(Decode(nine, Hex("30 05 0A 01 09 7E 00")).ok);
  EXPECT_EQ(PrintText(nine),
            "{ -- SEQUENCE -- \n  systemStatus = 9,\n  extensions\n  { -- SEQUENCE -- \n\n  }\n}");

  SystemStatusRes r;
  ASSERT_TRUE(Decode(r, Hex("05 00")).ok);
  EXPECT_EQ(r.choiceId, SystemStatusRes::noDataCid);
  ExpectFailure<SystemStatusRes>("04 00", -103, kChoice);
}

TEST(Escape, TheArgumentAndItsRegistrationWrapper) {
  EscapeArgument a;
  a.privateData = Make<CSTAPrivateData>("04 03 61 62 63");
  EXPECT_EQ(EncodeHex(a), "30 05 04 03 61 62 63");
  EscapeArgument back;
  ASSERT_TRUE(Decode(back, Hex("30 05 04 03 61 62 63")).ok);
  EXPECT_EQ(back.escapeRegisterID, nullptr);
  EXPECT_EQ(back.security, nullptr);
  ASSERT_NE(back.privateData, nullptr);

  EscapeRegisterCancelArgument cancel;
  EXPECT_EQ(EncodeHex(cancel), "30 04 A0 02 04 00");

  EscapeArgument indefinite;
  ASSERT_TRUE(Decode(indefinite, Hex("30 0C A0 80 04 01 45 00 00 04 03 61 62 63")).ok);
  ASSERT_NE(indefinite.escapeRegisterID, nullptr);
  EXPECT_EQ(EncodeHex(indefinite), "30 0A A0 03 04 01 45 04 03 61 62 63");
  ExpectRoundTrip<EscapeArgument>("30 0C A0 03 04 01 45 30 00 04 03 61 62 63");
  ExpectDeepCopy<EscapeArgument>("30 0C A0 03 04 01 45 30 00 04 03 61 62 63",
                                 "30 05 04 03 61 62 63");

  ExpectFailure<EscapeArgument>("30 0A A0 03 02 01 45 04 03 61 62 63", -100, "Unexpected Tag");
  ExpectFailure<EscapeArgument>("30 08 A0 03 04 01 45 0A 01 00", -101, Missing("privateData"));
  ExpectFailure<EscapeArgument>("30 05 A0 03 04 01 45", -22, "");
  ExpectFailure<EscapeArgument>("30 07 04 03 61 62 63 05 00", -102, kLength);
  ExpectFailure<EscapeArgument>("31 00", -103, "EscapeArgument::BDec: ERROR - wrong tag");
}

TEST(Escape, RegistrationTypesAndTheirCodes) {
  EscapeRegisterCancelArgument c;
  ASSERT_TRUE(Decode(c, Hex("30 80 A0 03 04 01 45 00 00")).ok);
  EXPECT_EQ(c.extensions, nullptr);
  ASSERT_TRUE(Decode(c, Hex("30 80 A0 03 04 01 45 00 01")).ok);
  ExpectRoundTrip<EscapeRegisterCancelArgument>("30 07 A0 03 04 01 45 7E 00");
  ExpectFailure<EscapeRegisterCancelArgument>("30 05 A0 03 02 01 45", -100, "Unexpected Tag");
  ExpectFailure<EscapeRegisterCancelArgument>("30 02 04 00", -101, Missing("escapeRegisterID"));
  ExpectFailure<EscapeRegisterCancelArgument>("30 07 A0 03 04 01 45 04 00", -102, kLength);
  ExpectFailure<EscapeRegisterCancelArgument>(
      "31 00", -103, "EscapeRegisterCancelArgument::BDec: ERROR - wrong tag");

  EscapeRegisterResult r;
  ASSERT_TRUE(Decode(r, Hex("30 04 A0 02 04 00")).ok);
  EXPECT_EQ(r.escapeRegisterID.length, 0u);
  EXPECT_EQ(r.extensions, nullptr);
  ExpectFailure<EscapeRegisterResult>("30 05 A0 03 02 01 45", -101, "Unexpected Tag");
  ExpectFailure<EscapeRegisterResult>("30 02 04 00", -102, Missing("escapeRegisterID"));
  ExpectFailure<EscapeRegisterResult>("30 06 A0 02 04 00 04 00", -103, kLength);
  ExpectFailure<EscapeRegisterResult>("31 00", -104,
                                      "EscapeRegisterResult::BDec: ERROR - wrong tag");

  EscapeRegisterArgument e;
  ASSERT_TRUE(Decode(e, Hex("7E 00")).ok);
  EXPECT_EQ(e.choiceId, EscapeRegisterArgument::extensionsCid);
  ExpectFailure<EscapeRegisterArgument>("04 00", -100, kChoice);
  ExpectFailure<EscapeResult>("04 00", -104, kChoice);
  ExpectFailure<EscapeRegisterCancelResult>("04 00", -104, kChoice);
  ExpectFailure<PrivateDataVersionSelectionResult>("04 00", -100, kChoice);
  PrivateDataVersionSelectionResult bad;
  EXPECT_EQ(Decode(bad, Hex("05 01 00")).code, -13);

  AsnInt version;
  ASSERT_TRUE(Decode(version, Hex("02 01 05")).ok);
  EXPECT_EQ(version.value, 5);
  ExpectFailure<AsnInt>("0A 01 05", -53, "");
}

TEST(CdrRecord, TheCreationTimeAloneAndTheElementsAroundIt) {
  const std::string timeOnly = Cat({"30 10", kTime});
  CDRInformationItem item;
  ASSERT_TRUE(Decode(item, Hex(timeOnly.c_str())).ok);
  EXPECT_EQ(item.recordNumber, nullptr);
  EXPECT_EQ(item.operatorDevice, nullptr);
  EXPECT_EQ(EncodeHex(item), ToHex(Hex(timeOnly.c_str())));

  const std::string full =
      Cat({"30 81 9B 02 01 07", kTime, "61 07", kDev, "62 07", kDev, "65 07", kDev, "66 02 87 00",
           "67 07", kDev, "68 07", kDev, "80 02 02 80 A1 04 03 02 02 04 A2 07 A1 05 80 03 31 30 30",
           "6B 04 80 02 01 02 A3 06 80 01 01 82 01 03 84 01 02 85 01 31 86 01 32 87 01 3C",
           "88 01 39 89 01 04 8A 01 05 8B 01 00 8D 03 06 80 40 8E 01 00 8F 02 31 32",
           "90 01 41 91 01 05 92 01 07 B3 07", kDev});
  ExpectRoundTrip<CDRInformationItem>(full.c_str());
  ExpectDeepCopy<CDRInformationItem>(full.c_str(), timeOnly.c_str());

  // The constructed forms of callCharacteristics and supplServiceInfo are taken.
  const std::string constructed = Cat({"30 1D", kTime, "A0 04 03 02 02 80 AD 05 03 03 06 80 40"});
  ASSERT_TRUE(Decode(item, Hex(constructed.c_str())).ok);
  ASSERT_NE(item.supplServiceInfo, nullptr);
  EXPECT_TRUE(item.supplServiceInfo->GetBit(9));

  // A callingDevice of indefinite length: its end-of-contents is read before going on.
  const std::string indefinite = Cat({"30 1E", kTime, "61 80", kDev, "00 00 8F 01 31"});
  ASSERT_TRUE(Decode(item, Hex(indefinite.c_str())).ok);
  ASSERT_NE(item.callingDevice, nullptr);
  ASSERT_NE(item.authCode, nullptr);

  ChargedDevice charged;
  charged.choiceId = ChargedDevice::nonOperatorCid;
  charged.value = Make<DeviceID>(kDev);
  CDRInformationItem withCharged;
  ASSERT_TRUE(Decode(withCharged, Hex(timeOnly.c_str())).ok);
  withCharged.chargedDevice = new ChargedDevice(charged);
  EXPECT_EQ(EncodeHex(withCharged),
            ToHex(Hex(Cat({"30 19", kTime, "A2 07 A1 05 80 03 31 30 30"}).c_str())));
}

TEST(CdrRecord, RefusedRecordsTimePeriodsAndNodeNumbers) {
  ExpectFailure<CDRInformationItem>("30 06 02 01 07 04 01 00", -103, Missing("recordCreationTime"));
  ExpectFailure<CDRInformationItem>(Cat({"30 15", kTime, "A4 03 02 01 01"}).c_str(), -105, kLength);
  ExpectFailure<CDRInformationItem>(Cat({"30 19", kTime, "B3 07 31 05 80 03 31 30 30"}).c_str(),
                                    -104, "Unexpected Tag");
  ExpectFailure<CDRInformationItem>("31 00", -106, "CDRInformationItem::BDec: ERROR - wrong tag");
  ExpectFailure<ChargedDevice>("A2 00", -100, kChoice);

  NodeNumber none;
  ASSERT_TRUE(Decode(none, Hex("30 00")).ok);
  EXPECT_EQ(none.area0, nullptr);
  ExpectRoundTrip<NodeNumber>("30 09 80 01 01 81 01 02 82 01 03");
  ExpectFailure<NodeNumber>("30 06 81 01 02 80 01 01", -101, kLength);
  ExpectFailure<NodeNumber>("31 00", -102, "NodeNumber::BDec: ERROR - wrong tag");

  ExpectRoundTrip<CDRTimePeriod>(Cat({"30 20", kTime, kTime}).c_str());
  ExpectFailure<CDRTimePeriod>("30 03 04 01 00", -107, Missing("beginningOfCDR"));
  ExpectFailure<CDRTimePeriod>(Cat({"30 13", kTime, "04 01 00"}).c_str(), -108,
                               Missing("endOfCDR"));
  ExpectFailure<CDRTimePeriod>(Cat({"30 22", kTime, kTime, "04 00"}).c_str(), -109, kLength);
  ExpectFailure<CDRTimePeriod>("31 00", -110, "CDRTimePeriod::BDec: ERROR - wrong tag");
}

TEST(CdrRecord, PrintsNamesAndMasksTheCredentials) {
  NamedDeviceTypes named;
  named.value = 7;
  EXPECT_EQ(PrintText(named), " = 7 (operator1)");
  DeviceCategory category;
  category.value = 8;
  EXPECT_EQ(PrintText(category), " = 8");
  SupplServiceInfo suppl;
  suppl.SetBit(0);
  suppl.SetBit(9);
  EXPECT_EQ(PrintText(suppl),
            " = '1000000001'B -- NrBits = 10 --\n{ -- true bits -- \n  normalCall,\n  other\n}");

  CDRInformationItem item;
  ASSERT_TRUE(Decode(item, Hex(Cat({"30 19", kTime, "8F 02 31 32 90 03 39 38 37"}).c_str())).ok);
  const std::string printed = PrintText(item);
  EXPECT_NE(printed.find("authCode = \"**\""), std::string::npos) << printed;
  EXPECT_NE(printed.find("accountInfo = \"***\""), std::string::npos) << printed;
  EXPECT_EQ(printed.find("'31 32'H"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("987"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("39 38 37"), std::string::npos) << printed;
  // The octets themselves still travel.
  EXPECT_EQ(EncodeHex(item),
            ToHex(Hex(Cat({"30 19", kTime, "8F 02 31 32 90 03 39 38 37"}).c_str())));
}

TEST(CdrServices, TheReportCarriesItsRecordsAsAList) {
  CDRReportArgument empty;
  ASSERT_TRUE(Decode(empty, Hex("30 08 04 01 43 02 01 01 30 00")).ok);
  EXPECT_EQ(empty.cdrInfo.Count(), 0u);
  EXPECT_EQ(EncodeHex(empty), "30 08 04 01 43 02 01 01 30 00");

  // A record under another identifier is still a record.
  CDRReportArgument other;
  ASSERT_TRUE(Decode(other, Hex(Cat({"30 1A 04 01 43 02 01 01 30 12 31 10", kTime}).c_str())).ok);
  EXPECT_EQ(other.cdrInfo.Count(), 1u);

  // An indefinite list ends at its end-of-contents even with a second octet that is not 0.
  CDRReportArgument indefinite;
  const Decoded d = Decode(
      indefinite, Hex(Cat({"30 80 04 01 43 02 01 01 30 80 30 10", kTime, "00 01 00 00"}).c_str()));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(indefinite.cdrInfo.Count(), 1u);

  const std::string two =
      Cat({"30 31 04 01 43 02 01 02 30 24 30 10", kTime, "30 10", kTime, "01 01 FF 7E 00"});
  ExpectRoundTrip<CDRReportArgument>(two.c_str());
  ExpectDeepCopy<CDRReportArgument>(two.c_str(), "30 08 04 01 43 02 01 01 30 00");
  CDRReportArgument printed;
  ASSERT_TRUE(Decode(printed, Hex(two.c_str())).ok);
  EXPECT_NE(PrintText(printed).find("cdrInfo\n  { -- SEQUENCE OF --"), std::string::npos)
      << PrintText(printed);

  ExpectFailure<CDRReportArgument>("30 03 02 01 01", -100, Missing("cdrRrossRefID"));
  ExpectFailure<CDRReportArgument>("30 05 04 01 43 30 00", -101, Missing("numberOfRecordsSent"));
  ExpectFailure<CDRReportArgument>("30 08 04 01 43 02 01 01 31 00", -102, Missing("cdrInfo"));
  ExpectFailure<CDRReportArgument>("30 0A 04 01 43 02 01 01 30 00 04 00", -103, kLength);
  ExpectFailure<CDRReportArgument>("31 00", -104, "CDRReportArgument::BDec: ERROR - wrong tag");
  ExpectFailure<CDRReportResult>("04 00", -105, kChoice);
  ExpectFailure<AsnList<CDRInformationItem>>("31 00", -54, "");
}

TEST(CdrServices, TransmissionNotificationAndStoredRecords) {
  StartCDRTransmissionArgument start;
  start.transferMode.value = 1;
  EXPECT_EQ(EncodeHex(start), "30 03 0A 01 01");
  EXPECT_EQ(PrintText(start), "{ -- SEQUENCE -- \n  transferMode = 1 (transferOnRequest)\n}");
  CDRTransferMode mode;
  mode.value = 3;
  EXPECT_EQ(PrintText(mode), " = 3");
  CDRTermReason reason;
  reason.value = 3;
  EXPECT_EQ(PrintText(reason), " = 3 (other)");

  StartCDRTransmissionResult result;
  ASSERT_TRUE(Decode(result, Hex("30 08 24 06 04 01 41 04 01 42")).ok);
  EXPECT_EQ(Text(result.cdrRrossRefID), "AB");
  EXPECT_NE(PrintText(result).find("cdrRrossRefID"), std::string::npos);

  StopCDRTransmissionArgument stop;
  ASSERT_TRUE(Decode(stop, Hex("30 03 04 01 43")).ok);
  EXPECT_EQ(stop.cdrTermReason, nullptr);
  EXPECT_EQ(stop.extensions, nullptr);
  ExpectRoundTrip<StopCDRTransmissionArgument>("30 08 04 01 43 0A 01 03 7E 00");

  CDRNotificationArgument note;
  ASSERT_TRUE(Decode(note, Hex("30 06 04 01 43 0A 01 00")).ok);
  EXPECT_EQ(PrintText(note),
            "{ -- SEQUENCE -- \n  cdrCrossRefID = \"C\" '43'H,\n  cdrReason = 0 (timeout)\n}");
  ExpectRoundTrip<SendStoredCDRArgument>(Cat({"30 25 04 01 43 30 20", kTime, kTime}).c_str());

  ExpectFailure<CDRNotificationArgument>("30 02 81 00", -100, Missing("cdrCrossRefID"));
  ExpectFailure<CDRNotificationArgument>("30 05 04 01 43 04 00", -101, kLength);
  ExpectFailure<CDRNotificationArgument>("31 00", -102,
                                         "CDRNotificationArgument::BDec: ERROR - wrong tag");
  ExpectFailure<CDRNotificationResult>("04 00", -103, kChoice);
  ExpectFailure<SendStoredCDRArgument>("30 02 81 00", -100, Missing("cdrRrossRefID"));
  ExpectFailure<SendStoredCDRArgument>("30 05 04 01 43 04 00", -101, kLength);
  ExpectFailure<SendStoredCDRArgument>("31 00", -102,
                                       "SendStoredCDRArgument::BDec: ERROR - wrong tag");
  ExpectFailure<SendStoredCDRResult>("04 00", -103, kChoice);
  ExpectFailure<StartCDRTransmissionArgument>("30 02 81 00", -100, Missing("transferMode"));
  ExpectFailure<StartCDRTransmissionArgument>("30 05 0A 01 01 04 00", -101, kLength);
  ExpectFailure<StartCDRTransmissionArgument>(
      "31 00", -102, "StartCDRTransmissionArgument::BDec: ERROR - wrong tag");
  ExpectFailure<StartCDRTransmissionResult>("30 02 81 00", -103, Missing("cdrRrossRefID"));
  ExpectFailure<StartCDRTransmissionResult>("30 05 04 01 43 04 00", -104, kLength);
  ExpectFailure<StartCDRTransmissionResult>("31 00", -105,
                                            "StartCDRTransmissionResult::BDec: ERROR - wrong tag");
  ExpectFailure<StopCDRTransmissionArgument>("30 02 81 00", -100, Missing("cdrRrossRefID"));
  ExpectFailure<StopCDRTransmissionArgument>("30 05 04 01 43 04 00", -101, kLength);
  ExpectFailure<StopCDRTransmissionArgument>(
      "31 00", -102, "StopCDRTransmissionArgument::BDec: ERROR - wrong tag");
  ExpectFailure<StopCDRTransmissionResult>("04 00", -103, kChoice);
}

TEST(ServiceEncoding, AMissingMandatoryMemberIsAWriteError) {
  EXPECT_TRUE(Encode(MonitorStartArgument()).writeError);
  EXPECT_TRUE(Encode(ChangeMonitorFilterArgument()).writeError);
  EXPECT_TRUE(Encode(EscapeArgument()).writeError);
  EXPECT_FALSE(Encode(ChangeMonitorFilterResult()).writeError);
}

}  // namespace
}  // namespace CSTA3V6::testing
