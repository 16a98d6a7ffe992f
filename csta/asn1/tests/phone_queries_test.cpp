// The queries of a phone's physical elements (lamps, hookswitch, display, buttons, auditory
// apparatus) and the button press: encodings, decode errors with their codes, prints and copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "csta/asn1/csta_button_press.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_get_auditory_apparatus_information.h"
#include "csta/asn1/csta_get_button_information.h"
#include "csta/asn1/csta_get_display.h"
#include "csta/asn1/csta_get_hookswitch_status.h"
#include "csta/asn1/csta_get_lamp_information.h"
#include "csta/asn1/csta_get_lamp_mode.h"
#include "csta/asn1/tests/codec_test_util.h"
#include "csta/asn1/tests/type_cases.h"
#include "csta/asn1/tests/type_vectors.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6::testing {
namespace {

// DeviceID of the dialling number 100.
constexpr const char* kDevice = "30 05 80 03 31 30 30";

DeviceID* Device100() { return Make<DeviceID>(kDevice); }

AsnOcts* Octets(const char* text) {
  auto* o = new AsnOcts;
  o->Set(text, std::char_traits<char>::length(text));
  return o;
}

// One refused encoding: the text on the error stream (empty for none) and the code.
struct Refusal {
  const char* hex;
  const char* text;
  int code;
};

template <class T>
void ExpectRefusals(std::initializer_list<Refusal> cases) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.hex);
    T value;
    const Decoded d = Decode(value, Hex(c.hex));
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.error, *c.text ? std::string(c.text) + "\n" : std::string());
  }
}

// Decodes hex (which may carry octets after the value) and returns what stderr received; the
// decode must succeed having used exactly used octets.
template <class T>
std::string DecodeWarnings(T& value, const char* hex, std::size_t used) {
  ::testing::internal::CaptureStderr();
  const Decoded d = Decode(value, Hex(hex));
  const std::string warnings = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(d.ok) << hex << ": " << d.error;
  EXPECT_EQ(d.bytesDecoded, used) << hex;
  return warnings;
}

constexpr const char* kEocWarning = "Warning - second octet of EOC not zero\n";

// ---- lamps ---------------------------------------------------------------------------------

TEST(LampModeListSeq, EncodesItsElementsInOrderAndPrintsTheNames) {
  LampModeListSeq entry;
  entry.lamp.Set("A", 1);
  entry.lampMode = 3;
  entry.lampColor = new LampColor(3);
  EXPECT_EQ(EncodeHex(entry), "30 09 04 01 41 02 01 03 81 01 03");
  EXPECT_EQ(PrintText(entry),
            "{ -- SEQUENCE -- \n"
            "  lamp = \"A\" '41'H,\n"
            "  lampMode = 3 (steady),\n"
            "  lampColor = 3 (green)\n"
            "}");
  entry.lampBrightness = new LampBrightness(1);
  EXPECT_EQ(EncodeHex(entry), "30 0C 04 01 41 02 01 03 80 01 01 81 01 03");
  entry.button = Octets("1");
  const char* full = "30 0F 04 01 41 02 01 03 80 01 01 81 01 03 82 01 31";
  EXPECT_EQ(EncodeHex(entry), full);
  ExpectRoundTrip<LampModeListSeq>(full);
  EXPECT_EQ(PrintText(entry, true),
            "{ <REM>-- SEQUENCE -- </REM>\n"
            "  lamp = <OCTA>\"A\" </OCTA><OCTH>'41'H</OCTH>,\n"
            "  lampMode = <INT>3</INT><CNST> (steady)</CNST>,\n"
            "  lampBrightness = <INT>1</INT><CNST> (dim)</CNST>,\n"
            "  lampColor = <INT>3</INT><CNST> (green)</CNST>,\n"
            "  button = <OCTA>\"1\" </OCTA><OCTH>'31'H</OCTH>\n"
            "}");
}

TEST(LampModeListSeq, EndsAtTheEndOfContentsAndWarnsOfABadSecondOctet) {
  LampModeListSeq plain;
  EXPECT_EQ(DecodeWarnings(plain, "30 80 04 01 41 02 01 02 00 00", 10), "");
  EXPECT_EQ(plain.lampMode.value, 2);
  LampModeListSeq warned;
  EXPECT_EQ(DecodeWarnings(warned, "30 80 04 01 41 02 01 02 00 05", 10), kEocWarning);
  // A definite length used up reads nothing further.
  LampModeListSeq definite;
  EXPECT_EQ(DecodeWarnings(definite, "30 06 04 01 41 02 01 02 FF", 8), "");
}

