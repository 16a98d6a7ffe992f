// The entry points of the codec: encode with its size limits, the four decode forms with their
// error reporting, print and the version query.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "csta/msg/tests/association.h"

namespace CSTA3V6::testing {
namespace {

// An AARQ with only the application context and implementation information of n octets.
CSTAMsg AarqOfImplementationInformation(std::size_t n, unsigned char fill = 'A') {
  CSTAMsg msg;
  AARQ_apdu* aarq = &msg.set_aCSE().set_aarq();
  aarq->application_context_name = CstaApplicationContextOid();
  aarq->implementation_information = new AsnOcts;
  SetOcts(*aarq->implementation_information, Bytes(n, fill));
  return msg;
}

Bytes AarqOctetsOfImplementationInformation(std::size_t n, unsigned char fill = 'A') {
  return Tlv(0x60, {Hex("A1 07 06 05 2B 0C 00 81 5A"), Tlv(0x9D, {Bytes(n, fill)})});
}

TEST(Encode, SizeLimits) {
  struct Case {
    std::size_t information;  // octets of implementation information
    std::size_t encoded;      // length of the whole encoding
    std::size_t outSize;
    bool fits;
  };
  const Case cases[] = {
      {2984, 3001, 3000, false},  // one octet more than the service's output
      {2984, 3001, 3001, true},   {2984, 3001, 4096, true},
      {4079, 4096, 4096, true},   // the whole working block
      {4080, 4097, 4096, false},  // one octet more than the working block
      {4080, 4097, 65536, false}, {6000, 6017, 65536, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    SCOPED_TRACE(c.outSize);
    const Bytes expected = AarqOctetsOfImplementationInformation(c.information);
    ASSERT_EQ(expected.size(), c.encoded);
    const CSTAMsg msg = AarqOfImplementationInformation(c.information);
    Bytes out(c.outSize + 8, 0xEE);
    const std::size_t n = msg.Encode(out.data(), c.outSize);
    if (c.fits) {
      ASSERT_EQ(n, c.encoded);
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
      EXPECT_EQ(out[n], 0xEE);
    } else {
      EXPECT_EQ(n, 0u);
      EXPECT_EQ(std::count(out.begin(), out.end(), 0xEE), static_cast<long>(out.size()));
    }
  }
}

TEST(Encode, RefusesMessagesWithoutTheirMandatoryParts) {
  unsigned char out[256];
  CSTAMsg aare = Aare(0, 0, Hex("5331"), Hex("5632"));
  ASSERT_GT(aare.Encode(out, sizeof out), 0u);
  auto& apdu = Apdu<AARE_apdu>(aare);
  delete apdu.result_source_diagnostic;
  apdu.result_source_diagnostic = nullptr;
  EXPECT_EQ(aare.Encode(out, sizeof out), 0u);

  CSTAMsg aarq = Aarq(Hex("6162"), Hex("6364"));
  ExtInformationForCSTA* ext = Apdu<AARQ_apdu>(aarq).user_information->At(0);
  delete ext->encoding;
  ext->encoding = nullptr;
  EXPECT_EQ(aarq.Encode(out, sizeof out), 0u);

  const CSTAMsg empty;
  EXPECT_EQ(empty.Encode(out, sizeof out), 0u);
}

// A message whose value is not of the alternative its choiceId names, at the top or deep
// inside, is neither encoded nor copied.
TEST(Encode, RefusesAChoiceWhoseValueIsOfAnotherAlternative) {
  unsigned char out[256];
  CSTAMsg top;
  top.set_aCSE();
  top.choiceId = CSTAMsg::rOSECid;
  EXPECT_EQ(top.Encode(out, sizeof out), 0u);
  EXPECT_THROW(CSTAMsg copy(top), ChoiceMismatch);

  CSTAMsg deep = Aarq(Hex("6162"), Hex("6364"));
  ASSERT_GT(deep.Encode(out, sizeof out), 0u);
  deep.get_aCSE()->choiceId = ACSE_apdu::aareCid;
  EXPECT_EQ(deep.Encode(out, sizeof out), 0u);
  CSTAMsg target = Rlre(0);
  EXPECT_THROW(target = deep, ChoiceMismatch);
  EXPECT_EQ(ToHex(out, target.Encode(out, sizeof out)), "63 03 80 01 00");
}

// ---- decode ----

struct FailureCase {
  const char* name;
  const char* octets;
  const char* errText;
  std::size_t consumed;
};

const FailureCase kFailures[] = {
    {"sequence_tag_at_the_top", "30 00", "ERROR - unexpected tag in CHOICE\n", 2},
    {"missing_operation_value", "A1 06 02 01 05 04 01 00",
     "ERROR - SEQUENCE is missing non-optional elmt 'operation-value'.\n", 6},
    {"integer_cut_short", "A1 06 02 01", "", 4},  // the runtime's checks write no text
    {"length_cut_short", "A1 82 01", "", 3},
    {"nothing", "", "", 0},
    {"bad_end_of_contents", "A1 80 02 01 05 02 01 0A 00 01", "", 10},
    {"deep_failure_in_the_login", "60 0D A1 07 06 05 2B 0C 00 81 5A AC 02 A3 00",
     "ERROR - unexpected tag in CHOICE\n", 15},
};

TEST(Decode, FailuresReportTheirTextAndTheOctetsRead) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.name);
    CSTAMsg msg;
    const DecodeOutcome out = DecodeMsg(msg, Hex(c.octets));
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.errText, c.errText);
    EXPECT_EQ(out.consumed, c.consumed);
  }
}

