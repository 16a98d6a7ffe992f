// The ACSE association: the messages that open and close an association, the login they carry,
// and how malformed APDUs are refused.
#include <gtest/gtest.h>

#include <string>

#include "csta/msg/tests/association.h"

namespace CSTA3V6::testing {
namespace {

const char kContext[] = "A1 07 06 05 2B 0C 00 81 5A";  // application-context-name {1 3 12 0 218}
const char kUserInformation[] = "BE 0B 28 09 A0 07 A0 05 03 03 00 10 00";

// ---- the five association messages ----

struct ShapeCase {
  const char* name;
  CSTAMsg (*build)();
  const char* octets;
  const char* printedLine;  // one line that the print must hold
};

const ShapeCase kShapes[] = {
    {"aarq_with_login", [] { return Aarq(Hex("6162"), Hex("6364")); },
     "60 2A A1 07 06 05 2B 0C 00 81 5A 8A 02 06 80 AC 0E A2 0C A0 0A A0 08 04 02 61 62 04 02 63 "
     "64 BE 0B 28 09 A0 07 A0 05 03 03 00 10 00",
     "                authentication-name = \"ab\" '61 62'H,"},
    {"aare_accepting", [] { return Aare(0, 0, Hex("5331"), Hex("5632")); },
     "61 36 A1 07 06 05 2B 0C 00 81 5A A2 03 02 01 00 A3 05 A1 03 02 01 00 88 02 06 80 AA 0E A2 "
     "0C A0 0A A1 08 04 02 53 31 04 02 56 32 BE 0B 28 09 A0 07 A0 05 03 03 00 10 00",
     "    result-source-diagnostic.acse-service-user = 0 (null),"},
    {"aare_refusing_login", [] { return Aare(2, 13, Hex("5331"), Hex("5632")); },
     "61 36 A1 07 06 05 2B 0C 00 81 5A A2 03 02 01 02 A3 05 A1 03 02 01 0D 88 02 06 80 AA 0E A2 "
     "0C A0 0A A1 08 04 02 53 31 04 02 56 32 BE 0B 28 09 A0 07 A0 05 03 03 00 10 00",
     "    result-source-diagnostic.acse-service-user = 13 (authentication_failure),"},
    {"rlre_normal", [] { return Rlre(0); }, "63 03 80 01 00", "    reason = 0 (normal)"},
    {"abrt_of_the_service", [] { return Abrt(1, 1); }, "64 06 80 01 01 81 01 01",
     "    abort-source = 1 (acse_service_provider),"},
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class AssociationShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(AssociationShapes, EncodeToTheirOctetsDecodeBackAndPrint) {
  const ShapeCase& c = GetParam();
  const CSTAMsg built = c.build();
  EXPECT_EQ(ToHex(EncodeMsg(built)), ToHex(Hex(c.octets)));

  CSTAMsg decoded;
  const DecodeOutcome out = DecodeMsg(decoded, Hex(c.octets));
  ASSERT_TRUE(out.ok) << out.errText;
  EXPECT_EQ(out.consumed, kUntouched);
  EXPECT_EQ(ToHex(EncodeMsg(decoded)), ToHex(Hex(c.octets)));
  const std::string text = PrintMsg(decoded);
  EXPECT_EQ(text, PrintMsg(built));
  EXPECT_NE(text.find(std::string(c.printedLine) + "\n"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Acse, AssociationShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AssociationPrint, AarqLayout) {
  EXPECT_EQ(PrintMsg(Aarq(Hex("6162"), Hex("6364"))),
            "aCSE.aarq\n"
            "{ -- SEQUENCE -- \n"
            "    application-context-name = {iso(1) identified-organization(3) icd-ecma(12) "
            "standard(0) csta(218)},\n"
            "    sender-acse-requirements = '10'B -- NrBits = 2 --\n"
            "    { -- true bits -- \n"
            "        authentication\n"
            "    },\n"
            "    calling-authentication-value.external\n"
            "    { -- SEQUENCE -- \n"
            "        encoding.single-ASN1-type\n"
            "        { -- SEQUENCE -- \n"
            "            sender-authentication\n"
            "            { -- SEQUENCE -- \n"
            "                authentication-name = \"ab\" '61 62'H,\n"
            "                authentication-password = \"**\"\n"
            "            }\n"
            "        }\n"
            "    },\n"
            "    user-information\n"
            "    { -- SEQUENCE OF --\n"
            "        { -- SEQUENCE -- \n"
            "            encoding.single-ASN1-type.newDefinition\n"
            "            { -- SEQUENCE -- \n"
            "                cSTAVersion = '0001000000000000'B -- NrBits = 16 --\n"
            "                { -- true bits -- \n"
            "                    versionFour\n"
            "                }\n"
            "            }\n"
            "        }\n"
            "    }\n"
            "}");
}

// ---- the login: octets exactly as sent, whatever their form on the wire ----

struct LoginCase {
  const char* name;
  Bytes nameOnWire;      // the authentication-name element as received
  Bytes passwordOnWire;  // the authentication-password element as received
  Bytes loginName;
  Bytes password;
};

Bytes Repeat(unsigned char c, std::size_t n) { return Bytes(n, c); }

std::vector<LoginCase> LoginCases() {
  return {
      {"plain", Hex("04 02 61 62"), Hex("04 02 63 64"), Hex("61 62"), Hex("63 64")},
      {"embedded_zero_octets", Hex("04 03 61 00 62"), Hex("04 02 00 00"), Hex("61 00 62"),
       Hex("00 00")},
      {"empty", Hex("04 00"), Hex("04 00"), {}, {}},
      {"long_length_forms", Tlv(0x04, {Repeat('n', 200)}), Tlv(0x04, {Repeat('p', 300)}),
       Repeat('n', 200), Repeat('p', 300)},
      {"constructed_definite", Hex("24 08 04 02 61 00 04 02 00 62"),
       Hex("24 0A 04 01 73 24 05 04 03 65 00 63"), Hex("61 00 00 62"), Hex("73 65 00 63")},
      {"constructed_indefinite", Hex("24 80 04 01 61 04 01 62 00 00"),
       Hex("24 80 24 80 04 01 00 00 00 04 02 70 77 00 00"), Hex("61 62"), Hex("00 70 77")},
  };
}

Bytes AarqWithLogin(const Bytes& nameElement, const Bytes& passwordElement) {
  const Bytes sender = Concat({nameElement, passwordElement});
  return Tlv(0x60,
             {Hex(kContext), Hex("8A 02 06 80"),
              Tlv(0xAC, {Tlv(0xA2, {Tlv(0xA0, {Tlv(0xA0, {sender})})})}), Hex(kUserInformation)});
}

TEST(Login, DecodesToExactlyTheSentOctets) {
  for (const LoginCase& c : LoginCases()) {
    SCOPED_TRACE(c.name);
    CSTAMsg msg;
    const DecodeOutcome out = DecodeMsg(msg, AarqWithLogin(c.nameOnWire, c.passwordOnWire));
    ASSERT_TRUE(out.ok) << out.errText;
    const auto& aarq = Apdu<AARQ_apdu>(msg);
    ASSERT_NE(aarq.calling_authentication_value, nullptr);
    const Sender_authentication* sender =
        AuthenticationOf(*aarq.calling_authentication_value).sender_authentication;
    ASSERT_NE(sender, nullptr);
    EXPECT_EQ(OctetsOf(sender->authentication_name), c.loginName);
    EXPECT_EQ(OctetsOf(sender->authentication_password), c.password);
    // Sent again, the octets go out in the primitive form.
    EXPECT_EQ(ToHex(EncodeMsg(msg)),
              ToHex(AarqWithLogin(Tlv(0x04, {c.loginName}), Tlv(0x04, {c.password}))));
  }
}

TEST(Login, BuiltLoginEncodesItsOctets) {
  for (const LoginCase& c : LoginCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToHex(EncodeMsg(Aarq(c.loginName, c.password))),
              ToHex(AarqWithLogin(Tlv(0x04, {c.loginName}), Tlv(0x04, {c.password}))));
  }
}

TEST(Login, PrintShowsTheNameAndMasksThePassword) {
  for (const LoginCase& c : LoginCases()) {
    SCOPED_TRACE(c.name);
    const CSTAMsg msg = Aarq(c.loginName, c.password);
    for (bool markup : {false, true}) {
      const std::string text = PrintMsg(msg, markup);
      const std::string masked = std::string(markup ? "<OCTA>\"" : "\"") +
                                 std::string(c.password.size(), '*') + "\"" +
                                 (markup ? "</OCTA>" : "");
      EXPECT_NE(text.find("authentication-password = " + masked + "\n"), std::string::npos) << text;
      EXPECT_NE(text.find(ToHex(c.loginName) + "'H"), std::string::npos) << text;
      if (!c.password.empty()) {
        EXPECT_EQ(text.find(ToHex(c.password) + "'H"), std::string::npos) << text;
      }
    }
  }
}

TEST(Login, PasswordNeverShowsInTheTrace) {
  const CSTAMsg msg = Aarq(Hex("61 64 6D 69 6E"), Hex("73 65 63 72 65 74"));  // admin / secret
  const std::string text = PrintMsg(msg);
  EXPECT_NE(text.find("\"admin\" '61 64 6D 69 6E'H"), std::string::npos);
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_EQ(text.find("73 65 63"), std::string::npos);
  EXPECT_NE(text.find("authentication-password = \"******\""), std::string::npos);
}

TEST(Login, OtherCredentialFormsPrintMasked) {
  struct Case {
    const char* authenticationValue;  // the calling-authentication-value element
    const char* printed;
    const char* hidden;  // what the print must not show
  };
  const Case cases[] = {
      {"AC 04 80 02 41 42", "calling-authentication-value.charstring = \"**\"\n", "41 42"},
      {"AC 06 A0 04 04 02 41 42", "calling-authentication-value.charstring = \"**\"\n", "41 42"},
      {"AC 04 81 02 04 A0", "calling-authentication-value.bitstring = '****'B\n", "1010"},
      {"AC 06 A2 04 81 02 41 42", "encoding.octet-aligned = \"**\"\n", "41 42"},
      {"AC 06 A2 04 82 02 06 C0", "encoding.arbitrary = '**'B\n", "'11'B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.authenticationValue);
    const Bytes octets = Tlv(0x60, {Hex(kContext), Hex(c.authenticationValue)});
    CSTAMsg msg;
    const DecodeOutcome out = DecodeMsg(msg, octets);
    ASSERT_TRUE(out.ok) << out.errText;
    const std::string text = PrintMsg(msg);
    EXPECT_NE(text.find(c.printed), std::string::npos) << text;
    EXPECT_EQ(text.find(c.hidden), std::string::npos) << text;
    if (Hex(c.authenticationValue)[2] != 0xA0) {  // the constructed form goes out primitive
      EXPECT_EQ(ToHex(EncodeMsg(msg)), ToHex(octets));
    }
  }
}

// ---- decoding edge cases ----

struct DecodeCase {
  const char* name;
  Bytes octets;
  const char* errText;      // "" when the decode succeeds
  const char* printedText;  // a part of the print, or null
};

std::vector<DecodeCase> DecodeCases() {
  const Bytes ctx = Hex(kContext);
  return {
      {"aarq_with_only_context", Tlv(0x60, {ctx}), "",
       "aCSE.aarq\n{ -- SEQUENCE -- \n    application-context-name = {iso(1) "
       "identified-organization(3) icd-ecma(12) standard(0) csta(218)}\n}"},
      {"aarq_protocol_version_constructed", Tlv(0x60, {Hex("A0 04 03 02 07 80"), ctx}), "",
       "    protocol-version = '1'B -- NrBits = 1 --\n    { -- true bits -- \n        "
       "version1\n    },\n    application-context-name"},
      {"aarq_protocol_version_primitive", Tlv(0x60, {Hex("80 02 07 80"), ctx}), "",
       "protocol-version = '1'B"},
      {"aarq_without_context", Tlv(0x60, {Hex("8A 02 06 80")}),
       "ERROR - SEQUENCE is missing non-optional elmt 'application-context-name'.\n", nullptr},
      {"aarq_context_not_an_oid", Tlv(0x60, {Hex("A1 03 02 01 00")}), "Unexpected Tag\n", nullptr},
      {"aarq_unknown_element_14", Tlv(0x60, {ctx, Hex("A9 03 02 01 07 AE 03 02 01 00")}),
       "ERROR - Length discrepancy on sequence.\n", nullptr},
      {"aarq_elements_out_of_order", Tlv(0x60, {ctx, Hex("A6 04 06 02 2B 0C A2 04 06 02 2B 0C")}),
       "ERROR - Length discrepancy on sequence.\n", nullptr},
      {"aarq_titles_and_qualifiers",
       Tlv(0x60, {ctx, Hex("A2 03 06 01 2B A3 03 02 01 07 A6 0A 30 08 30 06 30 04 06 02 2B 0C "
                           "A7 06 31 04 30 02 06 00")}),
       "",
       "    called-AP-title = {iso(1) identified-organization(3)},\n"
       "    called-AE-qualifier = 7,\n    calling-AP-title\n    { -- SEQUENCE OF --\n"},
      // A list element that ends past the list's own length must not take the members that
      // follow the list.
      {"aarq_context_name_list_element_overruns", Tlv(0x60, {ctx, Hex("AD 01 06 03 2B 0C 00")}),
       "ERROR - Length discrepancy on sequence.\n", nullptr},
      {"aarq_context_name_list_swallows_implementation_information",
       Tlv(0x60, {ctx, Hex("AD 08 06 03 2B 0C 00 06 05 9D 03 41 42 43")}),
       "ERROR - Length discrepancy on sequence.\n", nullptr},
      {"aarq_context_name_list_then_implementation_information",
       Tlv(0x60, {ctx, Hex("AD 05 06 03 2B 0C 00 9D 02 41 42")}), "",
       "    },\n    implementation-information = \"AB\" '41 42'H\n}"},
      {"aarq_context_name_list_indefinite",
       Tlv(0x60, {ctx, Hex("AD 80 06 03 2B 0C 00 00 00 9D 02 41 42")}), "",
       "implementation-information = \"AB\" '41 42'H\n}"},
      {"aarq_context_name_list_long_form_length",
       Tlv(0x60, {ctx, Hex("AD 81 05 06 03 2B 0C 00 9D 02 41 42")}), "",
       "implementation-information = \"AB\" '41 42'H\n}"},
      {"aarq_authentication_value_a3", Tlv(0x60, {ctx, Hex("AC 02 A3 00")}),
       "ERROR - unexpected tag in CHOICE\n", nullptr},
      {"aarq_qualifier_coded_as_sequence", Tlv(0x60, {ctx, Hex("A3 02 30 00")}),
       "ERROR - unexpected tag in CHOICE\n", nullptr},
      {"login_with_wrapped_external_authentication",
       Tlv(0x60, {ctx, Hex("AC 0E A2 0C A0 0A 30 08 04 02 61 62 04 02 63 64")}),
       "ERROR - Length discrepancy on sequence.\n", nullptr},
      {"external_without_encoding", Tlv(0x60, {ctx, Hex("AC 05 A2 03 02 01 05 BE 00")}),
       "ERROR - SEQUENCE is missing non-optional elmt 'encoding'.\n", nullptr},
      {"external_references_out_of_order",
       Tlv(0x60, {ctx, Hex("AC 09 A2 07 02 01 05 06 02 2B 0C")}),
       "ERROR - SEQUENCE is missing non-optional elmt 'encoding'.\n", nullptr},
      {"sender_authentication_without_password",
       Tlv(0x60, {ctx, Hex("AC 0A A2 08 A0 06 A0 04 04 02 61 62 BE 00")}),
       "ERROR - SEQUENCE is missing non-optional elmt 'authentication-password'.\n", nullptr},
      {"empty_external_authentication", Tlv(0x60, {ctx, Hex("AC 04 A2 02 A0 00")}), "",
       "        encoding.single-ASN1-type\n        { -- SEQUENCE -- \n\n        }\n"},
      {"user_information_with_descriptor",
       Tlv(0x60, {ctx, Hex("BE 0E 28 0C 07 01 41 A0 07 A0 05 03 03 00 10 00")}), "",
       "            data-val-descriptor = \"A\" '41'H,\n            encoding.single-ASN1-type"},
      {"user_information_element_tagged_30",
       Tlv(0x60, {ctx, Hex("BE 0B 30 09 A0 07 A0 05 03 03 00 10 00")}), "", "versionFour"},
      {"user_information_old_definition",
       Tlv(0x60,
           {ctx, Tlv(0xBE, {Tlv(0x28, {Tlv(0xA0, {Hex("30 09 03 03 00 10 00 30 00 30 00")})})})}),
       "", "encoding.single-ASN1-type.oldDefinition"},
      {"aare_without_diagnostic", Tlv(0x61, {ctx, Hex("A2 03 02 01 00 88 02 06 80")}),
       "ERROR - SEQUENCE is missing non-optional elmt 'result-source-diagnostic'.\n", nullptr},
      {"aare_without_result", Tlv(0x61, {ctx, Hex("A3 05 A1 03 02 01 00")}),
       "ERROR - SEQUENCE is missing non-optional elmt 'result'.\n", nullptr},
      {"aare_result_enumerated", Tlv(0x61, {ctx, Hex("A2 03 0A 01 00 A3 05 A1 03 02 01 00")}),
       "Unexpected Tag\n", nullptr},
      {"aare_provider_diagnostic", Tlv(0x61, {ctx, Hex("A2 03 02 01 01 A3 05 A2 03 02 01 02")}), "",
       "    result = 1 (rejected_permanent),\n"
       "    result-source-diagnostic.acse-service-provider = 2 (no_common_acse_version)\n"},
      {"aare_indefinite_lengths",
       Hex("61 80 A1 80 06 05 2B 0C 00 81 5A 00 00 A2 03 02 01 00 A3 80 A1 03 02 01 00 00 00 "
           "00 00"),
       "", "result-source-diagnostic.acse-service-user = 0 (null)\n}"},
      {"rlrq_user_defined_reason", Hex("62 03 80 01 1E"), "", "    reason = 30 (user_defined)\n}"},
      {"rlrq_reason_without_name", Hex("62 03 80 01 02"), "", "    reason = 2\n}"},
      {"rlrq_empty", Hex("62 00"), "", "aCSE.rlrq\n{ -- SEQUENCE -- \n\n}"},
      {"rlre_not_finished", Hex("63 03 80 01 01"), "", "    reason = 1 (not_finished)\n}"},
      {"abrt_diagnostic_without_name", Hex("64 06 80 01 00 81 01 00"), "",
       "    abort-source = 0 (acse_service_user),\n    abort-diagnostic = 0\n}"},
      {"abrt_without_source", Hex("64 03 81 01 01"),
       "ERROR - SEQUENCE is missing non-optional elmt 'abort-source'.\n", nullptr},
  };
}

TEST(AcseDecode, EdgeCases) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    CSTAMsg msg;
    const DecodeOutcome out = DecodeMsg(msg, c.octets);
    EXPECT_EQ(out.ok, *c.errText == '\0');
    EXPECT_EQ(out.errText, c.errText);
    if (c.printedText) {
      const std::string text = PrintMsg(msg);
      EXPECT_NE(text.find(c.printedText), std::string::npos) << text;
    }
  }
}

TEST(AcseDecode, StandaloneApdusCheckTheirOwnTag) {
  struct Case {
    const char* text;
    std::string (*decode)(const Bytes&);
  };
  const Case cases[] = {
      {"AARQ_apdu::BDec: ERROR - wrong tag\n",
       [](const Bytes& b) {
         AARQ_apdu v;
         return DecodeValue(v, b);
       }},
      {"AARE_apdu::BDec: ERROR - wrong tag\n",
       [](const Bytes& b) {
         AARE_apdu v;
         return DecodeValue(v, b);
       }},
      {"RLRQ_apdu::BDec: ERROR - wrong tag\n",
       [](const Bytes& b) {
         RLRQ_apdu v;
         return DecodeValue(v, b);
       }},
      {"RLRE_apdu::BDec: ERROR - wrong tag\n",
       [](const Bytes& b) {
         RLRE_apdu v;
         return DecodeValue(v, b);
       }},
      {"ABRT_apdu::BDec: ERROR - wrong tag\n",
       [](const Bytes& b) {
         ABRT_apdu v;
         return DecodeValue(v, b);
       }},
      {"Sender_authentication::BDec: ERROR - wrong tag\n",
       [](const Bytes& b) {
         Sender_authentication v;
         return DecodeValue(v, b);
       }},
      {"Responding_authentication::BDec: ERROR - wrong tag\n",
       [](const Bytes& b) {
         Responding_authentication v;
         return DecodeValue(v, b);
       }},
      {"External_authentication::BDec: ERROR - wrong tag\n",
       [](const Bytes& b) {
         External_authentication v;
         return DecodeValue(v, b);
       }},
      {"PrivatExtPassword::BDec: ERROR - wrong tag\n",
       [](const Bytes& b) {
         PrivatExtPassword v;
         return DecodeValue(v, b);
       }},
      {"ExtInformationForCSTA::BDec: ERROR - wrong tag\n",
       [](const Bytes& b) {
         ExtInformationForCSTA v;
         return DecodeValue(v, b);
       }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.decode(Hex("65 00")), c.text);

  // Each by itself with its own identifier.
  RLRE_apdu rlre;
  bool ok = false;
  EXPECT_EQ(DecodeValue(rlre, Hex("63 03 80 01 00"), &ok), "");
  EXPECT_TRUE(ok);
  ExtInformationForCSTA ext;
  EXPECT_EQ(DecodeValue(ext, Hex("28 09 A0 07 A0 05 03 03 00 10 00"), &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(ToHex(EncodeValue(ext)), "28 09 A0 07 A0 05 03 03 00 10 00");
}

TEST(AcseDecode, FourteenOctetAuthenticationValue) {
  const Bytes octets = Hex("A2 0C A0 0A A0 08 04 02 61 62 04 02 63 64");
  Authentication_value value;
  bool ok = false;
  AsnLen counted = 0;
  EXPECT_EQ(DecodeValue(value, octets, &ok, &counted), "");
  ASSERT_TRUE(ok);
  EXPECT_EQ(counted, 14u);
  ASSERT_EQ(value.choiceId, Authentication_value::externalCid);
  const auto& ext = *static_cast<PrivatExtPassword*>(value.value);
  EXPECT_EQ(ext.direct_reference, nullptr);
  EXPECT_EQ(ext.indirect_reference, nullptr);
  EXPECT_EQ(ext.data_val_descriptor, nullptr);
  EXPECT_EQ(ToHex(EncodeValue(value)), ToHex(octets));
}

// ---- copies ----

TEST(AcseCopy, CopiesAreDeepAndLeaveTheSourceIntact) {
  const CSTAMsg original = Aarq(Hex("6162"), Hex("6364"));
  const std::string octets = ToHex(EncodeMsg(original));
  {
    auto* source = new CSTAMsg(Aarq(Hex("6162"), Hex("6364")));
    AsnList<AsnOid>* names = new AsnList<AsnOid>;
    names->Append(CstaApplicationContextOid());
    names->Append(CstaPrivateOid());
    Apdu<AARQ_apdu>(*source).application_context_name_list = names;

    CSTAMsg copy(*source);
    CSTAMsg assigned = Rlre(0);
    assigned = *source;
    EXPECT_EQ(names->Count(), 2);
    const std::string withList = ToHex(EncodeMsg(*source));
    delete source;  // the copies own everything they hold
    EXPECT_EQ(ToHex(EncodeMsg(copy)), withList);
    EXPECT_EQ(ToHex(EncodeMsg(assigned)), withList);
    EXPECT_EQ(Apdu<AARQ_apdu>(copy).application_context_name_list->Count(), 2);
    EXPECT_NE(Apdu<AARQ_apdu>(copy).user_information, Apdu<AARQ_apdu>(assigned).user_information);
  }
  EXPECT_EQ(ToHex(EncodeMsg(original)), octets);
}

}  // namespace
}  // namespace CSTA3V6::testing
