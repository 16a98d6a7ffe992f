// Connection identifiers, the connection list, connection states and the media types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_connection_states.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_media_services.h"
#include "csta/asn1/tests/type_vectors.h"

namespace CSTA3V6 {
namespace {

using testing::CheckTruncations;
using testing::CheckVector;
using testing::Decode;
using testing::DecodeContent;
using testing::DecodeError;
using testing::Encode;
using testing::EncodeHex;
using testing::Hex;
using testing::PrintText;
using testing::Vector;

AsnOcts* Octs(const char* text) {
  auto* o = new AsnOcts;
  o->Set(text);
  return o;
}

ConnectionID* CallOnly(const char* call) {
  auto* c = new ConnectionID;
  c->choiceId = ConnectionID::callIDCid;
  c->value = Octs(call);
  return c;
}

TEST(ConnectionIdentifiers, BuiltValuesEncode) {
  ConnectionID* call = CallOnly("\x01\x02");
  EXPECT_EQ(EncodeHex(*call), "6B 04 80 02 01 02");
  EXPECT_EQ(EncodeHex(*call, true), "80 02 01 02");
  delete call;

  ConnectionID both;
  both.choiceId = ConnectionID::bothCid;
  auto* seq = new ConnectionIDSeq;
  seq->callID.Set("\x01\x02");
  seq->deviceID = new LocalDeviceID;
  seq->deviceID->choiceId = LocalDeviceID::dynamicIDCid;
  seq->deviceID->value = Octs("AB");
  both.value = seq;
  EXPECT_EQ(EncodeHex(both), "6B 0C 30 0A 80 02 01 02 A1 04 83 02 41 42");

  ConnectionListSeq entry;
  EXPECT_EQ(EncodeHex(entry), "30 00");
  entry.newConnection = CallOnly("\x01");
  EXPECT_EQ(EncodeHex(entry), "30 07 A0 05 6B 03 80 01 01");
  ConnectionListSeq endpoint;
  endpoint.endpoint = new ConnectionListSeqChoice;
  endpoint.endpoint->choiceId = ConnectionListSeqChoice::notKnownCid;
  endpoint.endpoint->value = new AsnNull;
  EXPECT_EQ(EncodeHex(endpoint), "30 04 A2 02 05 00");

  MediaCallCharacteristics media;
  EXPECT_EQ(EncodeHex(media), "30 04 03 02 02 00");
  media.mediaClass.SetBit(0);
  EXPECT_EQ(EncodeHex(media), "30 04 03 02 02 80");

  ConnectionInformation info;
  EXPECT_EQ(EncodeHex(info), "30 00");
  info.flowDirection = new ConnectionInformationEnum(2);
  info.numberOfChannels = new AsnInt(2);
  EXPECT_EQ(EncodeHex(info), "30 06 0A 01 02 02 01 02");

  EXPECT_EQ(EncodeHex(LocalConnectionState(3)), "4E 01 03");
  EXPECT_EQ(ConnectionModeBMap().bitLength, 10u);
  EXPECT_EQ(MediaClass().bitLength, 6u);
}

TEST(ConnectionIdentifiers, BothFormWithoutDeviceCannotBeEncoded) {
  ConnectionIDSeq seq;
  seq.callID.Set("1");
  EXPECT_TRUE(Encode(seq).writeError);
}

TEST(ConnectionIdentifiers, ConnectionIdVectors) {
  const Vector vectors[] = {
      {"6B 04 80 02 01 02", "callID = '01 02'H", "callID = <OCTH>'01 02'H</OCTH>"},
      {"6B 0C 30 0A 80 02 01 02 A1 04 83 02 41 42",
       "both\n{ -- SEQUENCE -- \n  callID = '01 02'H,\n  deviceID.dynamicID = \"AB\" '41 42'H\n}",
       "both\n{ <REM>-- SEQUENCE -- </REM>\n  callID = <OCTH>'01 02'H</OCTH>,\n"
       "  deviceID.dynamicID = <OCTA>\"AB\" </OCTA><OCTH>'41 42'H</OCTH>\n}"},
      {"6B 06 A0 04 04 02 01 02", "callID = '01 02'H", "callID = <OCTH>'01 02'H</OCTH>",
       "6B 04 80 02 01 02"},
      {"6B 09 A1 07 30 05 80 03 32 30 31",
       "deviceID.staticID\n{ -- SEQUENCE -- \n  deviceIdentifier.dialingNumber = \"201\" "
       "'32 30 31'H\n}",
       "deviceID.staticID\n{ <REM>-- SEQUENCE -- </REM>\n  deviceIdentifier.dialingNumber = "
       "<OCTA>\"201\" </OCTA><OCTH>'32 30 31'H</OCTH>\n}"},
      // indefinite lengths at both levels
      {"6B 80 A1 80 83 01 39 00 00 00 00", "deviceID.dynamicID = \"9\" '39'H",
       "deviceID.dynamicID = <OCTA>\"9\" </OCTA><OCTH>'39'H</OCTH>", "6B 05 A1 03 83 01 39"},
  };
  for (const Vector& v : vectors) CheckVector<ConnectionID>(v);
}

TEST(ConnectionIdentifiers, ConnectionListVectors) {
  const char* full =
      "30 2A 30 28 A0 05 6B 03 80 01 01 A1 0C 6B 0A 30 08 80 01 02 A1 03 83 01 41 "
      "A2 05 30 03 81 01 07 A3 02 05 00 30 06 0A 01 02 02 01 01";
  const Vector vectors[] = {
      {full,
       "{ -- SEQUENCE OF --\n"
       "  { -- SEQUENCE -- \n"
       "    newConnection.callID = '01'H,\n"
       "    oldConnection.both\n"
       "    { -- SEQUENCE -- \n"
       "      callID = '02'H,\n"
       "      deviceID.dynamicID = \"A\" '41'H\n"
       "    },\n"
       "    endpoint.deviceID\n"
       "    { -- SEQUENCE -- \n"
       "      deviceIdentifier.deviceNumber = 7\n"
       "    },\n"
       "    associatedNID.notKnown NULL,\n"
       "    resultingConnectionInfo\n"
       "    { -- SEQUENCE -- \n"
       "      flowDirection = 2 (transmitAndReceive),\n"
       "      numberOfChannels = 1\n"
       "    }\n"
       "  }\n"
       "}",
       "{ <REM>-- SEQUENCE OF --</REM>\n"
       "  { <REM>-- SEQUENCE -- </REM>\n"
       "    newConnection.callID = <OCTH>'01'H</OCTH>,\n"
       "    oldConnection.both\n"
       "    { <REM>-- SEQUENCE -- </REM>\n"
       "      callID = <OCTH>'02'H</OCTH>,\n"
       "      deviceID.dynamicID = <OCTA>\"A\" </OCTA><OCTH>'41'H</OCTH>\n"
       "    },\n"
       "    endpoint.deviceID\n"
       "    { <REM>-- SEQUENCE -- </REM>\n"
       "      deviceIdentifier.deviceNumber = <INT>7</INT>\n"
       "    },\n"
       "    associatedNID.notKnown<NULL> NULL</NULL>,\n"
       "    resultingConnectionInfo\n"
       "    { <REM>-- SEQUENCE -- </REM>\n"
       "      flowDirection = <INT>2</INT><CNST> (transmitAndReceive)</CNST>,\n"
       "      numberOfChannels = <INT>1</INT>\n"
       "    }\n"
       "  }\n"
       "}"},
      {"30 02 30 00", "{ -- SEQUENCE OF --\n  { -- SEQUENCE -- \n\n  }\n}",
       "{ <REM>-- SEQUENCE OF --</REM>\n  { <REM>-- SEQUENCE -- </REM>\n\n  }\n}"},
  };
  for (const Vector& v : vectors) CheckVector<AsnList<ConnectionListSeq>>(v);
  CheckTruncations<AsnList<ConnectionListSeq>>(full);
}

TEST(ConnectionIdentifiers, MediaVectors) {
  const Vector vectors[] = {
      {"30 04 03 02 02 00", "{ -- SEQUENCE -- \n  mediaClass = '000000'B -- NrBits = 6 --\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  mediaClass = <BITS>'000000'B</BITS><REM> -- NrBits = 6 --"
       "</REM>\n}"},
      {"30 15 03 02 02 18 80 01 40 81 01 01 82 01 05 83 01 04 04 03 01 02 03",
       "{ -- SEQUENCE -- \n"
       "  mediaClass = '000110'B -- NrBits = 6 --\n"
       "  { -- true bits -- \n"
       "    audio,\n"
       "    other\n"
       "  },\n"
       "  connectionRate = 64,\n"
       "  bitRate = 1 (variable),\n"
       "  delayTolerance = 5,\n"
       "  switchingSubDomainCCIEType = 4 (other),\n"
       "  switchingSubDomainInformationElements = '01 02 03'H\n"
       "}",
       "{ <REM>-- SEQUENCE -- </REM>\n"
       "  mediaClass = <BITS>'000110'B</BITS><REM> -- NrBits = 6 --</REM>\n"
       "  { <REM>-- true bits -- </REM>\n"
       "    <TBIT>audio</TBIT>,\n"
       "    <TBIT>other</TBIT>\n"
       "  },\n"
       "  connectionRate = <INT>64</INT>,\n"
       "  bitRate = <INT>1</INT><CNST> (variable)</CNST>,\n"
       "  delayTolerance = <INT>5</INT>,\n"
       "  switchingSubDomainCCIEType = <INT>4</INT><CNST> (other)</CNST>,\n"
       "  switchingSubDomainInformationElements = <OCTH>'01 02 03'H</OCTH>\n"
       "}"},
      // the constructed forms that the decoder also takes
      {"30 0B 23 04 03 02 02 80 24 03 04 01 41",
       "{ -- SEQUENCE -- \n  mediaClass = '100000'B -- NrBits = 6 --\n  { -- true bits -- \n"
       "    voice\n  },\n  switchingSubDomainInformationElements = \"A\" '41'H\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  mediaClass = <BITS>'100000'B</BITS><REM> -- NrBits = 6 --"
       "</REM>\n  { <REM>-- true bits -- </REM>\n    <TBIT>voice</TBIT>\n  },\n"
       "  switchingSubDomainInformationElements = <OCTA>\"A\" </OCTA><OCTH>'41'H</OCTH>\n}",
       "30 07 03 02 02 80 04 01 41"},
  };
  for (const Vector& v : vectors) CheckVector<MediaCallCharacteristics>(v);

  const Vector info[] = {
      {"30 06 0A 01 02 02 01 02",
       "{ -- SEQUENCE -- \n  flowDirection = 2 (transmitAndReceive),\n  numberOfChannels = 2\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  flowDirection = <INT>2</INT><CNST> (transmitAndReceive)"
       "</CNST>,\n  numberOfChannels = <INT>2</INT>\n}"},
      {"30 00", "{ -- SEQUENCE -- \n\n}", "{ <REM>-- SEQUENCE -- </REM>\n\n}"},
      {"30 03 02 01 03", "{ -- SEQUENCE -- \n  numberOfChannels = 3\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  numberOfChannels = <INT>3</INT>\n}"},
  };
  for (const Vector& v : info) CheckVector<ConnectionInformation>(v);

  const Vector states[] = {
      {"4E 01 03", " = 3 (connected)", " = <INT>3</INT><CNST> (connected)</CNST>"},
      {"4E 01 07", " = 7", " = <INT>7</INT><CNST></CNST>"},
  };
  for (const Vector& v : states) CheckVector<LocalConnectionState>(v);
}

TEST(ConnectionIdentifiers, EnumerationsAndBitMapsPrint) {
  MediaServiceType beyond;
  ASSERT_TRUE(DecodeContent(beyond, 0x0A000000, Hex("27"), 1).ok);
  EXPECT_EQ(PrintText(beyond), " = 39");
  EXPECT_EQ(PrintText(MediaServiceType(38)), " = 38 (sfSpecific10)");
  EXPECT_EQ(PrintText(ConnectionMode(9), true), " = <INT>9</INT><CNST> (direct)</CNST>");
  ConnectionModeBMap modes;
  modes.SetBit(0);
  modes.SetBit(9);
  EXPECT_EQ(PrintText(modes),
            " = '1000000001'B -- NrBits = 10 --\n{ -- true bits -- \n  consultationConference,\n"
            "  direct\n}");
  MediaClass media;
  media.SetBit(3);
  media.SetBit(4);
  EXPECT_EQ(PrintText(media),
            " = '000110'B -- NrBits = 6 --\n{ -- true bits -- \n  audio,\n  other\n}");
}

TEST(ConnectionIdentifiers, DecodeErrors) {
  EXPECT_EQ(DecodeError<ConnectionID>("6B 03 82 01 00"), "ERROR - unexpected tag in CHOICE\n");
  EXPECT_EQ(DecodeError<ConnectionID>("30 04 80 02 01 02"),
            "ConnectionID::BDec: ERROR - wrong tag\n");
  EXPECT_EQ(DecodeError<ConnectionListSeq>("30 05 A0 03 80 01 01"), "Unexpected Tag\n");
  EXPECT_EQ(DecodeError<ConnectionListSeq>("30 04 A2 02 04 00"),
            "ERROR - unexpected tag in CHOICE\n");
  EXPECT_EQ(DecodeError<ConnectionListSeq>("30 09 A1 05 6B 03 80 01 01 A0 00"),
            "ERROR - Length discrepancy on sequence.\n");
  EXPECT_EQ(DecodeError<MediaCallCharacteristics>("30 03 80 01 05"),
            "ERROR - SEQUENCE is missing non-optional elmt 'mediaClass'.\n");
  EXPECT_EQ(DecodeError<MediaCallCharacteristics>("30 07 03 02 02 00 A0 01 05"),
            "ERROR - Length discrepancy on sequence.\n");
  EXPECT_EQ(DecodeError<ConnectionInformation>("30 06 02 01 02 0A 01 02"),
            "ERROR - Length discrepancy on sequence.\n");
  EXPECT_EQ(DecodeError<LocalConnectionState>("0A 01 03"),
            "LocalConnectionState::BDec: ERROR - wrong tag\n");
  EXPECT_EQ(DecodeError<ConnectionIDSeq>("30 04 82 02 01 02"),
            "ERROR - SEQUENCE is missing non-optional elmt 'callID'.\n");
  EXPECT_EQ(DecodeError<ConnectionIDSeq>("04 00"), "ConnectionIDSeq::BDec: ERROR - wrong tag\n");
  EXPECT_EQ(DecodeError<ConnectionListSeq>("04 00"),
            "ConnectionListSeq::BDec: ERROR - wrong tag\n");
  EXPECT_EQ(DecodeError<ConnectionInformation>("04 00"),
            "ConnectionInformation::BDec: ERROR - wrong tag\n");
  EXPECT_EQ(DecodeError<MediaCallCharacteristics>("04 00"),
            "MediaCallCharacteristics::BDec: ERROR - wrong tag\n");
  EXPECT_EQ(DecodeError<AsnList<ConnectionListSeq>>("04 00"), "");
}

std::vector<std::string>* g_calls = nullptr;

void RecordCall(AsnOcts* callId) {
  g_calls->emplace_back(reinterpret_cast<const char*>(callId->data), callId->length);
}

TEST(ConnectionIdentifiers, CallIdHookSeesEachBothFormInMessageOrder) {
  std::vector<std::string> calls;
  g_calls = &calls;
  // Entries: new=both "a" / old=callID "x"; new=deviceID / old=both "b"; new=both "c".
  const auto list =
      Hex("30 3F "
          "30 16 A0 0B 6B 09 30 07 80 01 61 A1 02 83 00 A1 07 6B 05 80 03 78 78 78 "
          "30 16 A0 07 6B 05 A1 03 83 01 31 A1 0B 6B 09 30 07 80 01 62 A1 02 83 00 "
          "30 0D A0 0B 6B 09 30 07 80 01 63 A1 02 83 00");
  AsnList<ConnectionListSeq> decoded;
  const auto d = Decode(decoded, list, &RecordCall);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));

  // A failing decode has called the hook for what it met before the failure.
  calls.clear();
  ConnectionIDSeq seq;
  EXPECT_EQ(Decode(seq, Hex("30 07 80 02 01 02 82 01 00"), &RecordCall).error,
            "ERROR - SEQUENCE is missing non-optional elmt 'deviceID'.\n");
  EXPECT_EQ(calls, (std::vector<std::string>{"\x01\x02"}));
  g_calls = nullptr;
}

}  // namespace
}  // namespace CSTA3V6