TEST(Decode, TrailingOctetsAreIgnored) {
  const Bytes message = Hex("A1 06 02 01 05 02 01 0A");
  for (const char* trailer : {"00", "FF FF FF", "A1 06 02 01 05 02 01 0A"}) {
    SCOPED_TRACE(trailer);
    CSTAMsg msg;
    const DecodeOutcome out = DecodeMsg(msg, Concat({message, Hex(trailer)}));
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.errText, "");
    EXPECT_EQ(out.consumed, kUntouched);
    EXPECT_EQ(ToHex(EncodeMsg(msg)), ToHex(message));
  }
}

TEST(Decode, ReadPastTheEndWithoutAFailedCheckIsAFailure) {
  // RLRQs of indefinite length whose marker lacks its second octet: the content counts as
  // complete, but the decode read past the message. Like every failure it reports the octets
  // read and the (empty) text.
  const struct {
    const char* octets;
    std::size_t consumed;
  } cases[] = {{"62 80 00", 3}, {"62 80 80 01 00 00", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.octets);
    CSTAMsg msg;
    ::testing::internal::CaptureStderr();
    const DecodeOutcome out = DecodeMsg(msg, Hex(c.octets));
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.errText, "");
    EXPECT_EQ(out.consumed, c.consumed);
    EXPECT_EQ(warnings, "Warning - second octet of EOC not zero\n");
  }
}

TEST(Decode, ShortFormsReportOnlySuccess) {
  const Bytes good = Hex("64 06 80 01 01 81 01 01");
  const Bytes bad = Hex("64 03 81 01 01");
  auto hook = [](AsnOcts*) {};
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(form);
    auto decode = [&](const Bytes& in) {
      CSTAMsg msg;
      Bytes copy(in);
      switch (form) {
        case 0:
          return CSTAMsg::Decode(msg, copy.data(), copy.size());
        case 1:
          return CSTAMsg::Decode(msg, copy.data(), copy.size(), +hook);
        default:
          return CSTAMsg::Decode(msg, copy.data(), copy.size(), nullptr, nullptr);
      }
    };
    EXPECT_TRUE(decode(good));
    EXPECT_FALSE(decode(bad));
  }

  // The form with an error stream and a count, with a null hook.
  CSTAMsg msg;
  Bytes copy(bad);
  std::ostringstream err;
  std::size_t consumed = 0;
  EXPECT_FALSE(CSTAMsg::Decode(msg, copy.data(), copy.size(), &err, &consumed));
  EXPECT_EQ(err.str(), "ERROR - SEQUENCE is missing non-optional elmt 'abort-source'.\n");
  EXPECT_EQ(consumed, 3u);
}

int hookCalls = 0;

TEST(Decode, HookIsNotCalledWithoutAConnectionIdentifier) {
  hookCalls = 0;
  CSTAMsg msg;
  const DecodeOutcome out =
      DecodeMsg(msg, Hex("A1 0A 02 01 05 02 02 01 70 02 01 05"), [](AsnOcts*) { ++hookCalls; });
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(hookCalls, 0);
}

TEST(Decode, FailedDecodeLeavesAPartialMessageThatFreesItself) {
  // The login decodes, the user information does not: the AARQ keeps what came before.
  CSTAMsg msg;
  const Bytes octets = Hex(
      "60 22 A1 07 06 05 2B 0C 00 81 5A AC 0E A2 0C A0 0A A0 08 04 02 61 62 04 02 63 64 BE 05 28 "
      "03 A0 01 A1");
  const DecodeOutcome out = DecodeMsg(msg, octets);
  EXPECT_FALSE(out.ok);
  const auto& aarq = Apdu<AARQ_apdu>(msg);
  ASSERT_NE(aarq.calling_authentication_value, nullptr);
  EXPECT_EQ(OctetsOf(AuthenticationOf(*aarq.calling_authentication_value)
                         .sender_authentication->authentication_name),
            Hex("61 62"));
  EXPECT_NE(aarq.user_information, nullptr);
}

// ---- print and version ----