TEST(LampModeListSeq, TakesOptionalElementsOnlyInTheirOrder) {
  ExpectRoundTrip<LampModeListSeq>("30 09 04 01 41 02 01 03 81 01 03");
  // Constructed forms of the octet strings are read and written again as primitive ones.
  LampModeListSeq constructed;
  ASSERT_TRUE(Decode(constructed, Hex("30 0F 24 03 04 01 41 02 01 03 A2 05 04 03 31 32 33")).ok);
  EXPECT_EQ(EncodeHex(constructed), "30 0B 04 01 41 02 01 03 82 03 31 32 33");
  ExpectRefusals<LampModeListSeq>({
      {"30 0C 04 01 41 02 01 03 83 01 01 81 01 03", "ERROR - Length discrepancy on sequence.",
       -102},
      {"30 06 02 01 03 04 01 41", "ERROR - SEQUENCE is missing non-optional elmt 'lamp'.", -100},
      {"30 06 04 01 41 22 01 03", "ERROR - SEQUENCE is missing non-optional elmt 'lampMode'.",
       -101},
      {"30 06 04 01 41 0A 01 03", "ERROR - SEQUENCE is missing non-optional elmt 'lampMode'.",
       -101},
      {"31 06 04 01 41 02 01 03", "LampModeListSeq::BDec: ERROR - wrong tag", -103},
  });
}

TEST(LampListSeq, EncodesAndTellsItsElementsApartByTagAndPosition) {
  LampListSeq entry;
  entry.lamp.Set("A", 1);
  entry.lampLabel = Octets("L");
  entry.lampColor = new LampColor(1);
  EXPECT_EQ(EncodeHex(entry), "30 09 04 01 41 80 01 4C 02 01 01");
  ExpectRoundTrip<LampListSeq>("30 0C 04 01 41 80 01 4C 81 01 31 02 01 01");

  // A colour under 0x81 is the button.
  LampListSeq asButton;
  ASSERT_TRUE(Decode(asButton, Hex("30 06 04 01 41 81 01 03")).ok);
  ASSERT_NE(asButton.button, nullptr);
  EXPECT_EQ(asButton.lampColor, nullptr);
  ExpectRefusals<LampListSeq>({
      // A colour before the label ends the optional elements.
      {"30 09 04 01 41 02 01 01 80 01 4C", "ERROR - Length discrepancy on sequence.", -101},
      {"30 03 80 01 4C", "ERROR - SEQUENCE is missing non-optional elmt 'lamp'.", -100},
      {"A0 03 04 01 41", "LampListSeq::BDec: ERROR - wrong tag", -102},
  });
}

TEST(LampQueries, RefuseWithTheCodesOfTheirModule) {
  ExpectRefusals<GetLampModeArgument>({
      {"30 03 04 01 41", "ERROR - SEQUENCE is missing non-optional elmt 'device'.", -104},
      {"30 0A 30 05 80 03 31 30 30 05 01 00", "ERROR - Length discrepancy on sequence.", -105},
      {"31 07 30 05 80 03 31 30 30", "GetLampModeArgument::BDec: ERROR - wrong tag", -106},
  });
  ExpectRefusals<GetLampModeResult>({
      {"30 03 04 01 41", "ERROR - SEQUENCE is missing non-optional elmt 'lampModeList'.", -107},
      {"30 05 30 00 05 01 00", "ERROR - Length discrepancy on sequence.", -108},
      {"31 02 30 00", "GetLampModeResult::BDec: ERROR - wrong tag", -109},
  });
  ExpectRefusals<GetLampInformationArgument>({
      {"30 03 04 01 41", "ERROR - SEQUENCE is missing non-optional elmt 'device'.", -103},
      {"30 0A 30 05 80 03 31 30 30 05 01 00", "ERROR - Length discrepancy on sequence.", -104},
      {"31 07 30 05 80 03 31 30 30", "GetLampInformationArgument::BDec: ERROR - wrong tag", -105},
  });
  ExpectRefusals<GetLampInformationResult>({
      {"30 03 04 01 41", "ERROR - SEQUENCE is missing non-optional elmt 'lampList'.", -106},
      // The lamp of a lamp mode result is no element here.
      {"30 05 30 00 04 01 41", "ERROR - Length discrepancy on sequence.", -107},
      {"31 02 30 00", "GetLampInformationResult::BDec: ERROR - wrong tag", -108},
  });
  ExpectRefusals<AsnList<LampModeListSeq>>({{"31 00", "", -54}});
  ExpectRefusals<AsnList<LampListSeq>>({{"A0 00", "", -54}});
}

