// Security data, the switching function object, and the distinguished name of the ACSE titles.
#include <gtest/gtest.h>

#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_security.h"
#include "csta/asn1/csta_switching_function_objects.h"
#include "csta/asn1/information_framework.h"
#include "csta/asn1/tests/type_vectors.h"

namespace CSTA3V6 {
namespace {

using testing::CheckTruncations;
using testing::CheckVector;
using testing::DecodeError;
using testing::EncodeHex;
using testing::PrintText;
using testing::Vector;

TEST(SecurityData, BuiltValuesEncode) {
  CSTASecurityData empty;
  EXPECT_EQ(EncodeHex(empty), "30 00");
  CSTASecurityData data;
  data.messageSequenceNumber = new AsnInt(5);
  data.securityInfo = new SecurityInfo;
  data.securityInfo->choiceId = SecurityInfo::privateCid;
  data.securityInfo->value = new AsnNull;
  EXPECT_EQ(EncodeHex(data), "30 05 80 01 05 05 00");
}

TEST(SecurityData, Vectors) {
  const Vector vectors[] = {
      {"30 00", "{ -- SEQUENCE -- \n\n}", "{ <REM>-- SEQUENCE -- </REM>\n\n}"},
      {"30 05 80 01 05 05 00",
       "{ -- SEQUENCE -- \n  messageSequenceNumber = 5,\n  securityInfo.private NULL\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  messageSequenceNumber = <INT>5</INT>,\n"
       "  securityInfo.private<NULL> NULL</NULL>\n}"},
      // a time stamp in constructed form goes out in primitive form
      {"30 0A 38 08 04 02 32 30 04 02 32 34",
       "{ -- SEQUENCE -- \n  timestamp = \"2024\" '32 30 32 34'H\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  timestamp = <OCTA>\"2024\" </OCTA>"
       "<OCTH>'32 30 32 34'H</OCTH>\n}",
       "30 06 18 04 32 30 32 34"},
      // indefinite length ended early
      {"30 80 80 01 05 00 00", "{ -- SEQUENCE -- \n  messageSequenceNumber = 5\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  messageSequenceNumber = <INT>5</INT>\n}", "30 03 80 01 05"},
      {"30 0D 80 01 01 18 02 31 32 24 04 04 02 41 42",
       "{ -- SEQUENCE -- \n  messageSequenceNumber = 1,\n  timestamp = \"12\" '31 32'H,\n"
       "  securityInfo.string = \"AB\" '41 42'H\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  messageSequenceNumber = <INT>1</INT>,\n"
       "  timestamp = <OCTA>\"12\" </OCTA><OCTH>'31 32'H</OCTH>,\n"
       "  securityInfo.string = <OCTA>\"AB\" </OCTA><OCTH>'41 42'H</OCTH>\n}",
       "30 0B 80 01 01 18 02 31 32 04 02 41 42"},
  };
  for (const Vector& v : vectors) CheckVector<CSTASecurityData>(v);
  CheckTruncations<CSTASecurityData>("30 0B 80 01 01 18 02 31 32 04 02 41 42");
}

TEST(SecurityData, DecodeErrors) {
  EXPECT_EQ(DecodeError<CSTASecurityData>("31 00"), "CSTASecurityData::BDec: ERROR - wrong tag\n");
  // out of order: the time stamp after the security information
  EXPECT_EQ(DecodeError<CSTASecurityData>("30 04 05 00 18 00"),
            "ERROR - Length discrepancy on sequence.\n");
  EXPECT_EQ(DecodeError<SecurityInfo>("02 01 00"), "ERROR - unexpected tag in CHOICE\n");
}

TEST(SwitchingFunctionObject, Vectors) {
  const Vector vectors[] = {
      {"30 03 81 01 09", "deviceObject\n{ -- SEQUENCE -- \n  deviceIdentifier.deviceNumber = 9\n}",
       "deviceObject\n{ <REM>-- SEQUENCE -- </REM>\n  deviceIdentifier.deviceNumber = "
       "<INT>9</INT>\n}"},
      {"6B 04 80 02 01 02", "callObject.callID = '01 02'H",
       "callObject.callID = <OCTH>'01 02'H</OCTH>"},
      // indefinite length under the connection identifier's tag
      {"6B 80 80 02 01 02 00 00", "callObject.callID = '01 02'H",
       "callObject.callID = <OCTH>'01 02'H</OCTH>", "6B 04 80 02 01 02"},
  };
  for (const Vector& v : vectors) CheckVector<CSTAObject>(v);
  EXPECT_EQ(DecodeError<CSTAObject>("6C 02 80 00"), "ERROR - unexpected tag in CHOICE\n");
  EXPECT_EQ(DecodeError<CSTAObject>("6B 02 82 00"), "ERROR - unexpected tag in CHOICE\n");
}

TEST(Names, Vectors) {
  const Vector vectors[] = {
      {"30 08 30 06 30 04 06 02 2B 0C",
       "{ -- SEQUENCE OF --\n  { -- SEQUENCE OF --\n    { -- SEQUENCE -- \n"
       "      attributeId = {iso(1) identified-organization(3) (12)}\n    }\n  }\n}",
       "{ <REM>-- SEQUENCE OF --</REM>\n  { <REM>-- SEQUENCE OF --</REM>\n"
       "    { <REM>-- SEQUENCE -- </REM>\n"
       "      attributeId = <OID>{iso(1) identified-organization(3) (12)}</OID>\n    }\n  }\n}"},
      {"30 00", "{ -- SEQUENCE OF --\n}", "{ <REM>-- SEQUENCE OF --</REM>\n}"},
  };
  for (const Vector& v : vectors) CheckVector<Name>(v);
  EXPECT_EQ(DecodeError<Name>("31 00"), "ERROR - unexpected tag in CHOICE\n");
  EXPECT_EQ(DecodeError<Name>("30 06 30 04 30 02 04 00"),
            "ERROR - SEQUENCE is missing non-optional elmt 'attributeId'.\n");
  EXPECT_EQ(DecodeError<AttributeValueAssertion>("31 00"),
            "AttributeValueAssertion::BDec: ERROR - wrong tag\n");
  EXPECT_EQ(DecodeError<AsnList<AttributeValueAssertion>>("31 00"), "");
}

TEST(Names, AssignmentCopiesTheLists) {
  auto* source = new Name;
  source->choiceId = 0;
  auto* outer = new AsnList<AsnList<AttributeValueAssertion>>;
  outer->Append()->Append()->attributeId.SetArcs(1, 3, 12);
  source->value = outer;
  Name target;
  target = *source;
  ASSERT_NE(target.value, source->value);
  EXPECT_EQ(outer->Count(), 1);
  EXPECT_EQ(outer->At(0)->Count(), 1);
  delete source;
  EXPECT_EQ(EncodeHex(target), "30 08 30 06 30 04 06 02 2B 0C");
  EXPECT_EQ(PrintText(Name()), "");
}

}  // namespace
}  // namespace CSTA3V6