TEST(PrintText, MarkupAndIndentStep) {
  CSTAMsg msg;
  ASSERT_TRUE(DecodeMsg(msg, Hex("A1 06 02 01 05 02 01 0A")).ok);
  std::ostringstream marked;
  msg.PrintText(marked, true, 2);
  EXPECT_EQ(marked.str(),
            "rOSE.roiv-apdu\n{ <REM>-- SEQUENCE -- </REM>\n  invokeID = <INT>5</INT>,\n"
            "  operation-value = <INT>10</INT><CNST> (makeCall)</CNST>\n}");
}

std::string WholeText(const CSTAMsg& msg) {
  std::ostringstream whole;
  msg.PrintFullText(whole, false, 4);
  return whole.str();
}

// An AARQ that prints a line per listed context name (about 80 characters each) and one line
// for its implementation information, 3 characters per octet; each digit of the invocation
// identifier is one character more.
CSTAMsg AarqOfLines(std::size_t names, std::size_t octets, int identifier) {
  CSTAMsg msg = AarqOfImplementationInformation(octets, 0x01);
  AARQ_apdu& aarq = Apdu<AARQ_apdu>(msg);
  aarq.calling_AP_invocation_identifier = new AsnInt;
  aarq.calling_AP_invocation_identifier->value = identifier;
  if (names != 0) {
    aarq.application_context_name_list = new AsnList<AsnOid>;
    for (std::size_t i = 0; i < names; ++i) {
      aarq.application_context_name_list->Append(CstaApplicationContextOid());
    }
  }
  return msg;
}

// An AARQ whose whole text is size characters, most of them on its one long line.
CSTAMsg AarqOfTextSize(std::size_t size) {
  const std::size_t base = WholeText(AarqOfLines(0, 1, 7)).size();
  const std::size_t extra = size - base;
  const int identifiers[] = {7, 70, 700};
  return AarqOfLines(0, 1 + extra / 3, identifiers[extra % 3]);
}

// A text longer than the print buffer keeps its first characters, up to the buffer: the mark
// takes the buffer's last characters on a line of its own, and nothing goes beyond the buffer.
// One long line keeps as much as short lines do.
TEST(PrintText, ALongTextKeepsItsFirstCharactersUpToTheBuffer) {
  const std::size_t kBuffer = CSTAMsg::kPrintTextSize;
  const std::string mark = CSTAMsg::kPrintCutMark;
  // An AARQ as received, whose implementation information is 12000 octets.
  CSTAMsg received;
  ASSERT_TRUE(DecodeMsg(received, AarqOctetsOfImplementationInformation(12000, 0x01)).ok);
  struct Case {
    const char* what;
    CSTAMsg msg;
    std::size_t whole;  // the whole text's size; 0: any beyond the buffer
  } cases[] = {
      {"one line longer than the buffer, received", received, 0},
      {"one line longer than the buffer", AarqOfLines(0, 20000, 7), 0},
      {"many short lines", AarqOfLines(500, 1, 7), 0},
      {"short lines, then a long one", AarqOfLines(300, 3000, 7), 0},
      {"one character less than the buffer", AarqOfTextSize(kBuffer - 1), kBuffer - 1},
      {"exactly the buffer", AarqOfTextSize(kBuffer), kBuffer},
      {"one character more than the buffer", AarqOfTextSize(kBuffer + 1), kBuffer + 1},
      {"the buffer and a half", AarqOfTextSize(kBuffer + kBuffer / 2), kBuffer + kBuffer / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string whole = WholeText(c.msg);
    if (c.whole != 0) {
      ASSERT_EQ(whole.size(), c.whole);
    } else {
      ASSERT_GT(whole.size(), kBuffer);
    }
    ASSERT_EQ(whole.find(mark), std::string::npos);
    const std::string printed = PrintMsg(c.msg);
    std::string expected = whole;
    if (whole.size() > kBuffer) {
      const std::string kept = whole.substr(0, kBuffer - mark.size() - 1);
      expected = kept + (kept.back() == '\n' ? "" : "\n") + mark;
    }
    EXPECT_LE(printed.size(), kBuffer);
    EXPECT_EQ(printed.size(), expected.size());
    // Texts this long are compared without printing them.
    const auto [at, _] = std::mismatch(printed.begin(), printed.end(), expected.begin(),
                                       expected.end());
    EXPECT_TRUE(printed == expected) << "first difference at " << (at - printed.begin());
  }
}

TEST(Version, FillsTheThreeTexts) {
  auto version = std::make_unique<char[]>(12);
  auto date = std::make_unique<char[]>(12);
  auto time = std::make_unique<char[]>(9);
  GetLibraryVersion(version.get(), date.get(), time.get());
  EXPECT_STREQ(version.get(), "1, 2, 9, 12");
  EXPECT_STREQ(date.get(), "Sep 24 2014");
  EXPECT_STREQ(time.get(), "15:01:12");
}

}  // namespace
}  // namespace CSTA3V6::testing
