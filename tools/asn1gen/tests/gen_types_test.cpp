// The generated classes of the test modules: every kind of type, its coding, copying, printing
// and decode errors, the hooks for hand-written code and the per-module rules.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "csta/asn1/tests/codec_test_util.h"
#include "tools/asn1gen/tests/gen_test_rules.h"
#include "tools/asn1gen/tests/gen_test_types.h"
#include "tools/asn1gen/tests/hand_octets.h"

namespace CSTA3V6 {

// The open values of the test envelope: operation 1 carries a Pair, every other one nothing.
AsnType* Envelope::CreateArgument() const {
  return operation_value.value == 1 ? new Pair : new AsnType;
}
AsnLen Envelope::EncodeArgument(AsnBuf& b) const {
  return operation_value.value == 1 ? static_cast<const Pair*>(argument)->BEnc(b) : 0;
}
void Envelope::DecodeArgument(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env) {
  if (operation_value.value == 1) static_cast<Pair*>(argument)->BDec(b, bytesDecoded, env);
}
AsnType* Envelope::AssignArgument(const Envelope& other) {
  if (operation_value.value == 1) {
    *static_cast<Pair*>(argument) = *static_cast<const Pair*>(other.argument);
  }
  return argument;
}

AsnType* AnswerSeq::CreateResult() const {
  return operation_value.value == 1 ? new Pair : new AsnType;
}
AsnLen AnswerSeq::EncodeResult(AsnBuf& b) const {
  return operation_value.value == 1 ? static_cast<const Pair*>(result)->BEnc(b) : 0;
}
void AnswerSeq::DecodeResult(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env) {
  if (operation_value.value == 1) static_cast<Pair*>(result)->BDec(b, bytesDecoded, env);
}

namespace {

using testing::Decode;
using testing::DecodeContent;
using testing::Encode;
using testing::EncodeHex;
using testing::Hex;
using testing::PrintText;
using testing::ToHex;

AsnOcts* Octs(const char* text) {
  auto* o = new AsnOcts;
  o->Set(text);
  return o;
}

// ---- SEQUENCE: encoding, end of content, length checks ---------------------------------------

TEST(GeneratedSequence, AbsentOptionalIsNotWrittenAndDecodesAbsent) {
  Pair p;
  p.count = 5;
  EXPECT_EQ(EncodeHex(p), "30 03 02 01 05");
  p.extra = new AsnInt(300);
  EXPECT_EQ(EncodeHex(p), "30 07 02 01 05 80 02 01 2C");

  Pair back;
  ASSERT_TRUE(Decode(back, Hex("30 03 02 01 05")).ok);
  EXPECT_EQ(back.count.value, 5);
  EXPECT_EQ(back.extra, nullptr);
}

// Table cases carry a name: it names the test case (so that it can be selected) and is what
// gtest prints for the parameter.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

struct SeqCase {
  const char* name;  // of the test case
  const char* octets;
  bool ok;
  int code;           // of a failed decode
  const char* error;  // text on the error stream
  bool warning;       // the EOC warning on standard error
  AsnLen consumed;    // of a successful decode
  int extra;          // -1: absent
};
void PrintTo(const SeqCase& c, std::ostream* os) { *os << c.name; }

class PairDecoding : public ::testing::TestWithParam<SeqCase> {};

TEST_P(PairDecoding, EndsAsTheRulesSay) {
  const SeqCase& c = GetParam();
  Pair p;
  ::testing::internal::CaptureStderr();
  const auto d = Decode(p, Hex(c.octets));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(d.ok, c.ok);
  EXPECT_EQ(d.error, c.error);
  EXPECT_EQ(err.find("Warning - second octet of EOC not zero") != std::string::npos, c.warning);
  if (c.ok) {
    EXPECT_EQ(d.bytesDecoded, c.consumed);
    if (c.extra < 0) {
      EXPECT_EQ(p.extra, nullptr);
    } else {
      ASSERT_NE(p.extra, nullptr);
      EXPECT_EQ(p.extra->value, c.extra);
    }
  } else {
    EXPECT_EQ(d.code, c.code);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PairDecoding,
    ::testing::Values(
        // an element the definition does not have at the end of a definite length
        SeqCase{"unknown_element_at_definite_end", "30 06 02 01 05 85 01 00", false, -101,
                "ERROR - Length discrepancy on sequence.\n", false, 0, -1},
        // indefinite length: only optional elements remain, so the marker ends the content
        SeqCase{"indefinite_marker_ends_optional_tail", "30 80 02 01 05 00 00", true, 0, "", false,
                7, -1},
        SeqCase{"indefinite_marker_with_nonzero_second_octet", "30 80 02 01 05 00 07", true, 0, "",
                true, 7, -1},
        // after the last element the marker must be exact
        SeqCase{"indefinite_exact_marker_after_last_element", "30 80 02 01 05 80 01 01 00 00", true,
                0, "", false, 10, 1},
        SeqCase{"indefinite_inexact_marker_after_last_element", "30 80 02 01 05 80 01 01 00 07",
                false, -12, "", false, 0, 1},
        // the mandatory element is missing
        SeqCase{"mandatory_element_missing", "30 03 80 01 05", false, -100,
                "ERROR - SEQUENCE is missing non-optional elmt 'count'.\n", false, 0, -1},
        // a second element twice
        SeqCase{"second_element_twice", "30 09 02 01 05 80 01 01 80 01 02", false, -101,
                "ERROR - Length discrepancy on sequence.\n", false, 0, -1},
        // wrong outer tag
        SeqCase{"wrong_outer_tag", "31 03 02 01 05", false, -102, "Pair::BDec: ERROR - wrong tag\n",
                false, 0, -1},
        // the content is shorter than its length says
        SeqCase{"content_shorter_than_length", "30 05 02 01 05", false, -22, "", false, 0, -1}),
    CaseName<SeqCase>);

TEST(GeneratedSequence, AllOptionalWithNoContentDecodesEmpty) {
  Optionals o;
  const auto d = Decode(o, Hex("30 00"));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.bytesDecoded, 2u);
  EXPECT_EQ(o.first, nullptr);
  EXPECT_EQ(o.second, nullptr);
  EXPECT_EQ(o.third, nullptr);
  EXPECT_EQ(EncodeHex(o), "30 00");

  // Indefinite length: the marker where the first element would be.
  Optionals p;
  ASSERT_TRUE(Decode(p, Hex("30 80 00 00")).ok);
  EXPECT_EQ(p.first, nullptr);
}

TEST(GeneratedSequence, DefaultElementBehavesAsOptional) {
  Optionals o;
  ASSERT_TRUE(Decode(o, Hex("30 03 80 01 04")).ok);
  EXPECT_EQ(o.third, nullptr);  // never filled in by the decoder
  o.third = new AsnBool(false);
  EXPECT_EQ(EncodeHex(o), "30 06 80 01 04 82 01 00");
}

TEST(GeneratedSequence, ListOfNoContentDecodesEmpty) {
  AsnList<AsnInt> numbers;
  ASSERT_TRUE(Decode(numbers, Hex("30 00")).ok);
  EXPECT_EQ(numbers.Count(), 0);
  Numbers named;
  named.Append()->value = 1;
  named.Append()->value = 2;
  EXPECT_EQ(EncodeHex(named), "30 06 02 01 01 02 01 02");
}

TEST(GeneratedSequence, MandatoryPointerAbsentFailsTheEncode) {
  Holder h;
  h.id = 1;
  h.label.Set("L");
  h.colour = 0;
  const auto e = Encode(h);
  EXPECT_TRUE(e.writeError);

  h.choice = new HolderChoice;
  h.choice->choiceId = HolderChoice::qCid;
  h.choice->value = new AsnNull;
  const auto ok = Encode(h);
  EXPECT_FALSE(ok.writeError);
  EXPECT_EQ(ToHex(ok.bytes), "30 0B 02 01 01 55 01 4C 0A 01 00 89 00");
}

// ---- a SEQUENCE with every kind of element ----------------------------------------------------

Holder FullHolder() {
  Holder h;
  h.id = 7;
  h.label.Set("AB");
  h.colour = 5;
  h.flags = new Flags;
  h.flags->SetBit(1);
  h.inner = new HolderSeq;
  h.inner->x = -1;
  h.inner->y = new HolderSeqEnum(1);
  h.choice = new HolderChoice;
  h.choice->choiceId = HolderChoice::pCid;
  auto* p = new Pair;
  p->count = 2;
  h.choice->value = p;
  h.other = new HolderChoice1;
  h.other->choiceId = HolderChoice1::rCid;
  h.other->value = new AsnInt(3);
  h.wrapped = new Wrapped;
  h.wrapped->choiceId = Wrapped::noneCid;
  h.wrapped->value = new AsnNull;
  h.list = new AsnList<Pair>;
  h.list->Append()->count = 8;
  h.numbers = new Numbers;
  h.numbers->Append()->value = 9;
  h.hand = new HandOctets;
  h.hand->Set("xyz");
  h.bits = new AsnBits(3);
  h.bits->SetBit(0);
  h.oid = new AsnOid(1, 3, 12, 0, 218);
  h.stamp = new Stamp;
  h.stamp->Set("2024");
  h.level = new Level(9);
  h.big = new Big(5);
  h.state = new State(1);
  return h;
}

constexpr const char* kFullHolder =
    "30 50 02 01 07 55 02 41 42 0A 01 05 81 02 03 40 30 06 02 01 FF 0A 01 01 30 03 02 01 02 "
    "8A 01 03 A2 04 63 02 87 00 A3 05 30 03 02 01 08 30 03 02 01 09 04 03 78 79 7A 03 02 05 80 "
    "06 05 2B 0C 00 81 5A 18 04 32 30 32 34 84 01 09 DF 28 01 05 4E 01 01";

TEST(GeneratedSequence, EveryKindOfElementRoundTrips) {
  const Holder h = FullHolder();
  EXPECT_EQ(EncodeHex(h), kFullHolder);

  Holder back;
  const auto d = Decode(back, Hex(kFullHolder));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.bytesDecoded, Hex(kFullHolder).size());
  EXPECT_EQ(EncodeHex(back), kFullHolder);
  EXPECT_EQ(PrintText(back), PrintText(h));
}

TEST(GeneratedSequence, EveryKindOfElementPrints) {
  EXPECT_EQ(PrintText(FullHolder()),
            "{ -- SEQUENCE -- \n"
            "  id = 7,\n"
            "  label = \"AB\" '41 42'H,\n"
            "  colour = 5 (blue),\n"
            "  flags = '01000'B -- NrBits = 5 --\n"
            "  { -- true bits -- \n"
            "    beta\n"
            "  },\n"
            "  inner\n"
            "  { -- SEQUENCE -- \n"
            "    x = -1,\n"
            "    y = 1 (yes)\n"
            "  },\n"
            "  choice.p\n"
            "  { -- SEQUENCE -- \n"
            "    count = 2\n"
            "  },\n"
            "  other.r = 3,\n"
            "  wrapped.none NULL,\n"
            "  list\n"
            "  { -- SEQUENCE OF --\n"
            "    { -- SEQUENCE -- \n"
            "      count = 8\n"
            "    }\n"
            "  },\n"
            "  numbers\n"
            "  { -- SEQUENCE OF --\n"
            "     = 9\n"
            "  },\n"
            "  hand = hand(3),\n"
            "  bits = '100'B -- NrBits = 3 --,\n"
            "  oid = {iso(1) identified-organization(3) icd-ecma(12) standard(0) csta(218)},\n"
            "  stamp = \"2024\" '32 30 32 34'H,\n"
            "  level = 9 (high),\n"
            "  big = 5,\n"
            "  state = 1 (busy)\n"
            "}");
}

TEST(GeneratedSequence, FirstOptionalAbsentPrintsSecondFirst) {
  Optionals o;
  o.second = Octs("AB");
  o.third = new AsnBool(true);
  const std::string text = PrintText(o);
  EXPECT_EQ(text, "{ -- SEQUENCE -- \n  second = \"AB\" '41 42'H,\n  third = TRUE\n}");
  EXPECT_EQ(PrintText(Optionals()), "{ -- SEQUENCE -- \n\n}");
  EXPECT_EQ(PrintText(o, true),
            "{ <REM>-- SEQUENCE -- </REM>\n  second = <OCTA>\"AB\" </OCTA><OCTH>'41 42'H</OCTH>,\n"
            "  third = TRUE\n}");
}

// ---- copying -----------------------------------------------------------------------------------

TEST(GeneratedCopy, AssigningAbsentOptionalDeletesTheTargets) {
  Optionals target;
  target.first = new AsnInt(1);
  target.second = Octs("x");
  Optionals source;
  source.second = Octs("y");
  target = source;
  EXPECT_EQ(target.first, nullptr);
  ASSERT_NE(target.second, nullptr);
  EXPECT_NE(target.second, source.second);
  EXPECT_EQ(std::string(target.second->Text()), "y");
}

TEST(GeneratedCopy, CopiesAreDeepAndIndependent) {
  Holder* source = new Holder(FullHolder());
  Holder copy(*source);
  Holder assigned;
  assigned = *source;
  Holder& alias = assigned;
  assigned = alias;  // self-assignment changes nothing
  static_cast<Pair*>(source->choice->value)->count = 99;
  source->list->RemoveAll();
  delete source;
  EXPECT_EQ(EncodeHex(copy), kFullHolder);
  EXPECT_EQ(EncodeHex(assigned), kFullHolder);
}

TEST(GeneratedChoice, WithoutValueCopiesEncodesAndPrintsAsEmpty) {
  Pick empty;
  Pick copy(empty);
  EXPECT_EQ(copy.value, nullptr);
  EXPECT_EQ(Encode(copy).length, 0u);
  EXPECT_EQ(Encode(copy).bytes.size(), 0u);
  EXPECT_EQ(PrintText(copy), "");

  // A tagged CHOICE without a value still writes its own tag and an empty length.
  EXPECT_EQ(EncodeHex(Wrapped()), "63 00");

  // An alternative number the type does not have, with no value: still empty.
  Pick odd;
  odd.choiceId = 17;
  Pick oddCopy(odd);
  EXPECT_EQ(oddCopy.value, nullptr);
  EXPECT_FALSE(Encode(odd).writeError);
  EXPECT_EQ(Encode(odd).bytes.size(), 0u);
}

// A value that is not of the class its choiceId names (a number the type does not have, the
// class of another alternative, a class derived from the alternative's) is refused: the
// encoding fails, the copy throws and leaves its target as it was, and nothing leaks.
struct MismatchCase {
  const char* what;
  int choiceId;
  AsnType* (*make)();
};

class ChoiceMismatchTest : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(ChoiceMismatchTest, EncodeAndCopyRefuseIt) {
  Pick bad;
  bad.choiceId = GetParam().choiceId;
  bad.value = GetParam().make();

