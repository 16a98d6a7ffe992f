#include "csta/runtime/asn_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csta/runtime/tests/ber_test_util.h"

namespace CSTA3V6::testing {
namespace {

using IntList = AsnList<AsnInt>;

std::vector<int> Values(const IntList& list) {
  std::vector<int> out;
  for (auto* e = list.first; e; e = e->next) out.push_back(e->value.value);
  return out;
}

// Walks the links both ways and checks them against count.
void ExpectConsistent(const IntList& list) {
  int forward = 0;
  const IntList::Elmt* prev = nullptr;
  for (auto* e = list.first; e; e = e->next, ++forward) {
    EXPECT_EQ(e->prev, prev);
    prev = e;
  }
  EXPECT_EQ(prev, list.last);
  EXPECT_EQ(forward, list.Count());
  EXPECT_EQ(list.first == nullptr, list.Count() == 0);
  EXPECT_EQ(list.last == nullptr, list.Count() == 0);
}

IntList MakeList(std::initializer_list<int> values) {
  IntList list;
  for (int v : values) list.Append()->Set(v);
  return list;
}

TEST(AsnListElements, AppendAtAndRemoveAtKeepTheLinks) {
  IntList list = MakeList({10, 20, 30, 40});
  ExpectConsistent(list);
  EXPECT_EQ(list.At(2)->value, 30);
  EXPECT_EQ(list.At(4), nullptr);
  EXPECT_EQ(list.At(-1), nullptr);

  EXPECT_EQ(list.RemoveAt(4), 4);  // out of range: nothing removed, count returned
  EXPECT_EQ(Values(list), (std::vector<int>{10, 20, 30, 40}));

  const struct {
    int index;
    std::vector<int> left;
  } steps[] = {{1, {10, 30, 40}}, {2, {10, 30}}, {0, {30}}, {0, {}}};
  for (const auto& s : steps) {
    EXPECT_EQ(list.RemoveAt(s.index), 0);
    EXPECT_EQ(Values(list), s.left);
    ExpectConsistent(list);
  }
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
  EXPECT_EQ(list.RemoveAt(0), 0);

  AsnInt seven(7);
  EXPECT_EQ(list.Append(seven)->value, 7);
  ExpectConsistent(list);
  list.RemoveAll();
  ExpectConsistent(list);
}

TEST(AsnListElements, AssignmentCopiesDeeplyAndLeavesTheSource) {
  IntList source = MakeList({1, 2, 3});
  IntList target = MakeList({9});
  target = source;
  EXPECT_EQ(Values(source), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Values(target), (std::vector<int>{1, 2, 3}));

  target.At(0)->Set(100);
  target.RemoveAt(2);
  source.Append()->Set(4);
  EXPECT_EQ(Values(source), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Values(target), (std::vector<int>{100, 2}));
  ExpectConsistent(source);
  ExpectConsistent(target);

  const IntList& self = target;
  target = self;
  EXPECT_EQ(Values(target), (std::vector<int>{100, 2}));

  IntList copy(source);
  source.RemoveAll();
  EXPECT_EQ(Values(copy), (std::vector<int>{1, 2, 3, 4}));

  AsnList<AsnOcts> texts;
  texts.Append()->Set("one");
  AsnList<AsnOcts> textsCopy;
  textsCopy = texts;
  texts.At(0)->Assign("changed");
  EXPECT_STREQ(textsCopy.At(0)->Text(), "one");
}

TEST(AsnListCoding, EncodesEveryElementUnderASequenceTag) {
  const IntList list = MakeList({1, 2, 300});
  AsnLen written = 0;
  EXPECT_EQ(ToHex(Encode([&](AsnBuf& b) { return list.BEnc(b); }, 64, &written)),
            "30 0A 02 01 01 02 01 02 02 02 01 2C");
  EXPECT_EQ(written, 12u);
  EXPECT_EQ(ToHex(Encode([](AsnBuf& b) { return IntList().BEnc(b); })), "30 00");
}

struct ListDecoding {
  const char* what;
  Bytes in;
  int code;
  std::vector<int> values;
};

TEST(AsnListCoding, DecodesDefiniteAndIndefiniteContent) {
  const ListDecoding cases[] = {
      {"definite", {0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x02}, 0, {1, 2}},
      {"indefinite", {0x30, 0x80, 0x02, 0x01, 0x01, 0x02, 0x01, 0x02, 0x00, 0x00}, 0, {1, 2}},
      {"empty", {0x30, 0x00}, 0, {}},
      {"empty indefinite", {0x30, 0x80, 0x00, 0x00}, 0, {}},
      {"element tag taken as it stands", {0x30, 0x03, 0x0A, 0x01, 0x05}, 0, {5}},
      {"set tag", {0x31, 0x00}, kListTag, {}},
      {"cut off before the marker", {0x30, 0x80, 0x02, 0x01, 0x01}, kTagShort, {}},
      {"element fails", {0x30, 0x03, 0x02, 0x00, 0x00}, kIntShort, {}},
      {"long-form length", {0x30, 0x81, 0x03, 0x02, 0x01, 0x07}, 0, {7}},
      // An element that ends past the list's length takes octets of what follows the list.
      {"element ends past the length", {0x30, 0x01, 0x02, 0x01, 0x07, 0x05, 0x00}, kListLength, {}},
      {"second element ends past the length",
       {0x30, 0x04, 0x02, 0x01, 0x01, 0x02, 0x02, 0x01, 0x02},
       kListLength,
       {}},
  };
  for (const auto& c : cases) {
    IntList list;
    const DecodeOutcome d =
        Decode(c.in, [&](AsnBuf& b, AsnLen& n, DecodeEnv& env) { list.BDec(b, n, env); });
    EXPECT_EQ(d.code, c.code) << c.what;
    ExpectConsistent(list);
    if (c.code != 0) continue;
    EXPECT_EQ(d.counted, c.in.size()) << c.what;
    EXPECT_EQ(Values(list), c.values) << c.what;
  }
}

// Elements in constructed form count every octet they take, so a definite list length that
// covers them exactly still decodes.
TEST(AsnListCoding, ConstructedElementsFillADefiniteLength) {
  const Bytes cases[] = {
      {0x30, 0x0A, 0x24, 0x80, 0x04, 0x01, 0x41, 0x00, 0x00, 0x04, 0x01, 0x42},
      {0x30, 0x81, 0x0B, 0x24, 0x06, 0x04, 0x01, 0x41, 0x04, 0x01, 0x42, 0x04, 0x01, 0x43},
  };
  for (const Bytes& in : cases) {
    AsnList<AsnOcts> list;
    const DecodeOutcome d =
        Decode(in, [&](AsnBuf& b, AsnLen& n, DecodeEnv& env) { list.BDec(b, n, env); });
    EXPECT_EQ(d.code, 0);
    EXPECT_EQ(d.counted, in.size());
    EXPECT_EQ(list.Count(), 2);
  }
}

TEST(AsnListCoding, MarkerWithNonZeroSecondOctetEndsIndefiniteContentWithAWarning) {
  IntList list;
  ::testing::internal::CaptureStderr();
  const DecodeOutcome d =
      Decode({0x30, 0x80, 0x02, 0x01, 0x07, 0x00, 0x05, 0x02, 0x01, 0x08},
             [&](AsnBuf& b, AsnLen& n, DecodeEnv& env) { list.BDec(b, n, env); });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning - second octet of EOC not zero\n");
  EXPECT_EQ(d.code, 0);
  EXPECT_EQ(d.counted, 7u);
  EXPECT_EQ(Values(list), (std::vector<int>{7}));
}

TEST(AsnListCoding, ZeroTagInDefiniteContentIsAnElement) {
  AsnList<AsnNull> nulls;
  const DecodeOutcome d =
      Decode({0x30, 0x04, 0x00, 0x00, 0x05, 0x00},
             [&](AsnBuf& b, AsnLen& n, DecodeEnv& env) { nulls.BDec(b, n, env); });
  EXPECT_EQ(d.code, 0);
  EXPECT_EQ(nulls.Count(), 2);
}

TEST(AsnListCoding, FailedDecodeKeepsTheElementsDecodedSoFar) {
  AsnList<AsnOcts> list;
  const DecodeOutcome d =
      Decode({0x30, 0x80, 0x04, 0x02, 0x41, 0x42, 0x04, 0x09, 0x43},
             [&](AsnBuf& b, AsnLen& n, DecodeEnv& env) { list.BDec(b, n, env); });
  EXPECT_EQ(d.code, kOctsShort);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_STREQ(list.At(0)->Text(), "AB");
  EXPECT_EQ(list.At(1)->length, 0u);
}

TEST(AsnListCoding, ListsOfStringsRoundTrip) {
  AsnList<AsnOcts> list;
  list.Append()->Set("ab");
  list.Append()->Set("");
  list.Append()->Set("xyz");
  const Bytes out = Encode([&](AsnBuf& b) { return list.BEnc(b); });
  EXPECT_EQ(ToHex(out), "30 0B 04 02 61 62 04 00 04 03 78 79 7A");
  AsnList<AsnOcts> back;
  EXPECT_EQ(Decode(out, [&](AsnBuf& b, AsnLen& n, DecodeEnv& env) { back.BDec(b, n, env); }).code,
            0);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_TRUE(*back.At(0) == *list.At(0));
  EXPECT_TRUE(*back.At(1) == *list.At(1));
  EXPECT_TRUE(*back.At(2) == *list.At(2));
}

}  // namespace
}  // namespace CSTA3V6::testing
