// Device identifiers: DeviceID, its numbering forms and the eight role types.
#include <gtest/gtest.h>

#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_media_services.h"
#include "csta/asn1/tests/type_vectors.h"

namespace CSTA3V6 {
namespace {

using testing::CheckTruncations;
using testing::CheckVector;
using testing::DecodeError;
using testing::Encode;
using testing::EncodeHex;
using testing::Vector;

AsnOcts* Digits(const char* text) {
  auto* o = new AsnOcts;
  o->Set(text);
  return o;
}

DeviceID* Dialing(const char* digits) {
  auto* id = new DeviceID;
  id->deviceIdentifier = new DeviceIDChoice;
  id->deviceIdentifier->choiceId = DeviceIDChoice::dialingNumberCid;
  id->deviceIdentifier->value = Digits(digits);
  return id;
}

TEST(DeviceIdentifiers, BuiltValuesEncode) {
  CallingDeviceID calling;
  calling.choiceId = CallingDeviceID::deviceIdentifierCid;
  calling.value = Dialing("123");
  EXPECT_EQ(EncodeHex(calling), "61 07 30 05 80 03 31 32 33");

  CallingDeviceID unknown;
  unknown.choiceId = CallingDeviceID::notKnownCid;
  unknown.value = new AsnNull;
  EXPECT_EQ(EncodeHex(unknown), "61 02 87 00");

  RedirectionDeviceID redirection;
  redirection.choiceId = RedirectionDeviceID::notSpecifiedCid;
  redirection.value = new AsnNull;
  EXPECT_EQ(EncodeHex(redirection), "64 02 89 00");

  DeviceID number;
  number.deviceIdentifier = new DeviceIDChoice;
  number.deviceIdentifier->choiceId = DeviceIDChoice::deviceNumberCid;
  number.deviceIdentifier->value = new AsnInt(5);
  EXPECT_EQ(EncodeHex(number), "30 03 81 01 05");
  static_cast<AsnInt*>(number.deviceIdentifier->value)->value = 300;
  EXPECT_EQ(EncodeHex(number), "30 04 81 02 01 2C");

  DeviceID pub;
  pub.deviceIdentifier = new DeviceIDChoice;
  pub.deviceIdentifier->choiceId = DeviceIDChoice::explicitPublicCid;
  auto* ton = new PublicTON;
  ton->choiceId = PublicTON::internationalCid;
  ton->value = Digits("49");
  pub.deviceIdentifier->value = ton;
  EXPECT_EQ(EncodeHex(pub), "30 06 A3 04 81 02 34 39");

  DeviceID* media = Dialing("1");
  media->mediaCallCharacteristics = new MediaCallCharacteristics;
  media->mediaCallCharacteristics->mediaClass.SetBit(0);
  EXPECT_EQ(EncodeHex(*media), "30 09 80 01 31 30 04 03 02 02 80");
  delete media;

  EXPECT_EQ(EncodeHex(AsnList<DeviceID>()), "30 00");
}

TEST(DeviceIdentifiers, DeviceWithoutIdentifierCannotBeEncoded) {
  EXPECT_TRUE(Encode(DeviceID()).writeError);
  CallingDeviceID calling;
  calling.choiceId = CallingDeviceID::deviceIdentifierCid;
  calling.value = new DeviceID;
  EXPECT_TRUE(Encode(calling).writeError);
}

TEST(DeviceIdentifiers, CallingDeviceVectors) {
  const Vector vectors[] = {
      {"61 07 30 05 80 03 31 32 33",
       "deviceIdentifier\n{ -- SEQUENCE -- \n  deviceIdentifier.dialingNumber = \"123\" '31 32 "
       "33'H\n}",
       "deviceIdentifier\n{ <REM>-- SEQUENCE -- </REM>\n  deviceIdentifier.dialingNumber = "
       "<OCTA>\"123\" </OCTA><OCTH>'31 32 33'H</OCTH>\n}"},
      {"61 02 87 00", "notKnown NULL", "notKnown<NULL> NULL</NULL>"},
      // indefinite length under the role tag
      {"61 80 30 05 80 03 31 32 33 00 00",
       "deviceIdentifier\n{ -- SEQUENCE -- \n  deviceIdentifier.dialingNumber = \"123\" '31 32 "
       "33'H\n}",
       "deviceIdentifier\n{ <REM>-- SEQUENCE -- </REM>\n  deviceIdentifier.dialingNumber = "
       "<OCTA>\"123\" </OCTA><OCTH>'31 32 33'H</OCTH>\n}",
       "61 07 30 05 80 03 31 32 33"},
  };
  for (const Vector& v : vectors) CheckVector<CallingDeviceID>(v);
}

TEST(DeviceIdentifiers, RedirectionDeviceVectors) {
  const Vector vectors[] = {
      {"64 02 89 00", "notSpecified NULL", "notSpecified<NULL> NULL</NULL>"},
      {"64 02 88 00", "notRequired NULL", "notRequired<NULL> NULL</NULL>"},
      {"64 02 87 00", "notKnown NULL", "notKnown<NULL> NULL</NULL>"},
      {"64 05 30 03 81 01 07",
       "numberdialed\n{ -- SEQUENCE -- \n  deviceIdentifier.deviceNumber = 7\n}",
       "numberdialed\n{ <REM>-- SEQUENCE -- </REM>\n  deviceIdentifier.deviceNumber = "
       "<INT>7</INT>\n}"},
  };
  for (const Vector& v : vectors) CheckVector<RedirectionDeviceID>(v);
}

TEST(DeviceIdentifiers, DeviceVectors) {
  const Vector vectors[] = {
      {"30 03 81 01 05", "{ -- SEQUENCE -- \n  deviceIdentifier.deviceNumber = 5\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  deviceIdentifier.deviceNumber = <INT>5</INT>\n}"},
      {"30 04 81 02 01 2C", "{ -- SEQUENCE -- \n  deviceIdentifier.deviceNumber = 300\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  deviceIdentifier.deviceNumber = <INT>300</INT>\n}"},
      {"30 06 A3 04 81 02 34 39",
       "{ -- SEQUENCE -- \n  deviceIdentifier.explicitPublic.international = \"49\" '34 39'H\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  deviceIdentifier.explicitPublic.international = "
       "<OCTA>\"49\" </OCTA><OCTH>'34 39'H</OCTH>\n}"},
      {"30 06 A5 04 86 02 01 02",
       "{ -- SEQUENCE -- \n  deviceIdentifier.explicitPrivate.abbreviated = '01 02'H\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  deviceIdentifier.explicitPrivate.abbreviated = "
       "<OCTH>'01 02'H</OCTH>\n}"},
      {"30 08 A5 80 80 02 39 39 00 00",
       "{ -- SEQUENCE -- \n  deviceIdentifier.explicitPrivate.unknown = \"99\" '39 39'H\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  deviceIdentifier.explicitPrivate.unknown = "
       "<OCTA>\"99\" </OCTA><OCTH>'39 39'H</OCTH>\n}",
       "30 06 A5 04 80 02 39 39"},
      {"30 03 82 01 37", "{ -- SEQUENCE -- \n  deviceIdentifier.implicitPublic = \"7\" '37'H\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  deviceIdentifier.implicitPublic = <OCTA>\"7\" </OCTA>"
       "<OCTH>'37'H</OCTH>\n}"},
      {"30 02 86 00", "{ -- SEQUENCE -- \n  deviceIdentifier.other = \"\" ''H\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  deviceIdentifier.other = <OCTA>\"\" </OCTA>"
       "<OCTH>''H</OCTH>\n}"},
      // a dialing number in constructed form is joined
      {"30 0A A0 08 04 02 31 32 04 02 33 34",
       "{ -- SEQUENCE -- \n  deviceIdentifier.dialingNumber = \"1234\" '31 32 33 34'H\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  deviceIdentifier.dialingNumber = <OCTA>\"1234\" </OCTA>"
       "<OCTH>'31 32 33 34'H</OCTH>\n}",
       "30 06 80 04 31 32 33 34"},
      // the media characteristics stand after the identifier
      {"30 09 80 01 31 30 04 03 02 02 80",
       "{ -- SEQUENCE -- \n  deviceIdentifier.dialingNumber = \"1\" '31'H,\n"
       "  mediaCallCharacteristics\n  { -- SEQUENCE -- \n"
       "    mediaClass = '100000'B -- NrBits = 6 --\n    { -- true bits -- \n      voice\n    }\n"
       "  }\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  deviceIdentifier.dialingNumber = <OCTA>\"1\" </OCTA>"
       "<OCTH>'31'H</OCTH>,\n  mediaCallCharacteristics\n  { <REM>-- SEQUENCE -- </REM>\n"
       "    mediaClass = <BITS>'100000'B</BITS><REM> -- NrBits = 6 --</REM>\n"
       "    { <REM>-- true bits -- </REM>\n      <TBIT>voice</TBIT>\n    }\n  }\n}"},
  };
  for (const Vector& v : vectors) CheckVector<DeviceID>(v);
}

TEST(DeviceIdentifiers, DeviceListVectors) {
  const Vector vectors[] = {
      {"30 00", "{ -- SEQUENCE OF --\n}", "{ <REM>-- SEQUENCE OF --</REM>\n}"},
      {"30 0A 30 03 81 01 01 30 03 81 01 02",
       "{ -- SEQUENCE OF --\n  { -- SEQUENCE -- \n    deviceIdentifier.deviceNumber = 1\n  }, \n"
       "  { -- SEQUENCE -- \n    deviceIdentifier.deviceNumber = 2\n  }\n}",
       "{ <REM>-- SEQUENCE OF --</REM>\n  { <REM>-- SEQUENCE -- </REM>\n"
       "    deviceIdentifier.deviceNumber = <INT>1</INT>\n  }, \n"
       "  { <REM>-- SEQUENCE -- </REM>\n    deviceIdentifier.deviceNumber = <INT>2</INT>\n  }\n}"},
  };
  for (const Vector& v : vectors) CheckVector<AsnList<DeviceID>>(v);
}

TEST(DeviceIdentifiers, DecodeErrors) {
  // a public number without the explicit [3] wrapping
  EXPECT_EQ(DecodeError<DeviceID>("30 03 83 01 31"),
            "ERROR - SEQUENCE is missing non-optional elmt 'deviceIdentifier'.\n");
  EXPECT_EQ(DecodeError<DeviceID>("30 03 A1 01 05"),
            "ERROR - SEQUENCE is missing non-optional elmt 'deviceIdentifier'.\n");
  EXPECT_EQ(DecodeError<DeviceID>("30 05 A3 03 86 01 31"), "ERROR - unexpected tag in CHOICE\n");
  EXPECT_EQ(DecodeError<DeviceID>("30 05 81 01 05 05 00"),
            "ERROR - Length discrepancy on sequence.\n");
  EXPECT_EQ(DecodeError<CallingDeviceID>("61 02 88 00"), "ERROR - unexpected tag in CHOICE\n");
  EXPECT_EQ(DecodeError<AsnList<DeviceID>>("31 00"), "");  // the list's exit writes no text
  CheckTruncations<CallingDeviceID>("61 80 30 09 80 01 31 30 04 03 02 02 80 00 00");
}

template <class T>
void ExpectWrongTag(const char* text) {
  EXPECT_EQ(DecodeError<T>("04 01 00"), std::string(text) + "::BDec: ERROR - wrong tag\n");
}

TEST(DeviceIdentifiers, WrongTagTexts) {
  ExpectWrongTag<DeviceID>("DeviceID");
  ExpectWrongTag<CallingDeviceID>("CallingDeviceID");
  ExpectWrongTag<CalledDeviceID>("CalledDeviceID");
  ExpectWrongTag<SubjectDeviceID>("SubjectDeviceID");
  ExpectWrongTag<RedirectionDeviceID>("RedirectionDeviceID");
  ExpectWrongTag<AssociatedCallingDeviceID>("AssociatedCallingDeviceID");
  ExpectWrongTag<AssociatedCalledDeviceID>("AssociatedCalledDeviceID");
  ExpectWrongTag<NetworkCallingDeviceID>("NetworkCallingDeviceID");
  ExpectWrongTag<NetworkCalledDeviceID>("NetworkCalledDeviceID");
  // Each role type takes only its own tag.
  EXPECT_EQ(DecodeError<CalledDeviceID>("61 02 87 00"),
            "CalledDeviceID::BDec: ERROR - wrong tag\n");
  EXPECT_EQ(EncodeHex(NetworkCalledDeviceID()), "68 00");
}

TEST(DeviceIdentifiers, RoleTypesCarryTheirApplicationTags) {
  const char* expected[] = {"61", "62", "63", "65", "66", "67", "68"};
  auto check = [](auto role, const char* tag) {
    role.choiceId = 1;
    role.value = new AsnNull;
    EXPECT_EQ(EncodeHex(role), std::string(tag) + " 02 87 00");
  };
  check(CallingDeviceID(), expected[0]);
  check(CalledDeviceID(), expected[1]);
  check(SubjectDeviceID(), expected[2]);
  check(AssociatedCallingDeviceID(), expected[3]);
  check(AssociatedCalledDeviceID(), expected[4]);
  check(NetworkCallingDeviceID(), expected[5]);
  check(NetworkCalledDeviceID(), expected[6]);
}

}  // namespace
}  // namespace CSTA3V6