  const auto e = Encode(bad);
  EXPECT_TRUE(e.writeError);
  EXPECT_EQ(e.bytes.size(), 0u);

  EXPECT_THROW(Pick copy(bad), ChoiceMismatch);
  Pick target;
  target.set_number(5);
  EXPECT_THROW(target = bad, ChoiceMismatch);
  EXPECT_EQ(EncodeHex(target), "02 01 05");
  EXPECT_EQ(bad.get_number(), nullptr);
  EXPECT_EQ(bad.get_pair(), nullptr);

  // Inside a SEQUENCE OF: the whole encoding fails, a half-made copy is freed.
  AsnList<Pick> list;
  list.Append()->set_text().Set("ok");
  Pick* second = list.Append();
  second->choiceId = GetParam().choiceId;
  second->value = GetParam().make();
  EXPECT_TRUE(Encode(list).writeError);
  EXPECT_THROW(AsnList<Pick> copy(list), ChoiceMismatch);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ChoiceMismatchTest,
    ::testing::Values(
        MismatchCase{"unknown choiceId", 17, []() -> AsnType* { return new Pair; }},
        MismatchCase{"another alternative's class", Pick::pairCid,
                     []() -> AsnType* { return new AsnInt(3); }},
        MismatchCase{"a derived class", Pick::textCid, []() -> AsnType* { return new Label; }},
        MismatchCase{"a bare AsnType", Pick::nothingCid, []() -> AsnType* { return new AsnType; }}),
    [](const auto& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p) {
        if (*p != ' ' && *p != '\'') name += *p;
      }
      return name;
    });

