// The common arguments and the private data container around DozudezPrivateData.
#include "csta/asn1/csta_common_arguments.h"

#include <gtest/gtest.h>

#include <memory>

#include "csta/private/tests/priv_test_util.h"

namespace CSTA3V6 {
namespace {

using test::Bytes;
using test::PrintText;

// The octets of {1 3 12 2 1107 15}.
#define PBX_OID 0x06, 0x06, 0x2B, 0x0C, 0x02, 0x88, 0x53, 0x0F

struct Decoded {
  bool ok = false;
  AsnLen consumed = 0;
  std::string error;
};

template <class T>
Decoded Decode(const PrivBytes& wire, T& v) {
  char text[512];
  obgstream err(text, sizeof text);
  AsnBuf b;
  b.InitForRead(wire.data(), wire.size());
  b.errStream = &err;
  DecodeEnv env;
  Decoded d;
  try {
    v.BDec(b, d.consumed, env);
    d.ok = !b.ReadError();
  } catch (const DecodeError&) {
  }
  d.error.assign(err.str(), err.pcount());
  return d;
}

template <class T>
PrivBytes Encode(const T& v) {
  std::vector<unsigned char> block(4096);
  AsnBuf b;
  b.Init(block.data(), block.size());
  b.ResetForWrite();
  const AsnLen n = v.BEnc(b);
  EXPECT_FALSE(b.WriteError());
  EXPECT_EQ(n, b.DataLength());
  return PrivBytes(b.DataStart(), b.DataStart() + b.DataLength());
}

const PrivateDataChoiceSeq* ComPrivate(const CSTACommonArguments& c, int i) {
  if (!c.privateData || !c.privateData->At(i)) return nullptr;
  const CSTAPrivateData& item = *c.privateData->At(i);
  if (item.choiceId != CSTAPrivateData::privateCid) return nullptr;
  const auto* choice = static_cast<const PrivateDataChoice*>(item.value);
  if (choice->choiceId != PrivateDataChoice::comPrivateDataCid) return nullptr;
  return static_cast<const PrivateDataChoiceSeq*>(choice->value);
}

const PrivBytes kTwoElements = Bytes({0x7E, 0x15, 0xA1, 0x13, 0xE1, 0x11, PBX_OID, 0x04, 0x07, 0x09,
                                      0x01, 0x02, 0xEE, 0x04, 0x05, 0x00});

TEST(CommonArguments, EmptyArgumentsAreSevenEZero) {
  CSTACommonArguments c;
  EXPECT_EQ(Encode(c), Bytes({0x7E, 0x00}));
  CSTACommonArguments back;
  const Decoded d = Decode(Bytes({0x7E, 0x00}), back);
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.consumed, 2u);
  EXPECT_EQ(back.security, nullptr);
  EXPECT_EQ(back.privateData, nullptr);
}

TEST(CommonArguments, PrivateOctetsDecodeIntoElementsAndReencode) {
  CSTACommonArguments c;
  const Decoded d = Decode(kTwoElements, c);
  ASSERT_TRUE(d.ok) << d.error;
  const PrivateDataChoiceSeq* seq = ComPrivate(c, 0);
  ASSERT_NE(seq, nullptr);
  EXPECT_TRUE(seq->manufacturer == CstaPrivateOid());
  ASSERT_EQ(seq->pnPrivateData.choiceId, DozudezPrivateData::PrivateDataListCid);
  EXPECT_EQ(seq->pnPrivateData.dozudezPrivateDataElementList->Count(), 2);
  EXPECT_EQ(Encode(c), kTwoElements);
  const std::string text = PrintText(c);
  EXPECT_EQ(text.rfind("{ -- SEQUENCE -- \n  privateData", 0), 0u) << text;
  EXPECT_NE(text.find("{ -- Private Data --\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DisMod = 2 (Cancel Text), \n"), std::string::npos) << text;
}

TEST(CommonArguments, AnyManufacturerHasItsOctetsDecoded) {
  const PrivBytes wire = Bytes({0x7E, 0x0E, 0xA1, 0x0C, 0xE1, 0x0A, 0x06, 0x02, 0x2A, 0x03, 0x04,
                                0x04, 0x1A, 0x04, 0x06, 0xC0});
  CSTACommonArguments c;
  ASSERT_TRUE(Decode(wire, c).ok);
  ASSERT_NE(ComPrivate(c, 0), nullptr);
  EXPECT_EQ(ComPrivate(c, 0)->pnPrivateData.choiceId, DozudezPrivateData::ACLCid);
}

TEST(CommonArguments, PlainOctetItemsStayUninterpreted) {
  const PrivBytes forms[] = {
      Bytes({0x7E, 0x07, 0xA1, 0x05, 0x04, 0x03, 0x09, 0x01, 0x02}),
      Bytes({0x7E, 0x0B, 0xA1, 0x09, 0x24, 0x80, 0x04, 0x03, 0x09, 0x01, 0x02, 0x00, 0x00}),
  };
  for (const PrivBytes& wire : forms) {
    CSTACommonArguments c;
    ASSERT_TRUE(Decode(wire, c).ok);
    ASSERT_EQ(c.privateData->At(0)->choiceId, CSTAPrivateData::stringCid);
    EXPECT_EQ(Encode(c), Bytes({0x7E, 0x07, 0xA1, 0x05, 0x04, 0x03, 0x09, 0x01, 0x02}));
  }
}

TEST(CommonArguments, NewComPrivateDataEncodesEmpty) {
  CSTACommonArguments c;
  c.privateData = new AsnList<CSTAPrivateData>;
  CSTAPrivateData* item = c.privateData->Append();
  auto* choice = new PrivateDataChoice;
  item->choiceId = CSTAPrivateData::privateCid;
  item->value = choice;
  choice->choiceId = PrivateDataChoice::comPrivateDataCid;
  choice->value = new PrivateDataChoiceSeq;
  EXPECT_EQ(Encode(*item), Bytes({0xE1, 0x04, 0x06, 0x00, 0x04, 0x00}));
  EXPECT_EQ(Encode(c), Bytes({0x7E, 0x08, 0xA1, 0x06, 0xE1, 0x04, 0x06, 0x00, 0x04, 0x00}));
}

TEST(CommonArguments, BuiltPrivateDataEncodesFromItsElements) {
  CSTACommonArguments c;
  c.privateData = new AsnList<CSTAPrivateData>;
  CSTAPrivateData* item = c.privateData->Append();
  auto* choice = new PrivateDataChoice;
  item->choiceId = CSTAPrivateData::privateCid;
  item->value = choice;
  choice->choiceId = PrivateDataChoice::comPrivateDataCid;
  auto* seq = new PrivateDataChoiceSeq;
  choice->value = seq;
  seq->manufacturer = CstaPrivateOid();
  DozudezPrivateData& pd = seq->pnPrivateData;
  pd.choiceId = DozudezPrivateData::PrivateDataListCid;
  pd.dozudezPrivateDataElementList = std::make_unique<DozudezPrivateDataElementList>();
  pd.dozudezPrivateDataElementList->Append()
      ->Make<PrivHCSD>(DozudezPrivateDataElement::PrivHCSDCid)
      .disMod = 2;
  pd.dozudezPrivateDataElementList->Append()->Make<AsnInt>(
      DozudezPrivateDataElement::PrivCallQLenCid) = 5;
  EXPECT_EQ(Encode(c), kTwoElements);
}

TEST(CommonArguments, DecodeErrors) {
  const struct {
    const char* what;
    PrivBytes wire;
    const char* error;
  } cases[] = {
      {"wrong tag", Bytes({0x30, 0x00}), "CSTACommonArguments::BDec: ERROR - wrong tag\n"},
      {"constructed manufacturer",
       Bytes({0x7E, 0x08, 0xA1, 0x06, 0xE1, 0x04, 0x26, 0x00, 0x04, 0x00}),
       "ERROR - SEQUENCE is missing non-optional elmt 'manufacturer'.\n"},
      {"missing private octets",
       Bytes({0x7E, 0x08, 0xA1, 0x06, 0xE1, 0x04, 0x06, 0x00, 0x05, 0x00}),
       "ERROR - SEQUENCE is missing non-optional elmt 'pnPrivateData'.\n"},
      {"cap without category", Bytes({0x7E, 0x08, 0xA1, 0x06, 0xBC, 0x02, 0x04, 0x00, 0x04, 0x00}),
       "ERROR - SEQUENCE is missing non-optional elmt 'category'.\n"},
      {"category of another tag",
       Bytes({0x7E, 0x08, 0xA1, 0x06, 0xBC, 0x04, 0x04, 0x00, 0xB1, 0x00}),
       "ERROR - SEQUENCE is missing non-optional elmt 'category'.\n"},
      {"item of another tag", Bytes({0x7E, 0x04, 0xA1, 0x02, 0x05, 0x00}),
       "ERROR - unexpected tag in CHOICE\n"},
      {"length discrepancy",
       Bytes({0x7E, 0x0B, 0xA1, 0x09, 0xE1, 0x07, 0x06, 0x00, 0x04, 0x00, 0x05, 0x01, 0x00}),
       "ERROR - Length discrepancy on sequence.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CSTACommonArguments v;
    const Decoded d = Decode(c.wire, v);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, c.error);
  }
}

TEST(CommonArguments, CapabilityParameters) {
  const PrivBytes wire =
      Bytes({0x7E, 0x0C, 0xA1, 0x0A, 0xBC, 0x08, 0x04, 0x01, 0x41, 0xB0, 0x03, 0x80, 0x01, 0x02});
  CSTACommonArguments c;
  ASSERT_TRUE(Decode(wire, c).ok);
  const std::string text = PrintText(c);
  EXPECT_NE(text.find("displayMode = 2\n"), std::string::npos) << text;
  EXPECT_EQ(Encode(c), wire);

  const PrivBytes empty = Bytes({0x7E, 0x09, 0xA1, 0x07, 0xBC, 0x05, 0x04, 0x01, 0x41, 0xB0, 0x00});
  CSTACommonArguments e;
  ASSERT_TRUE(Decode(empty, e).ok);
  EXPECT_EQ(Encode(e), empty);
}

TEST(CommonArguments, AssignmentAndCopiesAreDeep) {
  auto source = std::make_unique<CSTACommonArguments>();
  ASSERT_TRUE(Decode(kTwoElements, *source).ok);
  CSTACommonArguments assigned;
  assigned = *source;
  const CSTACommonArguments copied(*source);
  ASSERT_NE(ComPrivate(*source, 0), nullptr);
  EXPECT_NE(ComPrivate(assigned, 0)->pnPrivateData.dozudezPrivateDataElementList.get(),
            ComPrivate(*source, 0)->pnPrivateData.dozudezPrivateDataElementList.get());
  EXPECT_EQ(Encode(*source), kTwoElements) << "the source stays usable";
  source.reset();
  EXPECT_EQ(Encode(assigned), kTwoElements);
  EXPECT_EQ(Encode(copied), kTwoElements);
  EXPECT_EQ(PrintText(assigned), PrintText(copied));
}

}  // namespace
}  // namespace CSTA3V6
