#include "csta/private/dozudez_private_data.h"

#include <gtest/gtest.h>

#include "csta/private/amhost.h"
#include "csta/private/tests/priv_test_util.h"

namespace CSTA3V6 {
namespace {

using test::Bytes;
using test::PrintText;
using Element = DozudezPrivateDataElement;

DozudezPrivateData Decoded(const PrivBytes& octets) {
  DozudezPrivateData d;
  d.Assign(octets.data(), octets.size());
  d.DecodePrivate(octets.data(), octets.size());
  return d;
}

PrivBytes Reencoded(const DozudezPrivateData& d) {
  PrivBytes out;
  const std::size_t n = d.EncodePrivate(out);
  EXPECT_EQ(n, out.size());
  return out;
}

const DozudezPrivateDataElementList& List(const DozudezPrivateData& d) {
  EXPECT_EQ(d.choiceId, DozudezPrivateData::PrivateDataListCid);
  static const DozudezPrivateDataElementList empty;
  return d.dozudezPrivateDataElementList ? *d.dozudezPrivateDataElementList : empty;
}

// BER content helpers: decode the content octets of an OCTET STRING, encode the content.
DozudezPrivateData BerDecoded(const PrivBytes& content, AsnTag tag, AsnLen& consumed) {
  DozudezPrivateData d;
  AsnBuf b;
  b.InitForRead(content.data(), content.size());
  DecodeEnv env;
  consumed = 0;
  d.BDecContent(b, tag, tag & 0x20000000 ? AsnIndefiniteLength : content.size(), consumed, env);
  return d;
}

PrivBytes BerContent(const DozudezPrivateData& d, std::size_t blockSize = 4096) {
  std::vector<unsigned char> block(blockSize);
  AsnBuf b;
  b.Init(block.data(), block.size());
  b.ResetForWrite();
  const AsnLen n = d.BEncContent(b);
  EXPECT_FALSE(b.WriteError());
  EXPECT_EQ(n, b.DataLength());
  return PrivBytes(b.DataStart(), b.DataStart() + b.DataLength());
}

TEST(DozudezPrivateData, NewValueEncodesItsOwnOctets) {
  DozudezPrivateData d;
  EXPECT_EQ(d.choiceId, DozudezPrivateData::PlainOctetsCid);
  EXPECT_TRUE(BerContent(d).empty());
  d.Assign("\x01\x02");
  EXPECT_EQ(BerContent(d), Bytes({0x01, 0x02}));
}

TEST(DozudezPrivateData, EmptyOctetsAreAnEmptyElementList) {
  const DozudezPrivateData d = Decoded({});
  EXPECT_EQ(List(d).Count(), 0);
  EXPECT_TRUE(BerContent(d).empty());
}

TEST(DozudezPrivateData, AclMessageOrElementList) {
  const DozudezPrivateData acl = Decoded(Bytes({0x1A, 0x04, 0x02, 0xC0}));
  EXPECT_EQ(acl.choiceId, DozudezPrivateData::ACLCid);
  ASSERT_NE(acl.aclMessage, nullptr);
  EXPECT_EQ(acl.aclMessage->application, 2);
  EXPECT_NE(dynamic_cast<const AMHOST*>(acl.aclMessage->payload.get()), nullptr);

  const DozudezPrivateData three = Decoded(Bytes({0x1A, 0x04, 0x02}));
  EXPECT_EQ(List(three).Count(), 0);
  EXPECT_EQ(three.length, 3u) << "undecoded octets stay in the base";
}

TEST(DozudezPrivateData, TwoSimpleElementsRoundTrip) {
  const PrivBytes wire = Bytes({0x09, 0x01, 0x02, 0xEE, 0x04, 0x05, 0x00});
  const DozudezPrivateData d = Decoded(wire);
  ASSERT_EQ(List(d).Count(), 2);
  ASSERT_NE(List(d).At(0)->hcsd(), nullptr);
  EXPECT_EQ(List(d).At(0)->hcsd()->disMod, 2);
  ASSERT_NE(List(d).At(1)->callQLen(), nullptr);
  EXPECT_EQ(int(*List(d).At(1)->callQLen()), 5);
  EXPECT_EQ(List(d).At(1)->hcsd(), nullptr) << "accessors answer only for their own kind";
  EXPECT_EQ(Reencoded(d), wire);
  EXPECT_EQ(PrintText(d),
            " = '09 01 02 EE 04 05 00'H\n"
            "{ -- Private Data --\n"
            "  DisMod = 2 (Cancel Text), \n"
            "  CallQLen = 5\n"
            "}");
  EXPECT_NE(PrintText(d, true).find("H</OCTH>\n{ <REM>-- Private Data --</REM>\n"),
            std::string::npos);
}

struct ElementCase {
  const char* what;
  PrivBytes wire;
  int kind;
  std::string print;
  PrivBytes reencoded;
};

TEST(DozudezPrivateData, ElementKinds) {
  const ElementCase cases[] = {
      {"agent id", Bytes({0x00, 0x02, 0x34, 0x32}), Element::PrivAgentIDCid,
       "AgentID = \"42\" '34 32'H", Bytes({0x00, 0x02, 0x34, 0x32})},
      {"device id", Bytes({0xD3, 0x01, 0x37}), Element::PrivDeviceIDCid, "DeviceID = \"7\" '37'H",
       Bytes({0xD3, 0x01, 0x37})},
      {"new master", Bytes({0xDC, 0x01, 0x37}), Element::PrivNewMasterDeviceIDCid,
       "New Master DeviceID = \"7\" '37'H", Bytes({0xDC, 0x01, 0x37})},
      {"partner device", Bytes({0xDD, 0x00}), Element::PrivPartnerDeviceIDCid,
       "PartnerDeviceID = \"\" ''H", Bytes({0xDD, 0x00})},
      {"hcsd", Bytes({0x09, 0x05, 0x07}), Element::PrivHCSDCid, "DisMod = 7",
       Bytes({0x09, 0x01, 0x07})},
      {"vivo", Bytes({0xE0, 0x03, 0x6D, 0x03, 0x09}), Element::PrivVivoCid,
       "{ -- Vivo --\n"
       "  VivoCse = 109 (Not Enough Digits),\n"
       "  InputCtrl = 3 (Accept Input And Echo Asterisks),\n"
       "  ApplSubId = 9\n"
       "}",
       Bytes({0xE0, 0x03, 0x6D, 0x03, 0x09})},
      {"device indication", Bytes({0xE8, 0x01, 0x01}), Element::PrivDeviceIndicationCid,
       "DeviceIndication = '10000000'B -- NrBits = 8 --\n"
       "{ -- true bits -- \n"
       "  User generated\n"
       "}",
       Bytes({0xE8, 0x01, 0x01})},
      {"extended request", Bytes({0xC9, 0x01, 0x83}), Element::PrivExtendedRequestCid,
       "ExtendedRequest = '11000001'B -- NrBits = 8 --\n"
       "{ -- true bits -- \n"
       "  ExtendedButtonInfoFlag\n"
       "}",
       Bytes({0xC9, 0x01, 0x83})},
      {"extended request without flag", Bytes({0xC9, 0x01, 0x00}), Element::PrivExtendedRequestCid,
       "ExtendedRequest = '00000000'B -- NrBits = 8 --", Bytes({0xC9, 0x01, 0x00})},
      {"connection route", Bytes({0xE9, 0x06, 0x01, 0x02, 0x01, 0x00}),
       Element::PrivSDConnectionIDCid,
       "{ -- Connection Route --\n"
       "  CallID = '01 02'H,\n"
       "  Route = 1 (outgoing)\n"
       "}",
       Bytes({0xE9, 0x06, 0x01, 0x02, 0x01, 0x00})},
      {"tracer action", Bytes({0xAF, 0x00, 0x00, 0xA3}), Element::PrivTracerActionCid,
       "Tracer Action = 163 (Tracer Stop)", Bytes({0xAF, 0x04, 0xF0, 0xA3})},
      {"involved group", Bytes({0xE5, 0x02, 0x31, 0x32, 0x09, 0x01, 0x00}),
       Element::PrivInvolvedGroupCid, " Group :  = \"12\" '31 32'H",
       Bytes({0xE5, 0x02, 0x31, 0x32})},
      {"park position", Bytes({0x05, 0x01, 0x03, 0x09, 0x01, 0x00}), Element::PrivParkPositionCid,
       " ParkPosition : = '03'H", Bytes({0x05, 0x01, 0x03})},
      {"routing options", Bytes({0xE1, 0x02, 0x05, 0x02}), Element::PrivRoutingOptionsCid,
       "{ -- private Routing Options --\n"
       "  RoutingMode = 5 (Not provided),\n"
       "  Cycle = 2\n"
       "}",
       Bytes({0xE1, 0x02, 0x05, 0x02})},
      {"trunk interface", Bytes({0xE6, 0x04, 0x00, 0x02, 0x31, 0x32, 0xD3}),
       Element::PrivTrunkInterfaceCid, " TrunkInterface : = \"12\" '31 32'H",
       Bytes({0xE6, 0x04, 0x00, 0x02, 0x31, 0x32})},
      {"button press", Bytes({0xEB, 0x02, 0x01, 0xFF, 0x09, 0x01, 0x00}),
       Element::PrivButtonPressEventInfoCid, "ButtonMode Service = TRUE",
       Bytes({0xEB, 0x02, 0x01, 0xFF})},
  };
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(c.what);
    const DozudezPrivateData d = Decoded(c.wire);
    ASSERT_EQ(List(d).Count(), 1);
    const Element& e = *List(d).At(0);
    EXPECT_EQ(e.choiceId, c.kind);
    EXPECT_EQ(PrintText(e), c.print);
    EXPECT_EQ(Reencoded(d), c.reencoded);
  }
}

TEST(DozudezPrivateData, NamedValuesWithMarkup) {
  const DozudezPrivateData d = Decoded(Bytes({0xAF, 0x04, 0xF0, 0xA2}));
  EXPECT_EQ(PrintText(*List(d).At(0), true),
            "Tracer Action = <INT>162</INT><CNST> (Tracer Start)</CNST>");
  EXPECT_EQ(PrintText(PrivTracerAction()), " = 162 (Tracer Start)");
  EXPECT_EQ(PrintText(PrivTracerAction(170)), " = 170");
}

TEST(DozudezPrivateData, ListEndsAtAnElementItCannotRead) {
  const struct {
    const char* what;
    PrivBytes wire;
    int elements;
  } cases[] = {
      {"id outside the table", Bytes({0x09, 0x01, 0x02, 0x77, 0x09, 0x01, 0x02}), 1},
      {"trailing short element", Bytes({0x09, 0x01, 0x02, 0x09}), 1},
      {"count runs past", Bytes({0x09, 0x01, 0x02, 0xD3, 0x05, 0x31}), 1},
      {"involved group runs past", Bytes({0xE5, 0x05, 0x31}), 0},
      {"park position too short", Bytes({0x05, 0x01}), 0},
      {"call linkage with zero count", Bytes({0xD3, 0x00, 0xE7, 0x00, 0xC4, 0x00, 0x00}), 1},
      {"button result with zero count", Bytes({0xED, 0x00, 0x01}), 0},
      {"tracer status too short", Bytes({0xB0, 0x06, 0x00, 0x01}), 0},
      {"partner connection too short", Bytes({0xEF, 0x00, 0xD3}), 0},
      {"partner device runs past", Bytes({0xEF, 0x00, 0xD3, 0x04, 0x31}), 0},
      {"cdr extensions too short", Bytes({0xE4}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DozudezPrivateData d = Decoded(c.wire);
    EXPECT_EQ(List(d).Count(), c.elements);
    EXPECT_EQ(d.length, c.wire.size());
  }
}

// Decoding what the encoder wrote gives the same elements, and they encode alike again.
TEST(DozudezPrivateData, RoundTripsKeepEveryElement) {
  const struct {
    const char* what;
    PrivBytes wire;
    int elements;
    PrivBytes encoded;
  } cases[] = {
      {"call linkage count longer than its parts",
       Bytes({0xE7, 0x05, 0xC4, 0x02, 0x11, 0x22, 0x00, 0xEE, 0x04, 0x07, 0x00}), 2,
       Bytes({0xE7, 0x04, 0xC4, 0x02, 0x11, 0x22, 0xEE, 0x04, 0x07, 0x00})},
      {"call linkage part longer than the count",
       Bytes({0xE7, 0x04, 0xC4, 0x06, 0x11, 0x22, 0xEE, 0x04, 0x07, 0x00}), 2,
       Bytes({0xE7, 0x02, 0xC4, 0x00, 0xEE, 0x04, 0x07, 0x00})},
      {"empty partner connection last", Bytes({0x09, 0x01, 0x02, 0xEF, 0x00}), 2,
       Bytes({0x09, 0x01, 0x02, 0xEF, 0x00})},
      {"empty partner connection alone", Bytes({0xEF, 0x00}), 1, Bytes({0xEF, 0x00})},
      {"empty cdr extensions last", Bytes({0x09, 0x01, 0x02, 0xE4, 0x00}), 2,
       Bytes({0x09, 0x01, 0x02, 0xE4, 0x00})},
      {"empty cdr extensions alone", Bytes({0xE4, 0x00}), 1, Bytes({0xE4, 0x00})},
      {"call linkage without a global call id last",
       Bytes({0x09, 0x01, 0x02, 0xE7, 0x02, 0xC4, 0x00}), 2,
       Bytes({0x09, 0x01, 0x02, 0xE7, 0x02, 0xC4, 0x00})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DozudezPrivateData first = Decoded(c.wire);
    EXPECT_EQ(List(first).Count(), c.elements);
    const PrivBytes encoded = Reencoded(first);
    EXPECT_EQ(encoded, c.encoded);
    const DozudezPrivateData again = Decoded(encoded);
    EXPECT_EQ(PrintText(List(again)), PrintText(List(first)));
    EXPECT_EQ(Reencoded(again), encoded);
  }

  // The empty elements that a built value writes decode back.
  DozudezPrivateData built;
  built.choiceId = DozudezPrivateData::PrivateDataListCid;
  built.dozudezPrivateDataElementList = std::make_unique<DozudezPrivateDataElementList>();
  built.dozudezPrivateDataElementList->Append()->Make<PrivCdrExtensions>(
      Element::PrivCdrExtensionsCid);
  built.dozudezPrivateDataElementList->Append()->Make<PrivPartnerConnection>(
      Element::PrivPartnerConnectionCid);
  EXPECT_EQ(Reencoded(built), Bytes({0xE4, 0x00, 0xEF, 0x00}));
  EXPECT_EQ(List(Decoded(Reencoded(built))).Count(), 2);
}

TEST(DozudezPrivateData, ElementsThatTakeTheRestSwallowValidElements) {
  const PrivBytes tail = Bytes({0x09, 0x01, 0x02, 0xEE, 0x04, 0x05, 0x00});
  const PrivBytes heads[] = {Bytes({0xE5, 0x00}), Bytes({0x05, 0x01, 0x02}),
                             Bytes({0xE6, 0x02, 0x00, 0x00}), Bytes({0xEB, 0x02, 0x00, 0xFF}),
                             Bytes({0xED, 0x01, 0x31})};
  for (const PrivBytes& head : heads) {
    PrivBytes wire = head;
    wire.insert(wire.end(), tail.begin(), tail.end());
    const DozudezPrivateData d = Decoded(wire);
    EXPECT_EQ(List(d).Count(), 1) << int(head[0]);
  }
}

TEST(DozudezPrivateData, PartnerConnectionTakesAFollowingDeviceId) {
  const DozudezPrivateData d = Decoded(Bytes({0xEF, 0x00, 0xD3, 0x02, 0x31, 0x32}));
  ASSERT_EQ(List(d).Count(), 1);
  ASSERT_NE(List(d).At(0)->partnerConnection(), nullptr);
  EXPECT_EQ(std::string(List(d).At(0)->partnerConnection()->deviceID->Text()), "12");
}

TEST(DozudezPrivateData, BuiltElementsEncode) {
  DozudezPrivateData d;
  d.choiceId = DozudezPrivateData::PrivateDataListCid;
  d.dozudezPrivateDataElementList = std::make_unique<DozudezPrivateDataElementList>();
  PrivSDConnectionID& route = d.dozudezPrivateDataElementList->Append()->Make<PrivSDConnectionID>(
      Element::PrivSDConnectionIDCid);
  route.callID.Set("abc");  // not two octets: written as zeros
  route.route = PrivSDConnectionID::outgoing;
  d.dozudezPrivateDataElementList->Append()->Make<AsnOcts>(Element::PrivDeviceIDCid).Set("12");
  d.dozudezPrivateDataElementList->Append();                    // no value: writes nothing
  d.dozudezPrivateDataElementList->Append()->Make<AsnInt>(16);  // kind without a layout
  EXPECT_EQ(BerContent(d), Bytes({0xE9, 0x06, 0x00, 0x00, 0x01, 0x00, 0xD3, 0x02, '1', '2'}));
  EXPECT_EQ(PrintText(*d.dozudezPrivateDataElementList->At(2)), "");
  EXPECT_EQ(PrintText(*d.dozudezPrivateDataElementList->At(3)), "");
}

TEST(DozudezPrivateData, BerContentPrimitiveAndConstructed) {
  AsnLen consumed = 0;
  const DozudezPrivateData prim =
      BerDecoded(Bytes({0x09, 0x01, 0x02, 0xEE, 0x04, 0x05, 0x00}), 0x04000000, consumed);
  EXPECT_EQ(consumed, 7u);
  EXPECT_EQ(List(prim).Count(), 2);

  const DozudezPrivateData cons = BerDecoded(
      Bytes({0x04, 0x03, 0x09, 0x01, 0x02, 0x04, 0x04, 0xEE, 0x04, 0x05, 0x00, 0x00, 0x00}),
      0x24000000, consumed);
  EXPECT_EQ(consumed, 13u);
  EXPECT_EQ(List(cons).Count(), 2);
  EXPECT_EQ(BerContent(cons), Bytes({0x09, 0x01, 0x02, 0xEE, 0x04, 0x05, 0x00}));
}

TEST(DozudezPrivateData, ReencodesFromTheDecodedContent) {
  DozudezPrivateData d = Decoded(Bytes({0xAF, 0x00, 0x00, 0xA3}));
  EXPECT_EQ(BerContent(d), Bytes({0xAF, 0x04, 0xF0, 0xA3}));
  EXPECT_EQ(d.length, 4u);
  EXPECT_EQ(d.data[1], 0x00) << "the base octets are not changed";
}

TEST(DozudezPrivateData, LongElementListsDecodeAndEncodeBeyondTwoKilobytes) {
  PrivBytes wire;
  for (int i = 0; i < 1500; ++i) {
    const unsigned char el[] = {0xD3, 0x03, '1', '2', static_cast<unsigned char>('0' + i % 10)};
    wire.insert(wire.end(), el, el + sizeof el);
    const unsigned char hcsd[] = {0x09, 0x01, static_cast<unsigned char>(i % 3)};
    wire.insert(wire.end(), hcsd, hcsd + sizeof hcsd);
  }
  ASSERT_EQ(wire.size(), 12000u);
  AsnLen consumed = 0;
  const DozudezPrivateData d = BerDecoded(wire, 0x04000000, consumed);
  EXPECT_EQ(consumed, wire.size());
  EXPECT_EQ(List(d).Count(), 3000);
  EXPECT_EQ(BerContent(d, 16384), wire);

  // A block too small for the content reports the overflow and writes nothing of it.
  std::vector<unsigned char> block(1000, 0xAA);
  AsnBuf b;
  b.Init(block.data(), block.size());
  b.ResetForWrite();
  EXPECT_EQ(d.BEncContent(b), wire.size());
  EXPECT_TRUE(b.WriteError());
  EXPECT_EQ(b.DataLength(), 0u);
}

TEST(DozudezPrivateData, CopiesOwnTheirDecodedContent) {
  auto source = std::make_unique<DozudezPrivateData>(
      Decoded(Bytes({0x09, 0x01, 0x02, 0xEF, 0x02, 0xC3, 0x00})));
  DozudezPrivateData copy(*source);
  DozudezPrivateData assigned = Decoded(Bytes({0x1A, 0x04, 0x06, 0xC0, 0x22, 0x04, 0x02, 0x07}));
  assigned = *source;
  EXPECT_EQ(assigned.aclMessage, nullptr) << "assignment releases the previous message";
  EXPECT_NE(copy.dozudezPrivateDataElementList.get(), source->dozudezPrivateDataElementList.get());
  source.reset();
  for (const DozudezPrivateData* d : {&copy, &assigned}) {
    ASSERT_EQ(List(*d).Count(), 2);
    EXPECT_EQ(List(*d).At(0)->hcsd()->disMod, 2);
    EXPECT_TRUE(List(*d).At(1)->partnerConnection()->callID);
    EXPECT_EQ(Reencoded(*d), Bytes({0x09, 0x01, 0x02, 0xEF, 0x02, 0xC3, 0x00}));
  }

  const DozudezPrivateData acl = Decoded(Bytes({0x1A, 0x04, 0x06, 0xC0, 0x22, 0x04, 0x02, 0x07}));
  const DozudezPrivateData aclCopy(acl);
  EXPECT_NE(aclCopy.aclMessage.get(), acl.aclMessage.get());
  EXPECT_EQ(PrintText(aclCopy), PrintText(acl));
}

}  // namespace
}  // namespace CSTA3V6