// Inside a SEQUENCE: the whole encoding fails, a half-made copy is freed.
TEST(GeneratedChoice, MismatchInsideASequenceFailsTheWhole) {
  Holder h = FullHolder();
  ASSERT_FALSE(Encode(h).writeError);
  h.wrapped->choiceId = Wrapped::noneCid;
  delete h.wrapped->value;
  h.wrapped->value = new Pair;
  EXPECT_TRUE(Encode(h).writeError);
  EXPECT_THROW(Holder copy(h), ChoiceMismatch);
  Holder target = FullHolder();
  EXPECT_THROW(target = h, ChoiceMismatch);
}

// The typed setters build the same octets as a value set by hand; the getters answer only
// for the chosen alternative.
TEST(GeneratedChoice, TypedSettersAndGetters) {
  Pick p;
  p.set_pair().count = 4;
  EXPECT_EQ(p.choiceId, Pick::pairCid);
  EXPECT_EQ(EncodeHex(p), "A3 05 30 03 02 01 04");
  ASSERT_NE(p.get_pair(), nullptr);
  EXPECT_EQ(p.get_pair()->count, 4);
  EXPECT_EQ(p.get_number(), nullptr);

  p.set_inner().set_b(true);
  EXPECT_EQ(EncodeHex(p), "85 01 FF");
  // A setter given a value taken from the CHOICE itself copies it before the old one goes.
  p.set_inner(*p.get_inner());
  EXPECT_EQ(EncodeHex(p), "85 01 FF");
  p.set_number(AsnInt(-1));
  EXPECT_EQ(EncodeHex(p), "02 01 FF");
  const Pick& cp = p;
  ASSERT_NE(cp.get_number(), nullptr);
  EXPECT_EQ(cp.get_number()->value, -1);
  EXPECT_EQ(cp.get_inner(), nullptr);
}

