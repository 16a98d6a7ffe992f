// Charging information, auditory apparatus, display, lamp and ringer attributes, volume and
// microphone gain.
#include <gtest/gtest.h>

#include <string>

#include "csta/asn1/csta_shared_elements.h"
#include "csta/asn1/tests/codec_test_util.h"
#include "csta/asn1/tests/type_cases.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6::testing {
namespace {

TEST(ChargingInfo, EncodesChargeUnits) {
  ChargingInfo info;
  auto* units = new AsnList<NumberOfChargingUnitsSeq>;
  units->Append()->chargingUnits = 5;
  info.numberUnits = new NumberUnits;
  info.numberUnits->choiceId = NumberUnits::numberOfChargeUnitsCid;
  info.numberUnits->value = units;
  info.typeOfChargingInfo = 1;  // total
  EXPECT_EQ(EncodeHex(info), "30 0A A0 05 30 03 02 01 05 0A 01 01");
  ExpectRoundTrip<ChargingInfo>("30 0A A0 05 30 03 02 01 05 0A 01 01");
}

TEST(ChargingInfo, EncodesCurrencyUnits) {
  auto* currency = new NumberOfCurrencyUnits;
  currency->currencyType.Set("EUR", 3);
  currency->currencyAmount = 250;
  currency->currencyMultiplier = 1;  // oneHundredth
  ChargingInfo info;
  info.numberUnits = new NumberUnits;
  info.numberUnits->choiceId = NumberUnits::numberOfCurrencyUnitsCid;
  info.numberUnits->value = currency;
  info.typeOfChargingInfo = 0;  // subTotal
  const char* hex = "30 11 A1 0C 04 03 45 55 52 02 02 00 FA 0A 01 01 0A 01 00";
  EXPECT_EQ(EncodeHex(info), hex);
  ExpectRoundTrip<ChargingInfo>(hex);
}

TEST(ChargingInfo, PrintsUnitsAndTheirKind) {
  ChargingInfo info;
  ASSERT_TRUE(Decode(info, Hex("30 0F A0 0A 30 08 02 01 05 04 03 41 42 43 0A 01 01")).ok);
  EXPECT_EQ(PrintText(info),
            "{ -- SEQUENCE -- \n"
            "  numberUnits.numberOfChargeUnits\n"
            "  { -- SEQUENCE OF --\n"
            "    { -- SEQUENCE -- \n"
            "      chargingUnits = 5,\n"
            "      typeOfUnits = \"ABC\" '41 42 43'H\n"
            "    }\n"
            "  },\n"
            "  typeOfChargingInfo = 1 (total)\n"
            "}");
  ChargingInfo currency;
  ASSERT_TRUE(Decode(currency, Hex("30 11 A1 0C 04 03 45 55 52 02 02 00 FA 0A 01 01 0A 01 00")).ok);
  EXPECT_EQ(PrintText(currency, true),
            "{ <REM>-- SEQUENCE -- </REM>\n"
            "  numberUnits.numberOfCurrencyUnits\n"
            "  { <REM>-- SEQUENCE -- </REM>\n"
            "    currencyType = <OCTA>\"EUR\" </OCTA><OCTH>'45 55 52'H</OCTH>,\n"
            "    currencyAmount = <INT>250</INT>,\n"
            "    currencyMultiplier = <INT>1</INT><CNST> (oneHundredth)</CNST>\n"
            "  },\n"
            "  typeOfChargingInfo = <INT>0</INT><CNST> (subTotal)</CNST>\n"
            "}");
}

TEST(ChargingInfo, RefusesMissingElements) {
  const struct {
    const char* hex;
    const char* text;
  } cases[] = {
      {"30 08 80 03 02 01 05 0A 01 01",
       "ERROR - SEQUENCE is missing non-optional elmt 'numberUnits'."},
      {"30 0A A0 05 30 03 02 01 05 02 01 01",
       "ERROR - SEQUENCE is missing non-optional elmt 'typeOfChargingInfo'."},
      {"30 0A A0 05 30 03 04 01 05 0A 01 01",
       "ERROR - SEQUENCE is missing non-optional elmt 'chargingUnits'."},
      {"30 0B A1 06 02 01 05 0A 01 01 0A 01 01",
       "ERROR - SEQUENCE is missing non-optional elmt 'currencyType'."},
      {"30 0E A1 09 04 01 45 0A 01 01 0A 01 01 0A 01 00",
       "ERROR - SEQUENCE is missing non-optional elmt 'currencyAmount'."},
      {"30 0E A1 09 04 01 45 02 01 01 02 01 01 0A 01 00",
       "ERROR - SEQUENCE is missing non-optional elmt 'currencyMultiplier'."},
      {"30 0D A0 08 30 06 02 01 05 05 01 00 0A 01 01", "ERROR - Length discrepancy on sequence."},
      {"30 0C A0 05 30 03 02 01 05 0A 01 01 05 00", "ERROR - Length discrepancy on sequence."},
      {"A0 0A A0 05 30 03 02 01 05 0A 01 01", "ChargingInfo::BDec: ERROR - wrong tag"},
  };
  for (const auto& c : cases) ExpectRefused<ChargingInfo>(c.hex, c.text);

  ExpectRefused<NumberUnits>("80 03 02 01 05", "ERROR - unexpected tag in CHOICE");
  ExpectRefused<NumberOfCurrencyUnits>("A1 00", "NumberOfCurrencyUnits::BDec: ERROR - wrong tag");
  ExpectRefused<NumberOfChargingUnitsSeq>("A0 03 02 01 05",
                                          "NumberOfChargingUnitsSeq::BDec: ERROR - wrong tag");
}

TEST(NumberOfChargingUnitsSeq, TakesTypeOfUnitsOnlyWhenPresent) {
  NumberOfChargingUnitsSeq plain;
  ASSERT_TRUE(Decode(plain, Hex("30 03 02 01 05")).ok);
  EXPECT_EQ(plain.chargingUnits.value, 5);
  EXPECT_EQ(plain.typeOfUnits, nullptr);

  NumberOfChargingUnitsSeq constructed;
  ASSERT_TRUE(Decode(constructed, Hex("30 09 02 01 05 24 04 04 02 41 42")).ok);
  ASSERT_NE(constructed.typeOfUnits, nullptr);
  EXPECT_EQ(EncodeHex(constructed), "30 07 02 01 05 04 02 41 42");
}

TEST(AuditoryApparatusListSeq, EncodesItsSixElements) {
  AuditoryApparatusListSeq entry;
  entry.auditoryApparatus.Set("\x01", 1);
  entry.auditoryApparatusType = 1;  // handset
  entry.speaker.SetBit(0);          // present
  entry.speaker.SetBit(1);          // volumeSettable
  entry.hookswitch.SetBit(1);       // hookswitchOnHook
  entry.hookswitchID.Set("\x02", 1);
  const char* hex = "30 15 04 01 01 0A 01 01 03 02 03 C0 03 02 03 00 03 02 06 40 04 01 02";
  EXPECT_EQ(EncodeHex(entry), hex);
  ExpectRoundTrip<AuditoryApparatusListSeq>(hex);

  AuditoryApparatusListSeq decoded;
  ASSERT_TRUE(
      Decode(decoded, Hex("30 15 04 01 01 0A 01 07 03 02 03 00 03 02 03 A0 03 02 06 80 04 01 02"))
          .ok);
  EXPECT_FALSE(decoded.speaker.GetBit(0));
  EXPECT_TRUE(decoded.microphone.GetBit(0));
  EXPECT_TRUE(decoded.microphone.GetBit(2));
  EXPECT_TRUE(decoded.hookswitch.GetBit(0));
  EXPECT_EQ(PrintText(decoded),
            "{ -- SEQUENCE -- \n"
            "  auditoryApparatus = '01'H,\n"
            "  auditoryApparatusType = 7,\n"
            "  speaker = '00000'B -- NrBits = 5 --,\n"
            "  microphone = '10100'B -- NrBits = 5 --\n"
            "  { -- true bits -- \n"
            "    present,\n"
            "    gainReadable\n"
            "  },\n"
            "  hookswitch = '10'B -- NrBits = 2 --\n"
            "  { -- true bits -- \n"
            "    hookswitchSettable\n"
            "  },\n"
            "  hookswitchID = '02'H\n"
            "}");
}

TEST(AuditoryApparatusListSeq, RefusesElementsOutOfOrder) {
  const struct {
    const char* hex;
    const char* text;
  } cases[] = {
      {"30 12 0A 01 01 03 02 03 C0 03 02 03 00 03 02 06 40 04 01 02",
       "ERROR - SEQUENCE is missing non-optional elmt 'auditoryApparatus'."},
      {"30 12 04 01 01 03 02 03 C0 03 02 03 00 03 02 06 40 04 01 02",
       "ERROR - SEQUENCE is missing non-optional elmt 'auditoryApparatusType'."},
      {"30 0B 04 01 01 0A 01 01 04 01 02 05 00",
       "ERROR - SEQUENCE is missing non-optional elmt 'speaker'."},
      {"30 0F 04 01 01 0A 01 01 03 02 03 C0 04 01 02 05 00",
       "ERROR - SEQUENCE is missing non-optional elmt 'microphone'."},
      {"30 13 04 01 01 0A 01 01 03 02 03 C0 03 02 03 00 04 01 02 05 00",
       "ERROR - SEQUENCE is missing non-optional elmt 'hookswitch'."},
      {"30 14 04 01 01 0A 01 01 03 02 03 C0 03 02 03 00 03 02 06 40 05 00",
       "ERROR - SEQUENCE is missing non-optional elmt 'hookswitchID'."},
      {"30 17 04 01 01 0A 01 01 03 02 03 C0 03 02 03 00 03 02 06 40 04 01 02 05 00",
       "ERROR - Length discrepancy on sequence."},
      {"31 00", "AuditoryApparatusListSeq::BDec: ERROR - wrong tag"},
  };
  for (const auto& c : cases) ExpectRefused<AuditoryApparatusListSeq>(c.hex, c.text);
}

TEST(AuditoryApparatusList, CodesItsEntries) {
  AsnList<AuditoryApparatusListSeq> list;
  EXPECT_EQ(EncodeHex(list), "30 00");
  ExpectRoundTrip<AsnList<AuditoryApparatusListSeq>>(
      "30 17 30 15 04 01 01 0A 01 01 03 02 03 C0 03 02 03 00 03 02 06 40 04 01 02");
  ExpectRefused<AsnList<AuditoryApparatusListSeq>>("31 00", "");
}

TEST(LampAndRingerAttributes, PrintTheirNamesAndCarryOtherValues) {
  const struct {
    const AsnType& value;
    const char* plain;
    const char* markup;
  } cases[] = {
      {CharacterSet(1), " = 1 (unicode)", " = <INT>1</INT><CNST> (unicode)</CNST>"},
      {LampBrightness(2), " = 2 (bright)", " = <INT>2</INT><CNST> (bright)</CNST>"},
      {LampColor(4), " = 4 (blue)", " = <INT>4</INT><CNST> (blue)</CNST>"},
      {LampColor(9), " = 9", " = <INT>9</INT><CNST></CNST>"},
      {LampMode1(0), " = 0 (brokenFlutter)", " = <INT>0</INT><CNST> (brokenFlutter)</CNST>"},
      {LampMode1(5), " = 5 (unknown)", " = <INT>5</INT><CNST> (unknown)</CNST>"},
      {RingMode(1), " = 1 (notRinging)", " = <INT>1</INT><CNST> (notRinging)</CNST>"},
      {RingMode(2), " = 2", " = <INT>2</INT><CNST></CNST>"},
      {VolInc(1), " = 1 (decrement)", " = <INT>1</INT><CNST> (decrement)</CNST>"},
      {MicGainInc(0), " = 0 (increment)", " = <INT>0</INT><CNST> (increment)</CNST>"},
      {AuditoryApparatusListSeqEnum(3), " = 3 (speakerOnlyPhone)",
       " = <INT>3</INT><CNST> (speakerOnlyPhone)</CNST>"},
      {ChargingInfoEnum(1), " = 1 (total)", " = <INT>1</INT><CNST> (total)</CNST>"},
      {NumberOfCurrencyUnitsEnum(6), " = 6 (thousand)", " = <INT>6</INT><CNST> (thousand)</CNST>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrintText(c.value), c.plain);
    EXPECT_EQ(PrintText(c.value, true), c.markup);
  }
  // A named INTEGER is written alone with the INTEGER tag.
  EXPECT_EQ(EncodeHex(LampMode1(3)), "02 01 03");
}

TEST(VolumeAndGain, SelectAbsoluteOrStepByTag) {
  Volume abs;
  abs.choiceId = Volume::volAbsCid;
  abs.value = new AsnInt(100);
  EXPECT_EQ(EncodeHex(abs), "02 01 64");
  Volume inc;
  inc.choiceId = Volume::volIncCid;
  inc.value = new VolInc(1);
  EXPECT_EQ(EncodeHex(inc), "0A 01 01");

  MicrophoneGain1 gain;
  gain.choiceId = MicrophoneGain1::micGainAbsCid;
  gain.value = new AsnInt(200);
  EXPECT_EQ(EncodeHex(gain), "02 02 00 C8");

  const struct {
    const char* hex;
    int choice;
    const char* printed;
  } volumes[] = {{"02 01 64", Volume::volAbsCid, "volAbs = 100"},
                 {"0A 01 01", Volume::volIncCid, "volInc = 1 (decrement)"},
                 {"0A 01 05", Volume::volIncCid, "volInc = 5"}};
  for (const auto& c : volumes) {
    Volume v;
    ASSERT_TRUE(Decode(v, Hex(c.hex)).ok);
    EXPECT_EQ(v.choiceId, c.choice);
    EXPECT_EQ(PrintText(v), c.printed);
    EXPECT_EQ(EncodeHex(v), c.hex);
  }
  MicrophoneGain1 g;
  ASSERT_TRUE(Decode(g, Hex("0A 01 00")).ok);
  EXPECT_EQ(PrintText(g, true), "micGainInc = <INT>0</INT><CNST> (increment)</CNST>");
  ExpectRoundTrip<MicrophoneGain1>("02 02 00 C8");

  for (const char* hex : {"80 01 01", "22 01 01", "04 01 01"}) {
    ExpectRefused<Volume>(hex, "ERROR - unexpected tag in CHOICE");
    ExpectRefused<MicrophoneGain1>(hex, "ERROR - unexpected tag in CHOICE");
  }
}

TEST(ChargingInfo, WithoutUnitsFailsTheEncode) {
  ChargingInfo info;
  info.typeOfChargingInfo = 1;
  EXPECT_TRUE(Encode(info).writeError);
}

TEST(SharedElementTypes, DeepCopiesOutliveTheirSource) {
  ExpectDeepCopy<ChargingInfo>("30 0F A0 0A 30 08 02 01 05 04 03 41 42 43 0A 01 01",
                               "30 11 A1 0C 04 03 45 55 52 02 02 00 FA 0A 01 01 0A 01 00");
  ExpectDeepCopy<ChargingInfo>("30 11 A1 0C 04 03 45 55 52 02 02 00 FA 0A 01 01 0A 01 00",
                               "30 05 A0 00 0A 01 00");
  ExpectDeepCopy<NumberUnits>("A0 0D 30 03 02 01 05 30 06 02 01 06 04 01 41",
                              "A1 08 04 00 02 01 01 0A 01 00");
  ExpectDeepCopy<NumberOfChargingUnitsSeq>("30 07 02 01 05 04 02 41 42", "30 03 02 01 01");
  ExpectDeepCopy<NumberOfCurrencyUnits>("30 0C 04 03 45 55 52 02 02 00 FA 0A 01 01",
                                        "30 08 04 00 02 01 01 0A 01 00");
  ExpectDeepCopy<AuditoryApparatusListSeq>(
      "30 15 04 01 01 0A 01 01 03 02 03 C0 03 02 03 00 03 02 06 40 04 01 02",
      "30 13 04 00 0A 01 00 03 02 03 00 03 02 03 00 03 02 06 00 04 00");
  ExpectDeepCopy<AsnList<AuditoryApparatusListSeq>>(
      "30 17 30 15 04 01 01 0A 01 01 03 02 03 C0 03 02 03 00 03 02 06 40 04 01 02", "30 00");
  ExpectDeepCopy<Volume>("02 01 64", "0A 01 01");
  ExpectDeepCopy<MicrophoneGain1>("0A 01 00", "02 02 00 C8");
}

}  // namespace
}  // namespace CSTA3V6::testing
