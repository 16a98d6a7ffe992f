// The user information of a CSTA association, the Phase II functionality, and the named bit
// strings of the services and event classes.
#include <gtest/gtest.h>

#include "csta/asn1/csta_application_context_information.h"
#include "csta/asn1/csta_application_context_information_csta3.h"
#include "csta/asn1/tests/type_vectors.h"

namespace CSTA3V6 {
namespace {

using testing::CheckTruncations;
using testing::CheckVector;
using testing::Decode;
using testing::DecodeError;
using testing::Encode;
using testing::EncodeHex;
using testing::Hex;
using testing::PrintText;
using testing::Vector;

constexpr const char* kVersionFour =
    "cSTAVersion = '0001000000000000'B -- NrBits = 16 --\n  { -- true bits -- \n"
    "    versionFour\n  }";
constexpr const char* kVersionFourMarkup =
    "cSTAVersion = <BITS>'0001000000000000'B</BITS><REM> -- NrBits = 16 --</REM>\n"
    "  { <REM>-- true bits -- </REM>\n    <TBIT>versionFour</TBIT>\n  }";

TEST(ApplicationContext, WhatTheSystemSends) {
  ACSEUserInformationForCSTA info;
  info.choiceId = ACSEUserInformationForCSTA::newDefinitionCid;
  auto* fresh = new NewACSEUserInformationForCSTA;
  fresh->cSTAVersion.SetBit(3);
  info.value = fresh;
  EXPECT_EQ(EncodeHex(info), "A0 05 03 03 00 10 00");
  EXPECT_EQ(EncodeHex(info, true), "A0 05 03 03 00 10 00");

  ACSEUserInformationForCSTA old;
  old.choiceId = ACSEUserInformationForCSTA::oldDefinitionCid;
  auto* o = new OldACSEUserInformationForCSTA;
  o->cSTAVersion.SetBit(3);
  o->cSTAFunctionsRequiredByApplication = new CSTAFunctionality;
  o->cSTAFunctionsThatCanBeSupplied = new CSTAFunctionality;
  old.value = o;
  EXPECT_EQ(EncodeHex(old), "30 09 03 03 00 10 00 30 00 30 00");

  // Both functionality elements are mandatory: without them nothing is sent.
  delete o->cSTAFunctionsThatCanBeSupplied;
  o->cSTAFunctionsThatCanBeSupplied = nullptr;
  EXPECT_TRUE(Encode(old).writeError);
}

TEST(ApplicationContext, UserInformationVectors) {
  const std::string newPlain =
      std::string("newDefinition\n{ -- SEQUENCE -- \n  ") + kVersionFour + "\n}";
  const std::string newMarkup =
      std::string("newDefinition\n{ <REM>-- SEQUENCE -- </REM>\n  ") + kVersionFourMarkup + "\n}";
  const std::string oldPlain =
      std::string("oldDefinition\n{ -- SEQUENCE -- \n  ") + kVersionFour +
      ",\n  cSTAFunctionsRequiredByApplication\n  { -- SEQUENCE -- \n\n  },\n"
      "  cSTAFunctionsThatCanBeSupplied\n  { -- SEQUENCE -- \n\n  }\n}";
  const std::string oldMarkup =
      std::string("oldDefinition\n{ <REM>-- SEQUENCE -- </REM>\n  ") + kVersionFourMarkup +
      ",\n  cSTAFunctionsRequiredByApplication\n  { <REM>-- SEQUENCE -- </REM>\n\n  },\n"
      "  cSTAFunctionsThatCanBeSupplied\n  { <REM>-- SEQUENCE -- </REM>\n\n  }\n}";
  const Vector vectors[] = {
      {"A0 05 03 03 00 10 00", newPlain.c_str(), newMarkup.c_str()},
      {"30 09 03 03 00 10 00 30 00 30 00", oldPlain.c_str(), oldMarkup.c_str()},
      // the old form whatever the version bits say
      {"30 08 03 02 00 FF 30 00 30 00",
       "oldDefinition\n{ -- SEQUENCE -- \n  cSTAVersion = '11111111'B -- NrBits = 8 --\n"
       "  { -- true bits -- \n    versionOne,\n    versionTwo,\n    versionThree,\n"
       "    versionFour,\n    versionFive,\n    versionSix,\n    versionSeven,\n"
       "    versionEight\n  },\n  cSTAFunctionsRequiredByApplication\n  { -- SEQUENCE -- \n\n"
       "  },\n  cSTAFunctionsThatCanBeSupplied\n  { -- SEQUENCE -- \n\n  }\n}",
       "oldDefinition\n{ <REM>-- SEQUENCE -- </REM>\n  cSTAVersion = <BITS>'11111111'B</BITS>"
       "<REM> -- NrBits = 8 --</REM>\n  { <REM>-- true bits -- </REM>\n"
       "    <TBIT>versionOne</TBIT>,\n    <TBIT>versionTwo</TBIT>,\n    "
       "<TBIT>versionThree</TBIT>,\n"
       "    <TBIT>versionFour</TBIT>,\n    <TBIT>versionFive</TBIT>,\n    "
       "<TBIT>versionSix</TBIT>,\n"
       "    <TBIT>versionSeven</TBIT>,\n    <TBIT>versionEight</TBIT>\n  },\n"
       "  cSTAFunctionsRequiredByApplication\n  { <REM>-- SEQUENCE -- </REM>\n\n  },\n"
       "  cSTAFunctionsThatCanBeSupplied\n  { <REM>-- SEQUENCE -- </REM>\n\n  }\n}"},
      // a version of more than 16 bits keeps them all; only bits 0 to 15 have names
      {"A0 06 03 04 00 10 00 80",
       "newDefinition\n{ -- SEQUENCE -- \n  cSTAVersion = '000100000000000010000000'B"
       " -- NrBits = 24 --\n  { -- true bits -- \n    versionFour\n  }\n}",
       "newDefinition\n{ <REM>-- SEQUENCE -- </REM>\n  cSTAVersion = "
       "<BITS>'000100000000000010000000'B</BITS><REM> -- NrBits = 24 --</REM>\n"
       "  { <REM>-- true bits -- </REM>\n    <TBIT>versionFour</TBIT>\n  }\n}"},
      // every element of the new form, the version in constructed form
      {"A0 1A 23 05 03 03 00 10 00 A0 04 80 02 02 80 A1 03 83 01 00 A2 06 02 01 01 02 01 02",
       "newDefinition\n{ -- SEQUENCE -- \n  cSTAVersion = '0001000000000000'B -- NrBits = 16 --\n"
       "  { -- true bits -- \n    versionFour\n  },\n"
       "  cSTAFunctionsRequiredByApplication\n  { -- SEQUENCE -- \n"
       "    switchingFunctionServices = '100000'B -- NrBits = 6 --\n"
       "    { -- true bits -- \n      alternateCall\n    }\n  },\n"
       "  cSTAFunctionsThatCanBeSupplied\n  { -- SEQUENCE -- \n"
       "    bidirectionalServices = ''B -- NrBits = 0 --\n  },\n"
       "  cSTAPrivateDataVersionList\n  { -- SEQUENCE OF --\n     = 1, \n     = 2\n  }\n}",
       "newDefinition\n{ <REM>-- SEQUENCE -- </REM>\n  cSTAVersion = <BITS>'0001000000000000'B"
       "</BITS><REM> -- NrBits = 16 --</REM>\n  { <REM>-- true bits -- </REM>\n"
       "    <TBIT>versionFour</TBIT>\n  },\n"
       "  cSTAFunctionsRequiredByApplication\n  { <REM>-- SEQUENCE -- </REM>\n"
       "    switchingFunctionServices = <BITS>'100000'B</BITS><REM> -- NrBits = 6 --</REM>\n"
       "    { <REM>-- true bits -- </REM>\n      <TBIT>alternateCall</TBIT>\n    }\n  },\n"
       "  cSTAFunctionsThatCanBeSupplied\n  { <REM>-- SEQUENCE -- </REM>\n"
       "    bidirectionalServices = <BITS>''B</BITS><REM> -- NrBits = 0 --</REM>\n  },\n"
       "  cSTAPrivateDataVersionList\n  { <REM>-- SEQUENCE OF --</REM>\n"
       "     = <INT>1</INT>, \n     = <INT>2</INT>\n  }\n}",
       "A0 18 03 03 00 10 00 A0 04 80 02 02 80 A1 03 83 01 00 A2 06 02 01 01 02 01 02"},
  };
  for (const Vector& v : vectors) CheckVector<ACSEUserInformationForCSTA>(v);
  CheckTruncations<ACSEUserInformationForCSTA>(vectors[4].octets);
}

TEST(ApplicationContext, NewFormWithOnlyTheVersion) {
  ACSEUserInformationForCSTA info;
  ASSERT_TRUE(Decode(info, Hex("A0 05 03 03 00 10 00")).ok);
  const auto* n = static_cast<const NewACSEUserInformationForCSTA*>(info.value);
  EXPECT_EQ(n->cSTAFunctionsRequiredByApplication, nullptr);
  EXPECT_EQ(n->cSTAFunctionsThatCanBeSupplied, nullptr);
  EXPECT_EQ(n->cSTAPrivateDataVersionList, nullptr);
}

TEST(ApplicationContext, VersionListIsCopiedDeeply) {
  auto* source = new NewACSEUserInformationForCSTA;
  source->cSTAPrivateDataVersionList = new AsnList<AsnInt>;
  source->cSTAPrivateDataVersionList->Append()->value = 4;
  NewACSEUserInformationForCSTA target;
  target = *source;
  EXPECT_EQ(source->cSTAPrivateDataVersionList->Count(), 1);
  delete source;
  ASSERT_NE(target.cSTAPrivateDataVersionList, nullptr);
  EXPECT_EQ(target.cSTAPrivateDataVersionList->At(0)->value, 4);
}

TEST(ApplicationContext, DecodeErrors) {
  EXPECT_EQ(DecodeError<ACSEUserInformationForCSTA>("A1 00"), "ERROR - unexpected tag in CHOICE\n");
  EXPECT_EQ(DecodeError<ACSEUserInformationForCSTA>("30 02 30 00"),
            "ERROR - SEQUENCE is missing non-optional elmt 'cSTAVersion'.\n");
  EXPECT_EQ(DecodeError<ACSEUserInformationForCSTA>("30 06 03 02 00 10 80 00"),
            "ERROR - SEQUENCE is missing non-optional elmt "
            "'cSTAFunctionsRequiredByApplication'.\n");
  EXPECT_EQ(DecodeError<ACSEUserInformationForCSTA>("30 08 03 02 00 10 30 00 05 00"),
            "ERROR - SEQUENCE is missing non-optional elmt 'cSTAFunctionsThatCanBeSupplied'.\n");
  EXPECT_EQ(DecodeError<ACSEUserInformationForCSTA>("30 0A 03 02 00 10 30 00 30 00 05 00"),
            "ERROR - Length discrepancy on sequence.\n");
  EXPECT_EQ(DecodeError<ACSEUserInformationForCSTA>("A0 08 03 02 00 10 A2 00 A0 00"),
            "ERROR - Length discrepancy on sequence.\n");
  EXPECT_EQ(DecodeError<OldACSEUserInformationForCSTA>("A0 00"),
            "OldACSEUserInformationForCSTA::BDec: ERROR - wrong tag\n");
  EXPECT_EQ(DecodeError<NewACSEUserInformationForCSTA>("A0 00"),
            "NewACSEUserInformationForCSTA::BDec: ERROR - wrong tag\n");
  EXPECT_EQ(DecodeError<AsnList<AsnInt>>("A2 00"), "");
}

TEST(PhaseTwoContext, FunctionalityVectors) {
  CSTAFunctionality events;
  events.eventReportServices = new EventReportServicesC2;
  EXPECT_EQ(events.eventReportServices->bitLength, 38u);
  events.eventReportServices->SetBit(0);
  EXPECT_EQ(EncodeHex(events), "30 08 81 06 02 80 00 00 00 00");

  const std::string bits38 = "10000000000000000000000000000000000000";
  const std::string eventsPlain = "{ -- SEQUENCE -- \n  eventReportServices = '" + bits38 +
                                  "'B -- NrBits = 38 --\n  { -- true bits -- \n    callCleared\n"
                                  "  }\n}";
  const std::string eventsMarkup =
      "{ <REM>-- SEQUENCE -- </REM>\n  eventReportServices = <BITS>'" + bits38 +
      "'B</BITS><REM> -- NrBits = 38 --</REM>\n  { <REM>-- true bits -- </REM>\n"
      "    <TBIT>callCleared</TBIT>\n  }\n}";
  const std::string bits40 = bits38 + "01";
  const std::string longPlain = "{ -- SEQUENCE -- \n  eventReportServices = '" + bits40 +
                                "'B -- NrBits = 40 --\n  { -- true bits -- \n    callCleared\n"
                                "  }\n}";
  const std::string longMarkup =
      "{ <REM>-- SEQUENCE -- </REM>\n  eventReportServices = <BITS>'" + bits40 +
      "'B</BITS><REM> -- NrBits = 40 --</REM>\n  { <REM>-- true bits -- </REM>\n"
      "    <TBIT>callCleared</TBIT>\n  }\n}";
  const Vector checked[] = {
      {"30 00", "{ -- SEQUENCE -- \n\n}", "{ <REM>-- SEQUENCE -- </REM>\n\n}"},
      {"30 08 81 06 02 80 00 00 00 00", eventsPlain.c_str(), eventsMarkup.c_str()},
      // the constructed form of the element
      {"30 0A A1 08 03 06 02 80 00 00 00 00", eventsPlain.c_str(), eventsMarkup.c_str(),
       "30 08 81 06 02 80 00 00 00 00"},
      // more than 38 bits are kept; bit 39 has no name
      {"30 08 81 06 00 80 00 00 00 01", longPlain.c_str(), longMarkup.c_str()},
      // only the last element: no comma before the first line
      {"30 05 86 03 04 10 00",
       "{ -- SEQUENCE -- \n  voiceUnitServices = '000100000000'B -- NrBits = 12 --\n"
       "  { -- true bits -- \n    queryVoiceAttribute\n  }\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  voiceUnitServices = <BITS>'000100000000'B</BITS>"
       "<REM> -- NrBits = 12 --</REM>\n  { <REM>-- true bits -- </REM>\n"
       "    <TBIT>queryVoiceAttribute</TBIT>\n  }\n}"},
      // every element
      {"30 24 80 04 03 00 00 08 81 06 02 00 00 00 00 04 82 02 03 08 83 02 06 40 84 02 03 08 "
       "85 03 06 00 40 86 03 04 00 10",
       "{ -- SEQUENCE -- \n"
       "  switchingFunctionServices = '000000000000000000001'B -- NrBits = 21 --\n"
       "  { -- true bits -- \n    transferCall\n  },\n"
       "  eventReportServices = '00000000000000000000000000000000000001'B -- NrBits = 38 --\n"
       "  { -- true bits -- \n    voiceAttributesChangeEvent\n  },\n"
       "  computingFunctionServices = '00001'B -- NrBits = 5 --\n"
       "  { -- true bits -- \n    routeEndRequest\n  },\n"
       "  bidirectionalServices = '01'B -- NrBits = 2 --\n"
       "  { -- true bits -- \n    systemStatus\n  },\n"
       "  statusReportingServices = '00001'B -- NrBits = 5 --\n"
       "  { -- true bits -- \n    snapshotCall\n  },\n"
       "  inputOutputServices = '0000000001'B -- NrBits = 10 --\n"
       "  { -- true bits -- \n    fastData\n  },\n"
       "  voiceUnitServices = '000000000001'B -- NrBits = 12 --\n"
       "  { -- true bits -- \n    synthesizeMessage\n  }\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n"
       "  switchingFunctionServices = <BITS>'000000000000000000001'B</BITS><REM> -- NrBits = 21 --"
       "</REM>\n  { <REM>-- true bits -- </REM>\n    <TBIT>transferCall</TBIT>\n  },\n"
       "  eventReportServices = <BITS>'00000000000000000000000000000000000001'B</BITS><REM> -- "
       "NrBits = 38 --</REM>\n  { <REM>-- true bits -- </REM>\n"
       "    <TBIT>voiceAttributesChangeEvent</TBIT>\n  },\n"
       "  computingFunctionServices = <BITS>'00001'B</BITS><REM> -- NrBits = 5 --</REM>\n"
       "  { <REM>-- true bits -- </REM>\n    <TBIT>routeEndRequest</TBIT>\n  },\n"
       "  bidirectionalServices = <BITS>'01'B</BITS><REM> -- NrBits = 2 --</REM>\n"
       "  { <REM>-- true bits -- </REM>\n    <TBIT>systemStatus</TBIT>\n  },\n"
       "  statusReportingServices = <BITS>'00001'B</BITS><REM> -- NrBits = 5 --</REM>\n"
       "  { <REM>-- true bits -- </REM>\n    <TBIT>snapshotCall</TBIT>\n  },\n"
       "  inputOutputServices = <BITS>'0000000001'B</BITS><REM> -- NrBits = 10 --</REM>\n"
       "  { <REM>-- true bits -- </REM>\n    <TBIT>fastData</TBIT>\n  },\n"
       "  voiceUnitServices = <BITS>'000000000001'B</BITS><REM> -- NrBits = 12 --</REM>\n"
       "  { <REM>-- true bits -- </REM>\n    <TBIT>synthesizeMessage</TBIT>\n  }\n}"},
  };
  for (const Vector& v : checked) CheckVector<CSTAFunctionality>(v);

  EXPECT_EQ(DecodeError<CSTAFunctionality>("30 08 81 02 07 80 80 02 07 80"),
            "ERROR - Length discrepancy on sequence.\n");
  EXPECT_EQ(DecodeError<CSTAFunctionality>("31 00"),
            "CSTAFunctionality::BDec: ERROR - wrong tag\n");
  CSTAFunctionality empty;
  ASSERT_TRUE(Decode(empty, Hex("30 80 00 00")).ok);
  EXPECT_EQ(empty.switchingFunctionServices, nullptr);
}

TEST(PhaseTwoContext, UserInformation) {
  ACSEUserInformationForCSTAC2 c2;
  EXPECT_EQ(c2.cSTAVersion.bitLength, 2u);
  c2.cSTAVersion.SetBit(1);
  c2.cSTAFunctionsRequiredByApplication = new CSTAFunctionality;
  c2.cSTAFunctionsThatCanBeSupplied = new CSTAFunctionality;
  EXPECT_EQ(EncodeHex(c2), "30 08 03 02 06 40 30 00 30 00");

  const Vector v = {
      "30 08 03 02 06 40 30 00 30 00",
      "{ -- SEQUENCE -- \n  cSTAVersion = '01'B -- NrBits = 2 --\n  { -- true bits -- \n"
      "    versionTwo\n  },\n  cSTAFunctionsRequiredByApplication\n  { -- SEQUENCE -- \n\n  },\n"
      "  cSTAFunctionsThatCanBeSupplied\n  { -- SEQUENCE -- \n\n  }\n}",
      "{ <REM>-- SEQUENCE -- </REM>\n  cSTAVersion = <BITS>'01'B</BITS><REM> -- NrBits = 2 --"
      "</REM>\n  { <REM>-- true bits -- </REM>\n    <TBIT>versionTwo</TBIT>\n  },\n"
      "  cSTAFunctionsRequiredByApplication\n  { <REM>-- SEQUENCE -- </REM>\n\n  },\n"
      "  cSTAFunctionsThatCanBeSupplied\n  { <REM>-- SEQUENCE -- </REM>\n\n  }\n}"};
  CheckVector<ACSEUserInformationForCSTAC2>(v);

  EXPECT_EQ(DecodeError<ACSEUserInformationForCSTAC2>("30 02 30 00"),
            "ERROR - SEQUENCE is missing non-optional elmt 'cSTAVersion'.\n");
  EXPECT_EQ(DecodeError<ACSEUserInformationForCSTAC2>("30 06 03 02 06 40 05 00"),
            "ERROR - SEQUENCE is missing non-optional elmt "
            "'cSTAFunctionsRequiredByApplication'.\n");
  EXPECT_EQ(DecodeError<ACSEUserInformationForCSTAC2>("30 08 03 02 06 40 30 00 05 00"),
            "ERROR - SEQUENCE is missing non-optional elmt 'cSTAFunctionsThatCanBeSupplied'.\n");
  EXPECT_EQ(DecodeError<ACSEUserInformationForCSTAC2>("30 0A 03 02 06 40 30 00 30 00 30 00"),
            "ERROR - Length discrepancy on sequence.\n");
  EXPECT_EQ(DecodeError<ACSEUserInformationForCSTAC2>("A0 00"),
            "ACSEUserInformationForCSTAC2::BDec: ERROR - wrong tag\n");
}

template <class T>
std::string PrintBits(std::initializer_list<int> bits) {
  T value;
  for (int b : bits) value.SetBit(b);
  return PrintText(value);
}

template <class T>
AsnLen CountOf() {
  return T().bitLength;
}

TEST(ServiceBitStrings, CountsAndOrder) {
  EXPECT_EQ(CountOf<CSTAVersion>(), 16u);
  EXPECT_EQ(CountOf<CallControlServices>(), 25u);
  EXPECT_EQ(CountOf<CallAssociatedServices>(), 5u);
  EXPECT_EQ(CountOf<MediaAttachmentServices>(), 2u);
  EXPECT_EQ(CountOf<RouteingServices>(), 9u);
  EXPECT_EQ(CountOf<VoiceUnitServices>(), 12u);
  EXPECT_EQ(CountOf<CallControlEvents>(), 18u);
  EXPECT_EQ(CountOf<CallAssociatedEvents>(), 5u);
  EXPECT_EQ(CountOf<MediaAttachmentEvents>(), 2u);
  EXPECT_EQ(CountOf<PhysicalDeviceFeatureEvents>(), 11u);
  EXPECT_EQ(CountOf<LogicalDeviceFeatureEvents>(), 14u);
  EXPECT_EQ(CountOf<DeviceMaintenanceEvents>(), 3u);
  EXPECT_EQ(CountOf<VoiceUnitEvents>(), 7u);
  EXPECT_EQ(CountOf<VendorSpecEvents>(), 1u);
  EXPECT_EQ(CountOf<CSTAVersionC2>(), 2u);
  EXPECT_EQ(CountOf<SwitchingFunctionServicesC2>(), 21u);
  EXPECT_EQ(CountOf<EventReportServicesC2>(), 38u);
  EXPECT_EQ(CountOf<ComputingFunctionServicesC2>(), 5u);
  EXPECT_EQ(CountOf<BidirectionalServicesC2>(), 2u);
  EXPECT_EQ(CountOf<StatusReportingServicesC2>(), 5u);
  EXPECT_EQ(CountOf<InputOutputServicesC2>(), 10u);
  EXPECT_EQ(CountOf<VoiceUnitServicesC2>(), 12u);

  EXPECT_EQ(PrintBits<CallControlEvents>({0, 15}),
            " = '100000000000000100'B -- NrBits = 18 --\n{ -- true bits -- \n  bridged,\n"
            "  callCleared\n}");
  EXPECT_EQ(PrintBits<DeviceMaintenanceEvents>({1, 2}),
            " = '011'B -- NrBits = 3 --\n{ -- true bits -- \n  deviceCapabilityChanged,\n"
            "  outOfService\n}");
  EXPECT_EQ(PrintBits<VoiceUnitEvents>({0, 1, 6}),
            " = '1100001'B -- NrBits = 7 --\n{ -- true bits -- \n  play,\n  stop,\n"
            "  voiceAttributesChange\n}");
  EXPECT_EQ(PrintBits<VendorSpecEvents>({}), " = '0'B -- NrBits = 1 --");
  EXPECT_EQ(PrintBits<RouteingServices>({8}),
            " = '000000001'B -- NrBits = 9 --\n{ -- true bits -- \n  routeUsed\n}");
  EXPECT_EQ(EncodeHex(CallControlServices()), "03 05 07 00 00 00 00");
}

}  // namespace
}  // namespace CSTA3V6