TEST(GeneratedChoice, AssignmentReplacesTheAlternative) {
  Pick a;
  a.choiceId = Pick::textCid;
  a.value = Octs("hi");
  Pick b;
  b.choiceId = Pick::pairCid;
  b.value = new Pair;
  b = a;
  EXPECT_EQ(b.choiceId, Pick::textCid);
  EXPECT_NE(b.value, a.value);
  EXPECT_EQ(EncodeHex(b), "82 02 68 69");
}

// ---- CHOICE decoding ---------------------------------------------------------------------------

TEST(GeneratedChoice, ImplicitStringAcceptsBothForms) {
  for (const char* octets : {"82 02 41 42", "A2 80 04 01 41 04 01 42 00 00"}) {
    Pick p;
    ASSERT_TRUE(Decode(p, Hex(octets)).ok) << octets;
    EXPECT_EQ(p.choiceId, Pick::textCid);
    const auto* text = static_cast<const AsnOcts*>(p.value);
    ASSERT_EQ(text->length, 2u);
    EXPECT_EQ(text->data[0], 0x41);
    EXPECT_EQ(text->data[1], 0x42);
  }
}

struct ChoiceCase {
  const char* name;  // of the test case
  const char* octets;
  int choiceId;  // -1: the decode fails
  const char* error;
  const char* print;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class PickDecoding : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(PickDecoding, SelectsByTag) {
  const ChoiceCase& c = GetParam();
  Pick p;
  const auto d = Decode(p, Hex(c.octets));
  EXPECT_EQ(d.error, c.error);
  if (c.choiceId < 0) {
    EXPECT_FALSE(d.ok);
    return;
  }
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(p.choiceId, c.choiceId);
  EXPECT_EQ(PrintText(p), c.print);
  EXPECT_EQ(EncodeHex(p), ToHex(Hex(c.octets)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PickDecoding,
    ::testing::Values(
        ChoiceCase{"number", "02 01 05", Pick::numberCid, "", "number = 5"},
        ChoiceCase{"nothing", "05 00", Pick::nothingCid, "", "nothing NULL"},
        ChoiceCase{"pair", "A3 05 30 03 02 01 07", Pick::pairCid, "",
                   "pair\n{ -- SEQUENCE -- \n  count = 7\n}"},
        ChoiceCase{"inner_a", "84 01 03", Pick::innerCid, "", "inner.a = 3"},
        ChoiceCase{"inner_b", "85 01 FF", Pick::innerCid, "", "inner.b = TRUE"},
        ChoiceCase{"pair_without_explicit_tag", "A3 03 02 01 07", -1, "Unexpected Tag\n", ""},
        ChoiceCase{"unknown_tag", "86 00", -1, "ERROR - unexpected tag in CHOICE\n", ""},
        ChoiceCase{"null_with_content", "05 01 00", -1, "", ""}),
    CaseName<ChoiceCase>);

TEST(GeneratedChoice, ExplicitAlternativeUnderIndefiniteLength) {
  Pick p;
  const auto d = Decode(p, Hex("A3 80 30 03 02 01 07 00 00"));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.bytesDecoded, 9u);
  EXPECT_EQ(static_cast<const Pair*>(p.value)->count.value, 7);
}

TEST(GeneratedChoice, TaggedChoiceCarriesItsOwnTag) {
  Wrapped w;
  w.choiceId = Wrapped::noneCid;
  w.value = new AsnNull;
  EXPECT_EQ(EncodeHex(w), "63 02 87 00");
  EXPECT_EQ(EncodeHex(w, true), "87 00");

  Wrapped back;
  const auto d = Decode(back, Hex("63 80 30 03 02 01 04 00 00"));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.bytesDecoded, 9u);
  EXPECT_EQ(back.choiceId, Wrapped::pairCid);

  Wrapped bad;
  EXPECT_EQ(Decode(bad, Hex("64 02 87 00")).error, "Wrapped::BDec: ERROR - wrong tag\n");
  Wrapped inner;
  EXPECT_EQ(Decode(inner, Hex("63 02 88 00")).error, "ERROR - unexpected tag in CHOICE\n");
}

TEST(GeneratedChoice, UnnamedAlternativesPrintOnlyTheirValue) {
  Reject r;
  ASSERT_TRUE(Decode(r, Hex("30 05 05 00 81 01 01")).ok);
  EXPECT_EQ(r.invokeID->choiceId, RejectChoice::nullCid);
  EXPECT_EQ(r.problem->choiceId, RejectChoice1::colourCid);
  EXPECT_EQ(PrintText(r), "{ -- SEQUENCE -- \n  invokeID NULL,\n  problem = 1 (green)\n}");

  Names n;
  ASSERT_TRUE(Decode(n, Hex("30 07 30 05 30 03 02 01 01")).ok);
  EXPECT_EQ(PrintText(n),
            "{ -- SEQUENCE OF --\n  { -- SEQUENCE OF --\n    { -- SEQUENCE -- \n      count = 1\n"
            "    }\n  }\n}");
  EXPECT_EQ(EncodeHex(n), "30 07 30 05 30 03 02 01 01");
}

// ---- named numbers and named bits --------------------------------------------------------------

TEST(GeneratedNamedValues, NumbersPrintTheirNames) {
  EXPECT_EQ(PrintText(Level(9)), " = 9 (high)");
  EXPECT_EQ(PrintText(Level(7)), " = 7");
  EXPECT_EQ(PrintText(Level(7), true), " = <INT>7</INT><CNST></CNST>");
  EXPECT_EQ(PrintText(Colour(5), true), " = <INT>5</INT><CNST> (blue)</CNST>");
  EXPECT_EQ(PrintText(Colour(2)), " = 2");
}

TEST(GeneratedNamedValues, EnumeratedEncodesUnderItsTag) {
  EXPECT_EQ(EncodeHex(Colour(5)), "0A 01 05");
  Colours list;
  list.Append()->value = 0;
  list.Append()->value = 5;
  EXPECT_EQ(EncodeHex(list), "30 06 0A 01 00 0A 01 05");
  Colours back;
  ASSERT_TRUE(Decode(back, Hex("30 06 0A 01 00 0A 01 05")).ok);
  EXPECT_EQ(back.At(1)->value, 5);
}

TEST(GeneratedNamedValues, BitsPrintInDefinitionOrder) {
  Flags f;
  EXPECT_EQ(f.bitLength, 5u);
  EXPECT_EQ(EncodeHex(f), "03 02 03 00");
  EXPECT_EQ(PrintText(f), " = '00000'B -- NrBits = 5 --");
  f.SetBit(1);
  f.SetBit(2);
  EXPECT_EQ(PrintText(f), " = '01100'B -- NrBits = 5 --\n{ -- true bits -- \n  gamma,\n  beta\n}");
  EXPECT_EQ(PrintText(f, true),
            " = <BITS>'01100'B</BITS><REM> -- NrBits = 5 --</REM>\n"
            "{ <REM>-- true bits -- </REM>\n  <TBIT>gamma</TBIT>,\n  <TBIT>beta</TBIT>\n}");
  Flags unnamed;
  unnamed.SetBit(3);  // a bit without a name: the braces enclose an empty line
  EXPECT_EQ(PrintText(unnamed), " = '00010'B -- NrBits = 5 --\n{ -- true bits -- \n\n}");
}

TEST(GeneratedNamedValues, SizeGivesTheBitCount) {
  Wide w;
  EXPECT_EQ(w.bitLength, 12u);
  EXPECT_EQ(EncodeHex(w), "03 03 04 00 00");
}

// ---- simple types with a tag of their own ------------------------------------------------------

TEST(GeneratedSimple, OwnTagsEncodeAndCheck) {
  Label l;
  l.Set("AB");
  EXPECT_EQ(EncodeHex(l), "55 02 41 42");
  Label back;
  ASSERT_TRUE(Decode(back, Hex("75 04 04 02 41 42")).ok);
  EXPECT_EQ(back.length, 2u);
  Label bad;
  EXPECT_EQ(Decode(bad, Hex("04 02 41 42")).error, "Label::BDec: ERROR - wrong tag\n");

  EXPECT_EQ(EncodeHex(State(1)), "4E 01 01");
  State s;
  EXPECT_EQ(Decode(s, Hex("0A 01 01")).error, "State::BDec: ERROR - wrong tag\n");
  States states;
  states.Append()->value = 0;
  EXPECT_EQ(EncodeHex(states), "30 03 4E 01 00");

  // An explicit own tag: the inner tag is checked with "Unexpected Tag", or with the type's
  // wrong-tag text where the module asks for it.
  Parcel parcel;
  parcel.Set("AB");
  EXPECT_EQ(EncodeHex(parcel), "7D 04 04 02 41 42");
  Parcel parcelBack;
  ASSERT_TRUE(Decode(parcelBack, Hex("7D 80 24 80 04 01 41 00 00 00 00")).ok);
  EXPECT_EQ(parcelBack.length, 1u);
  for (const char* hex : {"7D 04 0A 02 41 42", "04 02 41 42"}) {
    Parcel badParcel;
    EXPECT_EQ(Decode(badParcel, Hex(hex)).error, "Parcel::BDec: ERROR - wrong tag\n") << hex;
  }

  Stamp t;
  ASSERT_TRUE(Decode(t, Hex("38 80 04 01 31 00 00")).ok);
  EXPECT_EQ(EncodeHex(t), "18 01 31");

  EXPECT_EQ(EncodeHex(Big(5)), "DF 28 01 05");
  Big big;
  ASSERT_TRUE(Decode(big, Hex("DF 28 01 05")).ok);
  EXPECT_EQ(big.value, 5);
}

TEST(GeneratedSimple, ExplicitlyTaggedSequenceAndAliases) {
  Boxed box;
  box.v = 1;
  EXPECT_EQ(EncodeHex(box), "65 05 30 03 02 01 01");
  Boxed back;
  const auto d = Decode(back, Hex("65 80 30 03 02 01 02 00 00"));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.bytesDecoded, 9u);
  EXPECT_EQ(back.v.value, 2);
  Boxed inner;
  EXPECT_EQ(Decode(inner, Hex("65 05 31 03 02 01 01")).error, "Unexpected Tag\n");

