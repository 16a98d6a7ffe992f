#include "csta/runtime/asn_prim.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "csta/runtime/tests/ber_test_util.h"

namespace CSTA3V6::testing {
namespace {

template <class T>
Bytes EncodeValue(const T& value) {
  return Encode([&](AsnBuf& b) {
    const AsnLen n = value.BEnc(b);
    EXPECT_EQ(n, b.DataLength());
    return n;
  });
}

template <class T>
DecodeOutcome DecodeValue(const Bytes& in, T& value, DecodeEnv* env = nullptr) {
  return Decode(
      in, [&](AsnBuf& b, AsnLen& n, DecodeEnv& e) { value.BDec(b, n, e); }, env);
}

// Wraps content in a constructed string tag, levels times, with indefinite lengths.
Bytes Nest(unsigned char constructedTag, const Bytes& inner, int levels) {
  Bytes out;
  for (int i = 0; i < levels; ++i) out.insert(out.end(), {constructedTag, 0x80});
  out.insert(out.end(), inner.begin(), inner.end());
  out.insert(out.end(), 2 * static_cast<std::size_t>(levels), 0x00);
  return out;
}

TEST(AsnPrimDefaults, ScalarsAndStringsStartEmpty) {
  EXPECT_EQ(AsnInt().value, 0);
  EXPECT_EQ(AsnEnum().value, 0);
  EXPECT_FALSE(AsnBool().value);
  EXPECT_EQ(AsnOcts().length, 0u);
  EXPECT_STREQ(AsnOcts().Text(), "");
  EXPECT_EQ(AsnBits().bitLength, 0u);
  EXPECT_EQ(AsnOid().length, 0u);
  EXPECT_EQ(ToHex(EncodeValue(AsnInt())), "02 01 00");
}

// ---- INTEGER ---------------------------------------------------------------------------------

TEST(AsnIntCoding, EncodesTheShortestTwosComplement) {
  const struct {
    std::int32_t value;
    const char* octets;
  } cases[] = {
      {0, "02 01 00"},
      {127, "02 01 7F"},
      {128, "02 02 00 80"},
      {256, "02 02 01 00"},
      {-1, "02 01 FF"},
      {-128, "02 01 80"},
      {-129, "02 02 FF 7F"},
      {32767, "02 02 7F FF"},
      {32768, "02 03 00 80 00"},
      {-32769, "02 03 FF 7F FF"},
      {8388608, "02 04 00 80 00 00"},
      {2147483647, "02 04 7F FF FF FF"},
      {INT_MIN, "02 04 80 00 00 00"},
  };
  for (const auto& c : cases) {
    const Bytes out = EncodeValue(AsnInt(c.value));
    EXPECT_EQ(ToHex(out), c.octets) << c.value;
    AsnInt back;
    const DecodeOutcome d = DecodeValue(out, back);
    EXPECT_EQ(d.code, 0) << c.value;
    EXPECT_EQ(back.value, c.value);
    EXPECT_EQ(d.counted, out.size());
  }
}

TEST(AsnIntCoding, DecodingChecksTagAndLength) {
  const struct {
    Bytes in;
    int code;
    std::int32_t value;
  } cases[] = {
      {{0x02, 0x01, 0x80}, 0, -128},
      {{0x02, 0x02, 0x00, 0xFF}, 0, 255},
      {{0x02, 0x03, 0xFF, 0xFF, 0xFF}, 0, -1},  // not minimal, still read
      {{0x02, 0x81, 0x01, 0x05}, 0, 5},         // long-form length
      {{0x02, 0x04, 0x80, 0x00, 0x00, 0x00}, 0, INT32_MIN},
      {{0x02, 0x04, 0x7F, 0xFF, 0xFF, 0xFE}, 0, INT32_MAX - 1},
      {{0x02, 0x04, 0x01, 0x02, 0x03}, kIntShort, 0},
      {{0x02, 0x05, 0x00, 0x00, 0x00, 0x00, 0x01}, kIntTooLong, 0},
      {{0x02, 0x00}, kIntShort, 0},
      {{0x02, 0x02, 0x01}, kIntShort, 0},
      {{0x02, 0x80, 0x01, 0x00, 0x00}, kIntTooLong, 0},  // indefinite on a primitive
      {{0x02}, kLengthMissing, 0},
      {{0x0A, 0x01, 0x01}, kIntTag, 0},
      {{}, kTagShort, 0},
  };
  for (const auto& c : cases) {
    AsnInt v;
    const DecodeOutcome d = DecodeValue(c.in, v);
    EXPECT_EQ(d.code, c.code) << ToHex(c.in);
    if (c.code == 0) {
      EXPECT_EQ(v.value, c.value) << ToHex(c.in);
      EXPECT_EQ(d.counted, c.in.size()) << ToHex(c.in);
    }
  }
}

TEST(AsnEnumCoding, UsesTheIntegerContentUnderTheContainersTag) {
  AsnEnum e(300);
  const Bytes out = Encode([&](AsnBuf& b) {
    AsnLen n = e.BEncContent(b);
    b.PutByteReverse(static_cast<unsigned char>(n));
    b.PutByteReverse(0x0A);
    return n + 2;
  });
  EXPECT_EQ(ToHex(out), "0A 02 01 2C");
  AsnEnum back;
  const DecodeOutcome d = Decode(out, [&](AsnBuf& b, AsnLen& n, DecodeEnv& env) {
    const AsnTag tag = b.DecodeTag(n, env);
    back.BDecContent(b, tag, b.DecodeLength(n, env), n, env);
  });
  EXPECT_EQ(d.code, 0);
  EXPECT_EQ(back.value, 300);
  EXPECT_EQ(d.counted, 4u);
}

// ---- BOOLEAN and NULL ------------------------------------------------------------------------

TEST(AsnBoolCoding, EncodesFFor00AndDecodesAnyNonZeroAsTrue) {
  EXPECT_EQ(ToHex(EncodeValue(AsnBool(true))), "01 01 FF");
  EXPECT_EQ(ToHex(EncodeValue(AsnBool(false))), "01 01 00");
  const struct {
    Bytes in;
    int code;
    bool value;
  } cases[] = {
      {{0x01, 0x01, 0x05}, 0, true},
      {{0x01, 0x01, 0x00}, 0, false},
      {{0x01, 0x02, 0xFF, 0xFF}, kBoolLength, false},
      {{0x01, 0x00}, kBoolLength, false},
      {{0x01, 0x80, 0xFF, 0x00, 0x00}, kBoolLength, false},
      {{0x01, 0x01}, kBoolShort, false},
      {{0x02, 0x01, 0x00}, kBoolTag, false},
  };
  for (const auto& c : cases) {
    AsnBool v;
    const DecodeOutcome d = DecodeValue(c.in, v);
    EXPECT_EQ(d.code, c.code) << ToHex(c.in);
    if (c.code == 0) {
      EXPECT_EQ(v.value, c.value) << ToHex(c.in);
      EXPECT_EQ(d.counted, 3u);
    }
  }
}

TEST(AsnNullCoding, HasNoContent) {
  AsnLen content = 99;
  Encode([&](AsnBuf& b) { return content = AsnNull().BEncContent(b); });
  EXPECT_EQ(content, 0u);
  EXPECT_EQ(ToHex(EncodeValue(AsnNull())), "05 00");
  const struct {
    Bytes in;
    int code;
  } cases[] = {
      {{0x05, 0x00}, 0},
      {{0x05, 0x01, 0x00}, kNullLength},
      {{0x05, 0x80, 0x00, 0x00}, kNullLength},
      {{0x04, 0x00}, kNullTag},
  };
  for (const auto& c : cases) {
    AsnNull v;
    const DecodeOutcome d = DecodeValue(c.in, v);
    EXPECT_EQ(d.code, c.code) << ToHex(c.in);
    if (c.code == 0) {
      EXPECT_EQ(d.counted, 2u);
    }
  }
}

// ---- OCTET STRING ----------------------------------------------------------------------------

struct OctsDecoding {
  const char* what;
  Bytes in;
  int code;
  std::string value;  // expected octets on success
};

TEST(AsnOctsCoding, DecodesPrimitiveAndConstructedForms) {
  const OctsDecoding cases[] = {
      {"primitive", {0x04, 0x03, 0x41, 0x42, 0x43}, 0, "ABC"},
      {"empty", {0x04, 0x00}, 0, ""},
      {"indefinite constructed",
       {0x24, 0x80, 0x04, 0x01, 0x41, 0x04, 0x02, 0x42, 0x43, 0x00, 0x00},
       0,
       "ABC"},
      {"definite constructed",
       {0x24, 0x08, 0x04, 0x01, 0x41, 0x04, 0x03, 0x42, 0x43, 0x44},
       0,
       "ABCD"},
      {"nested constructed",
       {0x24, 0x0A, 0x24, 0x03, 0x04, 0x01, 0x41, 0x04, 0x03, 0x42, 0x43, 0x44},
       0,
       "ABCD"},
      {"empty segments", {0x24, 0x06, 0x04, 0x00, 0x24, 0x00, 0x04, 0x00}, 0, ""},
      {"constructed, no segments", {0x24, 0x80, 0x00, 0x00}, 0, ""},
      {"segment of another type", {0x24, 0x03, 0x05, 0x01, 0x00}, kOctsSegmentTag, ""},
      {"end-of-contents inside a definite length", {0x24, 0x02, 0x00, 0x00}, kOctsSegmentTag, ""},
      {"primitive runs past the end", {0x04, 0x05, 0x41, 0x42}, kOctsShort, ""},
      {"primitive of indefinite length", {0x04, 0x80, 0x41, 0x00, 0x00}, kOctsShort, ""},
      {"huge declared length", {0x04, 0x84, 0x7F, 0xFF, 0xFF, 0xF0, 0x41}, kOctsShort, ""},
      {"segment runs past the end", {0x24, 0x80, 0x04, 0x05, 0x41}, kOctsSegmentShort, ""},
      {"segment of indefinite length",
       {0x24, 0x80, 0x04, 0x80, 0x41, 0x00, 0x00},
       kOctsSegmentShort,
       ""},
      {"constructed cut off", {0x24, 0x80, 0x04, 0x01, 0x41}, kTagShort, ""},
      {"wrong tag", {0x05, 0x00}, kOctsTag, ""},
  };
  for (const auto& c : cases) {
    AsnOcts v;
    const DecodeOutcome d = DecodeValue(c.in, v);
    EXPECT_EQ(d.code, c.code) << c.what;
    if (c.code != 0) continue;
    EXPECT_EQ(d.counted, c.in.size()) << c.what;
    ASSERT_EQ(v.length, c.value.size()) << c.what;
    ASSERT_NE(v.data, nullptr) << c.what;
    EXPECT_EQ(std::string(v.Text(), v.length), c.value) << c.what;
    EXPECT_EQ(v.data[v.length], 0) << c.what << ": zero octet after the data";
  }
}

// Short strings are copied in overlapping pieces: every length round the piece sizes must
// come out octet for octet, with the zero after it and nothing read beyond it.
TEST(AsnOctsCoding, EveryShortLengthIsCopiedExactly) {
  for (std::size_t n = 0; n <= 20; ++n) {
    Bytes in = {0x04, static_cast<unsigned char>(n)};
    std::string value;
    for (std::size_t i = 0; i < n; ++i) {
      in.push_back(static_cast<unsigned char>(0x41 + i));
      value.push_back(static_cast<char>(0x41 + i));
    }
    in.push_back(0x05);  // the next value's tag stays unread
    AsnOcts v;
    const DecodeOutcome d = DecodeValue(in, v);
    ASSERT_EQ(d.code, 0) << n;
    EXPECT_EQ(d.read, n + 2) << n;
    ASSERT_EQ(v.length, n);
    EXPECT_EQ(std::string(v.Text(), v.length), value) << n;
    EXPECT_EQ(v.data[n], 0) << n;
  }
}

TEST(AsnOctsCoding, ShortStringConsumesTheRestBeforeFailing) {
  AsnOcts v;
  const DecodeOutcome d = DecodeValue({0x04, 0x84, 0x7F, 0xFF, 0xFF, 0xF0, 0x41, 0x42}, v);
  EXPECT_EQ(d.code, kOctsShort);
  EXPECT_EQ(d.read, 8u);
  EXPECT_EQ(v.data, nullptr);
}

TEST(AsnOctsCoding, EncodesContentLengthAndTag) {
  AsnOcts v;
  v.Set("ABC");
  EXPECT_EQ(ToHex(EncodeValue(v)), "04 03 41 42 43");
  EXPECT_EQ(ToHex(EncodeValue(AsnOcts())), "04 00");

  std::string big(300, 'x');
  AsnOcts large;
  large.Set(big.data(), big.size());
  const Bytes out = EncodeValue(large);
  ASSERT_EQ(out.size(), 304u);
  EXPECT_EQ(ToHex(Bytes(out.begin(), out.begin() + 4)), "04 82 01 2C");
}

TEST(AsnOctsCoding, OverflowWritesNoneOfTheOctetsButReportsTheirLength) {
  AsnOcts v;
  v.Set("0123456789");
  AsnLen written = 0;
  bool overflow = false;
  const Bytes out = Encode([&](AsnBuf& b) { return v.BEnc(b); }, 9, &written, &overflow);
  EXPECT_TRUE(overflow);
  EXPECT_EQ(written, 12u);
  EXPECT_EQ(ToHex(out), "04 0A");
}

TEST(AsnOctsCoding, NestingIsBoundedAtSixtyFourLevels) {
  const Bytes segment = {0x04, 0x01, 0x41};
  AsnOcts ok;
  EXPECT_EQ(DecodeValue(Nest(0x24, segment, kMaxStringNesting), ok).code, 0);
  EXPECT_STREQ(ok.Text(), "A");

  AsnOcts tooDeep;
  EXPECT_EQ(DecodeValue(Nest(0x24, segment, kMaxStringNesting + 1), tooDeep).code, kOctsSegmentTag);
  AsnOcts farTooDeep;
  EXPECT_EQ(DecodeValue(Nest(0x24, segment, 100000), farTooDeep).code, kOctsSegmentTag);
}

TEST(AsnOctsCoding, TwoHundredSegmentsGrowTheStringStackTwice) {
  Bytes in = {0x24, 0x80};
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    const auto c = static_cast<unsigned char>('a' + i % 26);
    in.insert(in.end(), {0x04, 0x01, c});
    expected += static_cast<char>(c);
  }
  in.insert(in.end(), {0x00, 0x00});
  DecodeEnv env;
  AsnOcts v;
  const DecodeOutcome d = DecodeValue(in, v, &env);
  EXPECT_EQ(d.code, 0);
  EXPECT_EQ(d.counted, in.size());
  EXPECT_EQ(std::string(v.Text(), v.length), expected);
  EXPECT_EQ(env.strings.Count(), 200u);
  EXPECT_EQ(env.strings.Capacity(), 256u);
}

TEST(AsnOctsValue, TextAccessAlwaysSeesATerminatingZero) {
  const unsigned char raw[] = {'x', 'y', 'z'};
  AsnOcts a;
  a.Set(raw, 2);  // no terminator asked for
  EXPECT_STREQ(a.Text(), "xy");
  AsnOcts b;
  b.Set(raw, 3, true);
  EXPECT_STREQ(b.Text(), "xyz");
  EXPECT_EQ(b.length, 3u);
  AsnOcts c;
  c.Set("hello");
  EXPECT_EQ(c.length, 5u);
  EXPECT_STREQ(static_cast<const char*>(c), "hello");
  AsnOcts copy(a);
  EXPECT_STREQ(copy.Text(), "xy");
  AsnOcts assigned;
  assigned = c;
  EXPECT_STREQ(assigned.Text(), "hello");
  AsnOcts fromEmpty;
  fromEmpty = AsnOcts();
  EXPECT_EQ(fromEmpty.length, 0u);
  ASSERT_NE(fromEmpty.data, nullptr);
  EXPECT_STREQ(fromEmpty.Text(), "");
}

TEST(AsnOctsValue, AssignReplacesAndCopiesAreIndependent) {
  AsnOcts a;
  a.Set("first");
  a.Assign("second value");
  EXPECT_STREQ(a.Text(), "second value");
  a.Assign(a.data, 3);  // its own octets: no effect
  EXPECT_STREQ(a.Text(), "second value");
  const AsnOcts& self = a;
  a = self;
  EXPECT_STREQ(a.Text(), "second value");

  AsnOcts b(a);
  b.data[0] = 'S';
  EXPECT_STREQ(a.Text(), "second value");
  EXPECT_FALSE(a == b);
  b.data[0] = 's';
  EXPECT_TRUE(a == b);
  AsnOcts shorter;
  shorter.Set("second");
  EXPECT_FALSE(a == shorter);
  EXPECT_TRUE(AsnOcts() == AsnOcts());
}

// ---- BIT STRING ------------------------------------------------------------------------------

TEST(AsnBitsValue, BitZeroIsTheTopBitOfTheFirstOctet) {
  AsnBits bits(10);
  EXPECT_TRUE(bits.AllZero());
  bits.SetBit(0);
  bits.SetBit(9);
  EXPECT_EQ(ToHex(EncodeValue(bits)), "03 03 06 80 40");
  EXPECT_TRUE(bits.GetBit(0));
  EXPECT_FALSE(bits.GetBit(1));
  EXPECT_TRUE(bits.GetBit(9));
  EXPECT_FALSE(bits.AllZero());

  bits.SetBit(10, true);  // beyond the last bit: nothing
  EXPECT_FALSE(bits.GetBit(10));
  EXPECT_EQ(ToHex(EncodeValue(bits)), "03 03 06 80 40");

  bits.SetBit(0, false);
  bits.SetBit(9, false);
  EXPECT_TRUE(bits.AllZero());

  const unsigned char spare[] = {0x00, 0x3F};  // only unused bits set behind bit 9
  EXPECT_TRUE(AsnBits(spare, 10).AllZero());
  EXPECT_EQ(ToHex(EncodeValue(AsnBits(16))), "03 03 00 00 00");
  EXPECT_EQ(ToHex(EncodeValue(AsnBits())), "03 01 00");
}

TEST(AsnBitsValue, CopiesAreDeepAndIndependent) {
  AsnBits a(12);
  a.SetBit(3);
  AsnBits b(a);
  b.SetBit(4);
  EXPECT_FALSE(a.GetBit(4));
  AsnBits c;
  c = b;
  EXPECT_EQ(c.bitLength, 12u);
  EXPECT_TRUE(c.GetBit(3));
  EXPECT_TRUE(c.GetBit(4));
  c.Assign(c.data, 4);  // its own octets: no effect
  EXPECT_EQ(c.bitLength, 12u);
  c.Assign(5);
  EXPECT_EQ(c.bitLength, 5u);
  EXPECT_TRUE(c.AllZero());
}

struct BitsDecoding {
  const char* what;
  Bytes in;
  int code;
  AsnLen bitLength;
  const char* octets;
};

TEST(AsnBitsCoding, DecodesPrimitiveAndConstructedForms) {
  const BitsDecoding cases[] = {
      {"primitive", {0x03, 0x03, 0x06, 0x80, 0x40}, 0, 10, "80 40"},
      {"no bits", {0x03, 0x01, 0x00}, 0, 0, ""},
      {"constructed",
       {0x23, 0x80, 0x03, 0x02, 0x00, 0x80, 0x03, 0x02, 0x06, 0x40, 0x00, 0x00},
       0,
       10,
       "80 40"},
      {"nested constructed",
       {0x23, 0x0A, 0x23, 0x04, 0x03, 0x02, 0x00, 0xAA, 0x03, 0x02, 0x04, 0xF0},
       0,
       12,
       "AA F0"},
      {"content length 0", {0x03, 0x00}, kBitsContent, 0, ""},
      {"unused bits 8", {0x03, 0x01, 0x08}, kBitsContent, 0, ""},
      {"more unused bits than bits", {0x03, 0x01, 0x01}, kBitsContent, 0, ""},
      {"runs past the end", {0x03, 0x03, 0x06, 0x80}, kBitsContent, 0, ""},
      {"indefinite length", {0x03, 0x80, 0x00, 0x00, 0x00}, kBitsContent, 0, ""},
      {"huge declared length", {0x03, 0x84, 0x7F, 0x00, 0x00, 0x00, 0x00}, kBitsContent, 0, ""},
      {"unused bits before the last segment",
       {0x23, 0x80, 0x03, 0x02, 0x04, 0x80, 0x03, 0x02, 0x00, 0x40, 0x00, 0x00},
       kBitsSegmentUnused,
       0,
       ""},
      {"empty segment", {0x23, 0x80, 0x03, 0x00, 0x00, 0x00}, kBitsSegmentShort, 0, ""},
      {"segment runs past the end", {0x23, 0x80, 0x03, 0x05, 0x00, 0x01}, kBitsSegmentShort, 0, ""},
      {"segment of indefinite length",
       {0x23, 0x80, 0x03, 0x80, 0x00, 0x00, 0x00},
       kBitsSegmentShort,
       0,
       ""},
      {"segment of another type", {0x23, 0x03, 0x04, 0x01, 0x00}, kBitsSegmentTag, 0, ""},
      {"segment with unused bits 8",
       {0x23, 0x80, 0x03, 0x02, 0x08, 0x00, 0x00, 0x00},
       kBitsContent,
       0,
       ""},
      {"segment with more unused bits than bits",
       {0x23, 0x80, 0x03, 0x01, 0x01, 0x00, 0x00},
       kBitsContent,
       0,
       ""},
      {"short segment with unused bits 8",
       {0x23, 0x80, 0x03, 0x05, 0x08, 0x01},
       kBitsContent,
       0,
       ""},
      {"segment without its unused-bits octet", {0x23, 0x80, 0x03, 0x01}, kBitsSegmentShort, 0, ""},
      {"wrong tag", {0x04, 0x01, 0x00}, kBitsTag, 0, ""},
  };
  for (const auto& c : cases) {
    AsnBits v;
    const DecodeOutcome d = DecodeValue(c.in, v);
    EXPECT_EQ(d.code, c.code) << c.what;
    if (c.code != 0) continue;
    EXPECT_EQ(d.counted, c.in.size()) << c.what;
    EXPECT_EQ(v.bitLength, c.bitLength) << c.what;
    EXPECT_EQ(ToHex(Bytes(v.data, v.data + v.OctetCount())), c.octets) << c.what;
  }
}

TEST(AsnBitsCoding, NestingIsBoundedAtSixtyFourLevels) {
  const Bytes segment = {0x03, 0x02, 0x00, 0x5A};
  AsnBits ok;
  EXPECT_EQ(DecodeValue(Nest(0x23, segment, kMaxStringNesting), ok).code, 0);
  EXPECT_EQ(ok.bitLength, 8u);
  AsnBits tooDeep;
  EXPECT_EQ(DecodeValue(Nest(0x23, segment, kMaxStringNesting + 1), tooDeep).code, kBitsSegmentTag);
}

// Where a failing decode stops matters: the decode entry point reports the octets read up to
// the failure. Checks of the content length come before any content octet is read; a copy that
// runs past the end reads up to the end.
template <class T>
DecodeOutcome DecodeAs(const Bytes& in) {
  T value;
  return DecodeValue(in, value);
}

TEST(AsnPrimFailures, StopReadingWhereTheCheckThatFailsStands) {
  const struct {
    const char* what;
    DecodeOutcome (*decode)(const Bytes&);
    Bytes in;
    int code;
    std::size_t read;
  } cases[] = {
      {"integer too long",
       DecodeAs<AsnInt>,
       {0x02, 0x05, 0x00, 0x00, 0x00, 0x00, 0x01},
       kIntTooLong,
       2},
      {"integer of indefinite length",
       DecodeAs<AsnInt>,
       {0x02, 0x80, 0x01, 0x00, 0x00},
       kIntTooLong,
       2},
      {"integer cut off", DecodeAs<AsnInt>, {0x02, 0x03, 0x01}, kIntShort, 3},
      {"boolean of length 2", DecodeAs<AsnBool>, {0x01, 0x02, 0xFF, 0xFF}, kBoolLength, 2},
      {"octets cut off", DecodeAs<AsnOcts>, {0x04, 0x05, 0x41, 0x42}, kOctsShort, 4},
      {"octets of indefinite length",
       DecodeAs<AsnOcts>,
       {0x04, 0x80, 0x41, 0x00, 0x00},
       kOctsShort,
       5},
      {"bits of length 0", DecodeAs<AsnBits>, {0x03, 0x00, 0x00}, kBitsContent, 2},
      {"bits with unused bits 8, cut off",
       DecodeAs<AsnBits>,
       {0x03, 0x05, 0x08, 0x01},
       kBitsContent,
       3},
      {"bits cut off", DecodeAs<AsnBits>, {0x03, 0x05, 0x00, 0x01}, kBitsContent, 4},
      {"bits of indefinite length",
       DecodeAs<AsnBits>,
       {0x03, 0x80, 0x00, 0x01, 0x00, 0x00},
       kBitsContent,
       6},
      {"segment with unused bits 8, cut off",
       DecodeAs<AsnBits>,
       {0x23, 0x80, 0x03, 0x05, 0x08, 0x01},
       kBitsContent,
       5},
      {"segment cut off",
       DecodeAs<AsnBits>,
       {0x23, 0x80, 0x03, 0x05, 0x00, 0x01},
       kBitsSegmentShort,
       6},
      {"identifier cut off", DecodeAs<AsnOid>, {0x06, 0x05, 0x2B, 0x0C}, kOidShort, 4},
  };
  for (const auto& c : cases) {
    const DecodeOutcome d = c.decode(c.in);
    EXPECT_EQ(d.code, c.code) << c.what;
    EXPECT_EQ(d.read, c.read) << c.what;
  }
}

// ---- OBJECT IDENTIFIER -----------------------------------------------------------------------

TEST(AsnOidCoding, BuildsContentOctetsFromArcs) {
  const struct {
    AsnOid oid;
    const char* octets;
  } cases[] = {
      {AsnOid(1, 3, 12, 0, 218), "06 05 2B 0C 00 81 5A"},
      {AsnOid(1, 3, 12, 2, 1107, 15), "06 06 2B 0C 02 88 53 0F"},
      {AsnOid(0, 0), "06 01 00"},
      {AsnOid(2, 999, 3), "06 03 88 37 03"},
      {AsnOid(1, 2, 840, 7), "06 04 2A 86 48 07"},
      {AsnOid(1, 3, 12, -1, 5), "06 02 2B 0C"},  // the first -1 ends the arcs
      {AsnOid(2, 39, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX,
              INT_MAX),
       "06 2E 77 87 FF FF FF 7F 87 FF FF FF 7F 87 FF FF FF 7F 87 FF FF FF 7F 87 FF FF FF 7F 87 "
       "FF FF FF 7F 87 FF FF FF 7F 87 FF FF FF 7F 87 FF FF FF 7F"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHex(EncodeValue(c.oid)), c.octets);
  EXPECT_EQ(CstaApplicationContextOid(), AsnOid(1, 3, 12, 0, 218));
  EXPECT_EQ(CstaPrivateOid(), AsnOid(1, 3, 12, 2, 1107, 15));

  AsnOid changed(1, 3);
  changed.AssignArcs(1, 3, 12, 0, 218);
  EXPECT_EQ(changed, CstaApplicationContextOid());
  AsnOid copy(changed);
  copy.data[0] = 0x2A;
  EXPECT_EQ(changed, CstaApplicationContextOid());
}

TEST(AsnOidCoding, DecodingChecksTagAndLength) {
  const struct {
    Bytes in;
    int code;
  } cases[] = {
      {{0x06, 0x05, 0x2B, 0x0C, 0x00, 0x81, 0x5A}, 0},
      {{0x06, 0x00}, 0},
      {{0x06, 0x05, 0x2B}, kOidShort},
      {{0x06, 0x80, 0x2B, 0x00, 0x00}, kOidShort},
      {{0x06, 0x84, 0x7F, 0xFF, 0xFF, 0xFF}, kOidShort},
      {{0x04, 0x00}, kOidTag},
  };
  for (const auto& c : cases) {
    AsnOid v;
    const DecodeOutcome d = DecodeValue(c.in, v);
    EXPECT_EQ(d.code, c.code) << ToHex(c.in);
    if (c.code != 0) continue;
    EXPECT_EQ(d.counted, c.in.size());
    EXPECT_EQ(ToHex(EncodeValue(v)), ToHex(c.in));
  }
}

}  // namespace
}  // namespace CSTA3V6::testing