TEST(LampQueries, ResultsEncodeTheirListsAndTakeAnyElementIdentifier) {
  GetLampInformationResult empty;
  EXPECT_EQ(EncodeHex(empty), "30 02 30 00");
  GetLampInformationResult decoded;
  ASSERT_TRUE(Decode(decoded, Hex("30 02 30 00")).ok);
  EXPECT_EQ(decoded.lampList.Count(), 0);
  EXPECT_EQ(PrintText(decoded),
            "{ -- SEQUENCE -- \n"
            "  lampList\n"
            "  { -- SEQUENCE OF --\n"
            "  }\n"
            "}");

  GetLampModeResult modes;
  LampModeListSeq* first = modes.lampModeList.Append();
  first->lamp.Set("A", 1);
  first->lampMode = 3;
  LampModeListSeq* second = modes.lampModeList.Append();
  second->lamp.Set("B", 1);
  second->lampMode = 2;
  modes.lamp = Octets("A");
  const char* hex = "30 15 30 10 30 06 04 01 41 02 01 03 30 06 04 01 42 02 01 02 04 01 41";
  EXPECT_EQ(EncodeHex(modes), hex);
  ExpectRoundTrip<GetLampModeResult>(hex);

  // An element under 0x31 is decoded as an entry all the same.
  GetLampModeResult odd;
  ASSERT_TRUE(Decode(odd, Hex("30 0A 30 08 31 06 04 01 41 02 01 03")).ok);
  ASSERT_EQ(odd.lampModeList.Count(), 1);
  EXPECT_EQ(odd.lampModeList.At(0)->lampMode.value, 3);
  EXPECT_EQ(EncodeHex(odd), "30 0A 30 08 30 06 04 01 41 02 01 03");

  ExpectDeepCopy<GetLampModeResult>(hex, "30 02 30 00");
  ExpectDeepCopy<GetLampInformationResult>(
      "30 14 30 12 30 09 04 01 41 80 01 4C 02 01 01 30 05 04 01 42 81 00", "30 02 30 00");
}

TEST(LampQueries, ArgumentsPrintTheirSeparatorsAsTheyStand) {
  GetLampModeArgument deviceOnly;
  deviceOnly.device = Device100();
  EXPECT_EQ(EncodeHex(deviceOnly), "30 07 30 05 80 03 31 30 30");
  EXPECT_EQ(PrintText(deviceOnly),
            "{ -- SEQUENCE -- \n"
            "  device\n"
            "  { -- SEQUENCE -- \n"
            "    deviceIdentifier.dialingNumber = \"100\" '31 30 30'H\n"
            "  }\n"
            "}");

  GetLampInformationArgument noDevice;
  noDevice.lamp = Octets("A");
  noDevice.extensions = new CSTACommonArguments;
  EXPECT_EQ(PrintText(noDevice),
            "{ -- SEQUENCE -- \n"
            ",\n"
            "  lamp = \"A\" '41'H,\n"
            "  extensions\n"
            "  { -- SEQUENCE -- \n"
            "\n"
            "  }\n"
            "}");

  ExpectDeepCopy<GetLampModeArgument>("30 0C 30 05 80 03 31 30 30 04 01 41 7E 00",
                                      "30 07 30 05 80 03 31 30 30");
}

// ---- hookswitch ----------------------------------------------------------------------------

TEST(HookswitchStatusListSeq, EncodesTheFlagAndReadsAnyNonZeroOctetAsTrue) {
  HookswitchStatusListSeq entry;
  entry.hookswitch.Set("H", 1);
  entry.hookswitchOnHook = true;
  EXPECT_EQ(EncodeHex(entry), "30 06 04 01 48 01 01 FF");
  entry.hookswitchOnHook = false;
  EXPECT_EQ(EncodeHex(entry), "30 06 04 01 48 01 01 00");

  HookswitchStatusListSeq one;
  ASSERT_TRUE(Decode(one, Hex("30 06 04 01 48 01 01 01")).ok);
  EXPECT_TRUE(one.hookswitchOnHook.value);
  EXPECT_EQ(EncodeHex(one), "30 06 04 01 48 01 01 FF");
  EXPECT_EQ(PrintText(one),
            "{ -- SEQUENCE -- \n"
            "  hookswitch = \"H\" '48'H,\n"
            "  hookswitchOnHook = TRUE\n"
            "}");

  HookswitchStatusListSeq offHook;
  EXPECT_EQ(DecodeWarnings(offHook, "30 80 04 01 48 01 01 00 00 00", 10), "");
  EXPECT_FALSE(offHook.hookswitchOnHook.value);
}