  static_assert(std::is_same_v<PairAlias, Pair>);
  static_assert(std::is_same_v<TaggedPair, Pair>);
  Aliases a;
  a.a = new Pair;
  a.a->count = 1;
  a.b = new Pair;
  a.b->count = 2;
  a.c = new AsnList<AsnInt>;
  a.c->Append()->value = 3;
  a.d = new Boxed;
  a.d->v = 4;
  const char* octets = "30 16 30 03 02 01 01 A6 03 02 01 02 31 03 02 01 03 65 05 30 03 02 01 04";
  EXPECT_EQ(EncodeHex(a), octets);
  Aliases decoded;
  ASSERT_TRUE(Decode(decoded, Hex(octets)).ok);
  EXPECT_EQ(EncodeHex(decoded), octets);
}

// ---- a decode that fails part way ---------------------------------------------------------------

TEST(GeneratedDecode, FailureInTheThirdElementKeepsTheFirstTwo) {
  auto* d = new Deep;
  const auto r = Decode(*d, Hex("30 0D 02 01 01 30 03 80 01 02 30 03 80 01 05"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "ERROR - SEQUENCE is missing non-optional elmt 'count'.\n");
  EXPECT_EQ(d->a.value, 1);
  ASSERT_NE(d->b, nullptr);
  ASSERT_NE(d->b->first, nullptr);
  EXPECT_EQ(d->b->first->value, 2);
  ASSERT_NE(d->c, nullptr);  // attached before its content was decoded
  delete d;                  // frees everything (the leak checker would tell)
}

TEST(GeneratedDecode, TruncatedMessagesFailAndFreeEverything) {
  const auto bytes = Hex(kFullHolder);
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    Holder partial;
    std::vector<unsigned char> head(bytes.begin(), bytes.begin() + cut);
    EXPECT_FALSE(Decode(partial, head).ok) << cut;
  }
}

// ---- hooks for hand-written code ----------------------------------------------------------------

struct EnvelopeCase {
  const char* name;  // of the test case
  const char* octets;
  bool ok;
  const char* error;
  int argument;  // -1: none; else the Pair's count
};
void PrintTo(const EnvelopeCase& c, std::ostream* os) { *os << c.name; }

class EnvelopeDecoding : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(EnvelopeDecoding, OpenValueStandsLast) {
  const EnvelopeCase& c = GetParam();
  Envelope e;
  const auto d = Decode(e, Hex(c.octets));
  EXPECT_EQ(d.ok, c.ok);
  EXPECT_EQ(d.error, c.error);
  if (!c.ok) return;
  EXPECT_EQ(d.bytesDecoded, Hex(c.octets).size());
  if (c.argument < 0) {
    EXPECT_EQ(e.argument, nullptr);
  } else {
    ASSERT_NE(e.argument, nullptr);
    EXPECT_EQ(static_cast<const Pair*>(e.argument)->count.value, c.argument);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnvelopeDecoding,
    ::testing::Values(
        EnvelopeCase{"without_argument", "30 06 02 01 05 02 01 0A", true, "", -1},
        EnvelopeCase{"with_argument", "30 0B 02 01 05 02 01 01 30 03 02 01 07", true, "", 7},
        EnvelopeCase{"linked_without_argument", "30 09 02 01 05 80 01 07 02 01 0A", true, "", -1},
        EnvelopeCase{"indefinite_without_argument", "30 80 02 01 05 02 01 01 00 00", true, "", -1},
        EnvelopeCase{"indefinite_with_argument", "30 80 02 01 05 02 01 01 30 03 02 01 07 00 00",
                     true, "", 7},
        // an operation without an argument type that carries one
        EnvelopeCase{"argument_for_operation_without_type",
                     "30 0B 02 01 05 02 01 09 30 03 02 01 07", false,
                     "ERROR - Length discrepancy on sequence.\n", -1},
        EnvelopeCase{"operation_value_missing", "30 06 02 01 05 04 01 00", false,
                     "ERROR - SEQUENCE is missing non-optional elmt 'operation-value'.\n", -1}),
    CaseName<EnvelopeCase>);

TEST(GeneratedHooks, OpenValueEncodesCopiesAndPrints) {
  Envelope e;
  e.invokeID = 5;
  e.linked_ID = new AsnInt(7);
  e.operation_value = 1;
  e.argument = e.CreateArgument();
  static_cast<Pair*>(e.argument)->count = 3;
  EXPECT_EQ(EncodeHex(e), "30 0E 02 01 05 80 01 07 02 01 01 30 03 02 01 03");

  Envelope copy(e);
  static_cast<Pair*>(e.argument)->count = 4;
  EXPECT_EQ(static_cast<const Pair*>(copy.argument)->count.value, 3);
  EXPECT_EQ(PrintText(copy),
            "{ -- SEQUENCE -- \n  invokeID = 5,\n  linked-ID = 7,\n  operation-value = 1,\n"
            "  argument\n  { -- SEQUENCE -- \n    count = 3\n  }\n}");

  Envelope none;
  copy = none;
  EXPECT_EQ(copy.argument, nullptr);
}

TEST(GeneratedHooks, OpenValueWithoutAssignmentCopiesAsEmptyValueOfItsType) {
  Answer a;
  ASSERT_TRUE(Decode(a, Hex("30 0D 02 01 05 30 08 02 01 01 30 03 02 01 06")).ok);
  ASSERT_NE(a.answerSeq, nullptr);
  EXPECT_EQ(PrintText(a),
            "{ -- SEQUENCE -- \n  invokeID = 5,\n  { -- SEQUENCE -- \n    operation-value = 1,\n"
            "    result\n    { -- SEQUENCE -- \n      count = 6\n    }\n  }\n}");
  Answer copy(a);
  ASSERT_NE(copy.answerSeq->result, nullptr);
  EXPECT_EQ(static_cast<const Pair*>(copy.answerSeq->result)->count.value, 0);
}

std::vector<std::string>* g_calls = nullptr;

void RecordCallId(AsnOcts* callId) {
  g_calls->emplace_back(reinterpret_cast<const char*>(callId->data), callId->length);
  callId->data[0] = 'Z';  // changes stay in the decoded message
}

TEST(GeneratedHooks, CallIdHookSeesEveryCallIdentifierInOrder) {
  std::vector<std::string> calls;
  g_calls = &calls;
  Conns conns;
  const auto d = Decode(conns,
                        Hex("30 18 30 06 80 01 61 81 01 00 30 06 80 01 62 81 01 00 "
                            "30 06 80 01 63 81 01 00"),
                        &RecordCallId);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(conns.At(2)->callID.data[0], 'Z');
  g_calls = nullptr;

  Conns quiet;  // no hook: nothing is called
  EXPECT_TRUE(Decode(quiet, Hex("30 08 30 06 80 01 61 81 01 00")).ok);
}

// ---- per-module rules ---------------------------------------------------------------------------

TEST(GeneratedRules, MandatoryListIsEmbedded) {
  static_assert(std::is_same_v<decltype(Listed::items), AsnList<Pair>>);
  static_assert(std::is_same_v<decltype(Listed::more), AsnList<AsnInt>*>);
  static_assert(std::is_same_v<decltype(Holder::list), AsnList<Pair>*>);
  Listed l;
  l.items.Append()->count = 1;
  l.colour = 1;
  EXPECT_EQ(EncodeHex(l), "30 0A 30 05 30 03 02 01 01 0A 01 01");
  Listed back;
  ASSERT_TRUE(Decode(back, Hex("30 0A 30 05 30 03 02 01 01 0A 01 01")).ok);
  EXPECT_EQ(back.items.Count(), 1);
}

TEST(GeneratedRules, SeparatorAfterAMandatoryElementIsUnconditional) {
  Headed h;
  h.tail = new AsnInt(3);
  EXPECT_EQ(PrintText(h), "{ -- SEQUENCE -- \n,\n  tail = 3\n}");
  Deep d;  // the default rule: only between printed elements
  d.a = 1;
  d.c = new Pair;
  EXPECT_EQ(PrintText(d),
            "{ -- SEQUENCE -- \n  a = 1,\n  c\n  { -- SEQUENCE -- \n    count = 0\n  }\n}");
}

TEST(GeneratedRules, SiteOrderAndCodes) {
  // Listed takes -100 to -103 and Headed -104 to -106; in Wrapper the missing 'x' comes
  // before its inner tag check.
  Wrapper w;
  auto d = Decode(w, Hex("30 02 05 00"));
  EXPECT_EQ(d.code, -107);
  EXPECT_EQ(d.error, "ERROR - SEQUENCE is missing non-optional elmt 'x'.\n");
  Wrapper w2;
  d = Decode(w2, Hex("30 04 A0 02 05 00"));
  EXPECT_EQ(d.code, -108);
  EXPECT_EQ(d.error, "Unexpected Tag\n");
}

template <class T>
concept HasBEnc = requires(const T& t, AsnBuf& b) {
  t.BEnc(b);
};

TEST(GeneratedRules, ChoiceWithoutBEnc) {
  static_assert(!HasBEnc<Alt>);
  static_assert(HasBEnc<Pick>);
  Alt a;
  a.choiceId = Alt::nCid;
  a.value = new AsnInt(2);
  EXPECT_EQ(EncodeHex(a), "88 01 02");
}

}  // namespace
}  // namespace CSTA3V6