TEST(HookswitchStatusListSeq, RefusesMissingAndExtraElements) {
  ExpectRefusals<HookswitchStatusListSeq>({
      // No optional element: the end-of-contents must be two zero octets.
      {"30 80 04 01 48 01 01 00 00 05", "", -12},
      {"30 06 01 01 FF 04 01 48", "ERROR - SEQUENCE is missing non-optional elmt 'hookswitch'.",
       -100},
      {"30 06 04 01 48 02 01 00",
       "ERROR - SEQUENCE is missing non-optional elmt 'hookswitchOnHook'.", -101},
      {"30 07 04 01 48 01 02 FF FF", "", -5},
      {"30 08 04 01 48 01 01 FF 05 00", "ERROR - Length discrepancy on sequence.", -102},
      {"31 06 04 01 48 01 01 FF", "HookswitchStatusListSeq::BDec: ERROR - wrong tag", -103},
  });
}

TEST(HookswitchStatus, ArgumentAndResultEncodeDecodeAndRefuse) {
  GetHookswitchStatusResult result;
  HookswitchStatusListSeq* e = result.hookswitchStatusList.Append();
  e->hookswitch.Set("H", 1);
  e->hookswitchOnHook = true;
  EXPECT_EQ(EncodeHex(result), "30 0A 30 08 30 06 04 01 48 01 01 FF");
  ExpectRoundTrip<GetHookswitchStatusResult>("30 02 30 00");
  ExpectRoundTrip<GetHookswitchStatusResult>("30 0C 30 08 30 06 04 01 48 01 01 FF 7E 00");

  GetHookswitchStatusResult odd;
  ASSERT_TRUE(Decode(odd, Hex("30 0A 30 08 31 06 04 01 48 01 01 FF")).ok);
  EXPECT_EQ(odd.hookswitchStatusList.Count(), 1);

  GetHookswitchStatusArgument arg;
  arg.device = Device100();
  EXPECT_EQ(EncodeHex(arg), "30 07 30 05 80 03 31 30 30");
  ExpectRoundTrip<GetHookswitchStatusArgument>("30 0C 30 05 80 03 31 30 30 04 01 48 7E 00");
  GetHookswitchStatusArgument indefinite;
  EXPECT_EQ(DecodeWarnings(indefinite, "30 80 30 05 80 03 31 30 30 00 01", 11), kEocWarning);
  EXPECT_EQ(indefinite.hookswitch, nullptr);

  ExpectRefusals<GetHookswitchStatusArgument>({
      {"30 03 04 01 48", "ERROR - SEQUENCE is missing non-optional elmt 'device'.", -104},
      // hookswitch after extensions is out of order.
      {"30 0C 30 05 80 03 31 30 30 7E 00 04 01 48", "ERROR - Length discrepancy on sequence.",
       -105},
      {"31 07 30 05 80 03 31 30 30", "GetHookswitchStatusArgument::BDec: ERROR - wrong tag", -106},
  });
  ExpectRefusals<GetHookswitchStatusResult>({
      {"30 03 04 01 48", "ERROR - SEQUENCE is missing non-optional elmt 'hookswitchStatusList'.",
       -107},
      {"30 04 30 00 05 00", "ERROR - Length discrepancy on sequence.", -108},
      {"31 02 30 00", "GetHookswitchStatusResult::BDec: ERROR - wrong tag", -109},
  });
  ExpectRefusals<AsnList<HookswitchStatusListSeq>>({{"31 00", "", -54}});

  ExpectDeepCopy<GetHookswitchStatusResult>(
      "30 14 30 10 30 06 04 01 48 01 01 FF 30 06 04 01 49 01 01 00 7E 00", "30 02 30 00");
}

// ---- display -------------------------------------------------------------------------------

constexpr const char* kOneDisplay = "30 11 30 0F 30 0D 04 01 31 02 01 02 02 01 10 16 02 41 42";

TEST(GetDisplayResult, EncodesOneDisplayAndAnEmptyList) {
  GetDisplayResult result;
  EXPECT_EQ(EncodeHex(result), "30 02 30 00");
  ExpectRoundTrip<GetDisplayResult>("30 02 30 00");

  DisplayListSeq* d = result.displayList.Append();
  d->displayID.Set("1", 1);
  d->logicalRows = 2;
  d->logicalColumns = 16;
  d->contentsOfDisplay.Set("AB", 2);
  EXPECT_EQ(EncodeHex(result), kOneDisplay);
  ExpectRoundTrip<GetDisplayResult>(kOneDisplay);
  EXPECT_EQ(PrintText(*d),
            "{ -- SEQUENCE -- \n"
            "  displayID = \"1\" '31'H,\n"
            "  logicalRows = 2,\n"
            "  logicalColumns = 16,\n"
            "  contentsOfDisplay = \"AB\" '41 42'H\n"
            "}");

  // Every optional element, in its order.
  ExpectRoundTrip<GetDisplayResult>(
      "30 20 30 1E 30 1C 04 01 31 02 01 02 02 01 10 80 01 02 81 01 28 82 01 00 83 01 00 0A 01 "
      "00 16 02 41 42");
  // An element under 0x31 is a display all the same.
  GetDisplayResult odd;
  ASSERT_TRUE(Decode(odd, Hex("30 11 30 0F 31 0D 04 01 31 02 01 02 02 01 10 16 02 41 42")).ok);
  EXPECT_EQ(EncodeHex(odd), kOneDisplay);

  ExpectDeepCopy<GetDisplayResult>(
      "30 21 30 1F 30 0D 04 01 31 02 01 02 02 01 10 16 02 41 42 30 0E 04 01 32 02 01 01 02 01 "
      "08 0A 01 01 16 00",
      "30 02 30 00");
}

TEST(DisplayListSeq, RefusesElementsOutOfOrderWithTheModuleCodes) {
  ExpectRefusals<DisplayListSeq>({
      {"30 06 02 01 02 16 01 41", "ERROR - SEQUENCE is missing non-optional elmt 'displayID'.",
       -100},
      {"30 06 04 01 31 16 01 41", "ERROR - SEQUENCE is missing non-optional elmt 'logicalRows'.",
       -101},
      {"30 09 04 01 31 02 01 02 16 01 41",
       "ERROR - SEQUENCE is missing non-optional elmt 'logicalColumns'.", -102},
      // characterSet before physicalRows: 0x80 is no longer looked for.
      {"30 15 04 01 31 02 01 02 02 01 10 0A 01 00 80 01 02 16 02 41 42",
       "ERROR - SEQUENCE is missing non-optional elmt 'contentsOfDisplay'.", -103},
      {"30 0F 04 01 31 02 01 02 02 01 10 16 02 41 42 05 00",
       "ERROR - Length discrepancy on sequence.", -104},
      {"31 0D 04 01 31 02 01 02 02 01 10 16 02 41 42", "DisplayListSeq::BDec: ERROR - wrong tag",
       -105},
      // An INTEGER of five octets fails in the INTEGER decoder.
      {"30 11 04 01 31 02 05 01 00 00 00 00 02 01 10 16 02 41 42", "", -7},
  });
  ExpectRefusals<GetDisplayArgument>({
      {"30 03 04 01 31", "ERROR - SEQUENCE is missing non-optional elmt 'device'.", -106},
      {"30 0B 30 05 80 03 31 30 30 7E 00 05 00", "ERROR - Length discrepancy on sequence.", -107},
      {"31 07 30 05 80 03 31 30 30", "GetDisplayArgument::BDec: ERROR - wrong tag", -108},
  });
  ExpectRefusals<GetDisplayResult>({
      {"30 03 04 01 31", "ERROR - SEQUENCE is missing non-optional elmt 'displayList'.", -109},
      {"30 04 30 00 05 00", "ERROR - Length discrepancy on sequence.", -110},
      {"31 02 30 00", "GetDisplayResult::BDec: ERROR - wrong tag", -111},
  });
  ExpectRefusals<AsnList<DisplayListSeq>>({{"31 00", "", -54}});
}

TEST(GetDisplayArgument, EndsAfterTheDeviceAndPrintsItsSeparators) {
  GetDisplayArgument definite;
  EXPECT_EQ(DecodeWarnings(definite, "30 07 30 05 80 03 31 30 30 FF", 9), "");
  GetDisplayArgument indefinite;
  EXPECT_EQ(DecodeWarnings(indefinite, "30 80 30 05 80 03 31 30 30 00 00", 11), "");
  GetDisplayArgument warned;
  EXPECT_EQ(DecodeWarnings(warned, "30 80 30 05 80 03 31 30 30 00 05", 11), kEocWarning);
  EXPECT_EQ(warned.display, nullptr);

  GetDisplayArgument constructed;
  ASSERT_TRUE(Decode(constructed, Hex("30 0F 30 05 80 03 31 30 30 24 06 04 01 31 04 01 32")).ok);
  EXPECT_EQ(EncodeHex(constructed), "30 0B 30 05 80 03 31 30 30 04 02 31 32");

  GetDisplayArgument noDevice;
  noDevice.display = Octets("1");
  noDevice.extensions = new CSTACommonArguments;
  EXPECT_EQ(PrintText(noDevice),
            "{ -- SEQUENCE -- \n"
            ",\n"
            "  display = \"1\" '31'H,\n"
            "  extensions\n"
            "  { -- SEQUENCE -- \n"
            "\n"
            "  }\n"
            "}");
}

// ---- buttons and auditory apparatus --------------------------------------------------------

TEST(ButtonListSeq, EncodesEveryElementInOrder) {
  ButtonListSeq button;
  button.button.Set("1", 1);
  button.buttonLabel = Octets("L");
  button.buttonLabelSettable = new AsnBool(true);
  button.buttonFunction = Octets("12");
  button.buttonAssociatedNumber = Device100();
  button.buttonAssociatedNumberSettable = new AsnBool(false);
  button.buttonPressIndicator = new AsnBool(true);
  button.lampList = new AsnList<AsnOcts>;
  button.lampList->Append()->Set("A", 1);
  const char* hex =
      "30 1F 04 01 31 80 01 4C 81 01 FF 82 02 31 32 A3 05 80 03 31 30 30 84 01 00 85 01 FF 30 "
      "03 04 01 41";
  EXPECT_EQ(EncodeHex(button), hex);
  ExpectRoundTrip<ButtonListSeq>(hex);
  EXPECT_EQ(PrintText(button),
            "{ -- SEQUENCE -- \n"
            "  button = \"1\" '31'H,\n"
            "  buttonLabel = \"L\" '4C'H,\n"
            "  buttonLabelSettable = TRUE,\n"
            "  buttonFunction = \"12\" '31 32'H,\n"
            "  buttonAssociatedNumber\n"
            "  { -- SEQUENCE -- \n"
            "    deviceIdentifier.dialingNumber = \"100\" '31 30 30'H\n"
            "  },\n"
            "  buttonAssociatedNumberSettable = FALSE,\n"
            "  buttonPressIndicator = TRUE,\n"
            "  lampList\n"
            "  { -- SEQUENCE OF --\n"
            "     = \"A\" '41'H\n"
            "  }\n"
            "}");
  ExpectDeepCopy<ButtonListSeq>(hex, "30 03 04 01 32");
}

TEST(ButtonListSeq, DecodesItsEdges) {
  ButtonListSeq definite;
  EXPECT_EQ(DecodeWarnings(definite, "30 03 04 01 31 FF", 5), "");
  ButtonListSeq indefinite;
  EXPECT_EQ(DecodeWarnings(indefinite, "30 80 04 01 31 00 00", 7), "");

  // The flag octet 0x01 is true and is written again as 0xFF.
  ButtonListSeq settable;
  ASSERT_TRUE(Decode(settable, Hex("30 06 04 01 31 81 01 01")).ok);
  EXPECT_EQ(EncodeHex(settable), "30 06 04 01 31 81 01 FF");

  // Lamp identifiers are read under any identifier.
  ButtonListSeq lamps;
  ASSERT_TRUE(Decode(lamps, Hex("30 0A 04 01 31 30 05 80 01 41 04 00")).ok);
  ASSERT_NE(lamps.lampList, nullptr);
  EXPECT_EQ(lamps.lampList->Count(), 2);
  EXPECT_EQ(EncodeHex(lamps), "30 0A 04 01 31 30 05 04 01 41 04 00");

  ExpectRefusals<ButtonListSeq>({
      {"30 07 04 01 31 81 02 FF FF", "", -5},
      // lampList under a context tag is no lampList.
      {"30 08 04 01 31 A6 03 04 01 41", "ERROR - Length discrepancy on sequence.", -104},
      // buttonPressIndicator before buttonAssociatedNumberSettable.
      {"30 09 04 01 31 85 01 FF 84 01 00", "ERROR - Length discrepancy on sequence.", -104},
      {"30 03 80 01 4C", "ERROR - SEQUENCE is missing non-optional elmt 'button'.", -103},
      {"31 03 04 01 31", "ButtonListSeq::BDec: ERROR - wrong tag", -105},
  });
}

TEST(ButtonInformation, ArgumentAndResultEncodeDecodeAndRefuse) {
  GetButtonInformationArgument all;
  all.device = Device100();
  EXPECT_EQ(EncodeHex(all), "30 07 30 05 80 03 31 30 30");
  GetButtonInformationArgument decoded;
  EXPECT_EQ(DecodeWarnings(decoded, "30 07 30 05 80 03 31 30 30 04", 9), "");
  EXPECT_EQ(decoded.button, nullptr);
  ExpectRoundTrip<GetButtonInformationArgument>("30 0C 30 05 80 03 31 30 30 04 01 31 7E 00");

  GetButtonInformationResult empty;
  EXPECT_EQ(EncodeHex(empty), "30 02 30 00");
  ExpectRoundTrip<GetButtonInformationResult>("30 02 30 00");

  GetButtonInformationResult one;
  ButtonListSeq* b = one.buttonList.Append();
  b->button.Set("1", 1);
  b->buttonPressIndicator = new AsnBool(true);
  EXPECT_EQ(EncodeHex(one), "30 0A 30 08 30 06 04 01 31 85 01 FF");
  GetButtonInformationResult odd;
  ASSERT_TRUE(Decode(odd, Hex("30 0A 30 08 31 06 04 01 31 85 01 FF")).ok);
  EXPECT_EQ(EncodeHex(odd), "30 0A 30 08 30 06 04 01 31 85 01 FF");
  ExpectDeepCopy<GetButtonInformationResult>(
      "30 19 30 17 30 06 04 01 31 85 01 FF 30 0D 04 01 32 80 01 4C 30 05 04 01 41 04 00",
      "30 02 30 00");

  ExpectRefusals<GetButtonInformationArgument>({
      {"30 03 04 01 31", "ERROR - SEQUENCE is missing non-optional elmt 'device'.", -100},
      {"30 09 30 05 80 03 31 30 30 05 00", "ERROR - Length discrepancy on sequence.", -101},
      {"31 07 30 05 80 03 31 30 30", "GetButtonInformationArgument::BDec: ERROR - wrong tag", -102},
  });
  ExpectRefusals<GetButtonInformationResult>({
      {"30 03 04 01 31", "ERROR - SEQUENCE is missing non-optional elmt 'buttonList'.", -106},
      {"30 04 30 00 05 00", "ERROR - Length discrepancy on sequence.", -107},
      {"31 02 30 00", "GetButtonInformationResult::BDec: ERROR - wrong tag", -108},
  });
  ExpectRefusals<AsnList<ButtonListSeq>>({{"31 00", "", -54}});
}

TEST(AuditoryApparatusInformation, ArgumentAndResultEncodeDecodeAndRefuse) {
  GetAuditoryApparatusInformationResult empty;
  EXPECT_EQ(EncodeHex(empty), "30 02 30 00");
  ExpectRoundTrip<GetAuditoryApparatusInformationResult>("30 02 30 00");
  const char* one =
      "30 19 30 17 30 15 04 01 01 0A 01 01 03 02 03 C0 03 02 03 00 03 02 06 40 04 01 02";
  ExpectRoundTrip<GetAuditoryApparatusInformationResult>(one);
  ExpectDeepCopy<GetAuditoryApparatusInformationResult>(one, "30 04 30 00 7E 00");
  ExpectRoundTrip<GetAuditoryApparatusInformationArgument>(
      "30 0C 30 05 80 03 31 30 30 04 01 01 7E 00");

  GetAuditoryApparatusInformationArgument extensionsOnly;
  extensionsOnly.extensions = new CSTACommonArguments;
  EXPECT_EQ(PrintText(extensionsOnly),
            "{ -- SEQUENCE -- \n"
            "  extensions\n"
            "  { -- SEQUENCE -- \n"
            "\n"
            "  }\n"
            "}");

  ExpectRefusals<GetAuditoryApparatusInformationArgument>({
      {"30 03 04 01 01", "ERROR - SEQUENCE is missing non-optional elmt 'device'.", -100},
      {"30 09 30 05 80 03 31 30 30 05 00", "ERROR - Length discrepancy on sequence.", -101},
      {"31 07 30 05 80 03 31 30 30",
       "GetAuditoryApparatusInformationArgument::BDec: ERROR - wrong tag", -102},
  });
  ExpectRefusals<GetAuditoryApparatusInformationResult>({
      {"30 03 04 01 01", "ERROR - SEQUENCE is missing non-optional elmt 'auditoryApparatusList'.",
       -103},
      {"30 04 30 00 05 00", "ERROR - Length discrepancy on sequence.", -104},
      {"31 02 30 00", "GetAuditoryApparatusInformationResult::BDec: ERROR - wrong tag", -105},
  });
}

// ---- button press --------------------------------------------------------------------------

TEST(ButtonPressResult, ChoosesItsAlternativeByTag) {
  ButtonPressResult noData;
  noData.choiceId = ButtonPressResult::noDataCid;
  noData.value = new AsnNull;
  EXPECT_EQ(EncodeHex(noData), "05 00");
  // At a freshly indented line the alternative's name stands without the ".".
  EXPECT_EQ(PrintText(noData), "noData NULL");

  ButtonPressResult decoded;
  ASSERT_TRUE(Decode(decoded, Hex("05 00")).ok);
  EXPECT_EQ(decoded.choiceId, ButtonPressResult::noDataCid);
  ButtonPressResult extensions;
  ASSERT_TRUE(Decode(extensions, Hex("7E 00")).ok);
  EXPECT_EQ(extensions.choiceId, ButtonPressResult::extensionsCid);
  ASSERT_NE(extensions.value, nullptr);
  EXPECT_EQ(EncodeHex(extensions), "7E 00");

  ExpectRefusals<ButtonPressResult>({
      {"05 01 00", "", -13},
      {"30 00", "ERROR - unexpected tag in CHOICE", -104},
  });

  // A result without a value copies and encodes as empty.
  ButtonPressResult unset;
  ButtonPressResult copy(unset);
  EXPECT_EQ(copy.value, nullptr);
  EXPECT_EQ(EncodeHex(copy), "");
  copy = decoded;
  EXPECT_EQ(EncodeHex(copy), "05 00");
}

TEST(ButtonPressArgument, NeedsDeviceAndButton) {
  ButtonPressArgument arg;
  arg.device = Device100();
  arg.button.Set("1", 1);
  const char* hex = "30 0A 30 05 80 03 31 30 30 04 01 31";
  EXPECT_EQ(EncodeHex(arg), hex);
  ExpectDeepCopy<ButtonPressArgument>("30 0C 30 05 80 03 31 30 30 04 01 31 7E 00", hex);

  ButtonPressArgument definite;
  EXPECT_EQ(DecodeWarnings(definite, "30 0A 30 05 80 03 31 30 30 04 01 31 FF", 12), "");
  ButtonPressArgument indefinite;
  EXPECT_EQ(DecodeWarnings(indefinite, "30 80 30 05 80 03 31 30 30 04 01 31 00 00", 14), "");

  ExpectRefusals<ButtonPressArgument>({
      // Contents that end after device: button is looked for in what follows.
      {"30 07 30 05 80 03 31 30 30 05 00",
       "ERROR - SEQUENCE is missing non-optional elmt 'button'.", -101},
      {"30 07 30 05 80 03 31 30 30", "", -22},
      {"30 03 04 01 31", "ERROR - SEQUENCE is missing non-optional elmt 'device'.", -100},
      {"30 0C 30 05 80 03 31 30 30 04 01 31 05 00", "ERROR - Length discrepancy on sequence.",
       -102},
      {"31 0A 30 05 80 03 31 30 30 04 01 31", "ButtonPressArgument::BDec: ERROR - wrong tag", -103},
  });

  ButtonPressArgument noDevice;
  noDevice.button.Set("1", 1);
  EXPECT_EQ(PrintText(noDevice),
            "{ -- SEQUENCE -- \n"
            ",\n"
            "  button = \"1\" '31'H\n"
            "}");
}

// An argument without its device cannot be sent: the encoder marks the buffer's write error.
TEST(PhoneQueries, ArgumentsWithoutDeviceFailToEncode) {
  EXPECT_TRUE(Encode(GetLampModeArgument()).writeError);
  EXPECT_TRUE(Encode(GetLampInformationArgument()).writeError);
  EXPECT_TRUE(Encode(GetHookswitchStatusArgument()).writeError);
  EXPECT_TRUE(Encode(GetDisplayArgument()).writeError);
  EXPECT_TRUE(Encode(GetButtonInformationArgument()).writeError);
  EXPECT_TRUE(Encode(GetAuditoryApparatusInformationArgument()).writeError);
  ButtonPressArgument press;
  press.button.Set("1", 1);
  EXPECT_TRUE(Encode(press).writeError);
}

TEST(PhoneQueries, CutsFailAndFreeWhatTheyBuilt) {
  CheckTruncations<GetLampModeResult>(
      "30 15 30 10 30 06 04 01 41 02 01 03 30 06 04 01 42 02 01 "
      "02 04 01 41");
  CheckTruncations<GetDisplayResult>(kOneDisplay);
  CheckTruncations<GetButtonInformationResult>(
      "30 19 30 17 30 06 04 01 31 85 01 FF 30 0D 04 01 32 80 01 4C 30 05 04 01 41 04 00");
  CheckTruncations<GetHookswitchStatusResult>("30 0C 30 08 30 06 04 01 48 01 01 FF 7E 00");
  CheckTruncations<ButtonPressArgument>("30 0C 30 05 80 03 31 30 30 04 01 31 7E 00");
}

}  // namespace
}  // namespace CSTA3V6::testing
