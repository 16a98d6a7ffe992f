#include "csta/runtime/asn_buf.h"

#include <gtest/gtest.h>

#include "csta/runtime/tests/ber_test_util.h"

namespace CSTA3V6::testing {
namespace {

struct LengthEncoding {
  AsnLen len;
  Bytes octets;
};

TEST(AsnBufLength, EncodesTheShortestDefiniteForm) {
  const LengthEncoding cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x81, 0x80}},
      {255, {0x81, 0xFF}},
      {256, {0x82, 0x01, 0x00}},
      {65535, {0x82, 0xFF, 0xFF}},
      {65536, {0x83, 0x01, 0x00, 0x00}},
      {16777215, {0x83, 0xFF, 0xFF, 0xFF}},
      {16777216, {0x84, 0x01, 0x00, 0x00, 0x00}},
      {0x1'2345'6789, {0x84, 0x23, 0x45, 0x67, 0x89}},
  };
  for (const auto& c : cases) {
    AsnLen written = 0;
    const Bytes out = Encode([&](AsnBuf& b) { return b.EncodeLength(c.len); }, 16, &written);
    EXPECT_EQ(ToHex(out), ToHex(c.octets)) << c.len;
    EXPECT_EQ(written, c.octets.size()) << c.len;
  }
}

struct LengthDecoding {
  Bytes in;
  AsnLen len;      // expected length when code is 0
  int code;        // expected failure code, or 0
  AsnLen counted;  // expected octets counted on success
};

TEST(AsnBufLength, DecodesDefiniteAndIndefiniteFormsAndRejectsBadOnes) {
  const LengthDecoding cases[] = {
      {{0x00}, 0, 0, 1},
      {{0x7F}, 127, 0, 1},
      {{0x80}, AsnIndefiniteLength, 0, 1},
      {{0x81, 0x80}, 128, 0, 2},
      {{0x82, 0x01, 0x00}, 256, 0, 3},
      {{0x83, 0x01, 0x00, 0x00}, 65536, 0, 4},
      {{0x84, 0x01, 0x02, 0x03, 0x04}, 0x01020304, 0, 5},
      {{0x84, 0xFF, 0xFF, 0xFF, 0xFF}, AsnIndefiniteLength, 0, 5},
      {{}, 0, kLengthMissing, 0},
      {{0x85, 0x01, 0x01, 0x01, 0x01, 0x01}, 0, kLengthTooLong, 0},
      {{0xFF}, 0, kLengthTooLong, 0},
      {{0x81}, 0, kLengthShort, 0},
      {{0x84, 0x01, 0x02}, 0, kLengthShort, 0},
  };
  for (const auto& c : cases) {
    AsnLen len = 0;
    const DecodeOutcome out =
        Decode(c.in, [&](AsnBuf& b, AsnLen& n, DecodeEnv& env) { len = b.DecodeLength(n, env); });
    EXPECT_EQ(out.code, c.code) << ToHex(c.in);
    if (c.code == 0) {
      EXPECT_EQ(len, c.len) << ToHex(c.in);
      EXPECT_EQ(out.counted, c.counted) << ToHex(c.in);
      EXPECT_EQ(out.read, c.counted) << ToHex(c.in);
    }
  }
}

struct TagDecoding {
  Bytes in;
  AsnTag tag;
  int code;
  AsnLen counted;
};

TEST(AsnBufTag, DecodesOneToFourIdentifierOctets) {
  const TagDecoding cases[] = {
      {{0x30}, 0x30000000, 0, 1},
      {{0x00}, 0x00000000, 0, 1},
      {{0xA1, 0x05}, 0xA1000000, 0, 1},
      {{0x9F, 0x05}, 0x9F050000, 0, 2},
      {{0x9F, 0x81, 0x05}, 0x9F810500, 0, 3},
      {{0x9F, 0x81, 0x82, 0x03}, 0x9F818203, 0, 4},
      {{0x1F, 0x81, 0x81, 0x81, 0x81}, 0x1F818181, 0, 4},
      {{}, 0, kTagShort, 0},
      {{0x9F}, 0, kTagShort, 0},
      {{0x9F, 0x81}, 0, kTagShort, 0},
  };
  for (const auto& c : cases) {
    AsnTag tag = 0;
    const DecodeOutcome out =
        Decode(c.in, [&](AsnBuf& b, AsnLen& n, DecodeEnv& env) { tag = b.DecodeTag(n, env); });
    EXPECT_EQ(out.code, c.code) << ToHex(c.in);
    if (c.code == 0) {
      EXPECT_EQ(tag, c.tag) << ToHex(c.in);
      EXPECT_EQ(out.counted, c.counted) << ToHex(c.in);
      EXPECT_EQ(out.read, c.counted) << ToHex(c.in);
    }
  }
}

TEST(AsnBufEndOfContents, EncodesAndChecksTwoZeroOctets) {
  AsnLen written = 0;
  EXPECT_EQ(ToHex(Encode([](AsnBuf& b) { return b.EncodeEndOfContents(); }, 8, &written)), "00 00");
  EXPECT_EQ(written, 2u);

  const struct {
    Bytes in;
    int code;
  } cases[] = {{{0x00, 0x00}, 0},
               {{0x00, 0x01}, kEndOfContents},
               {{0x01, 0x00}, kEndOfContents},
               {{0x00}, kEndOfContents},
               {{}, kEndOfContents}};
  for (const auto& c : cases) {
    const DecodeOutcome out =
        Decode(c.in, [](AsnBuf& b, AsnLen& n, DecodeEnv& env) { b.DecodeEndOfContents(n, env); });
    EXPECT_EQ(out.code, c.code) << ToHex(c.in);
    if (c.code == 0) {
      EXPECT_EQ(out.counted, 2u);
    }
  }
}

TEST(AsnBufEndOfContents, SecondOctetNotZeroWarnsAndStillCounts) {
  const struct {
    Bytes in;  // the octets after the 0x00 tag octet
    bool warns;
  } cases[] = {{{0x00}, false}, {{0x05}, true}, {{}, true}};
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    const DecodeOutcome out =
        Decode(c.in, [](AsnBuf& b, AsnLen& n, DecodeEnv&) { b.FinishEndOfContents(n); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(out.counted, 1u);
    EXPECT_EQ(err, c.warns ? "Warning - second octet of EOC not zero\n" : "") << ToHex(c.in);
  }
}

TEST(AsnBufWrite, WritesInFrontOfTheDataAndRefusesWhatDoesNotFit) {
  unsigned char block[12] = {};
  AsnBuf b;
  b.Init(block, sizeof block);
  EXPECT_TRUE(b.WriteError());
  EXPECT_TRUE(b.ReadError());
  b.ResetForWrite();
  EXPECT_FALSE(b.WriteError());
  EXPECT_TRUE(b.ReadError());
  EXPECT_EQ(b.DataLength(), 0u);

  b.PutByteReverse(0x03);
  const unsigned char two[] = {0x01, 0x02};
  b.PutSegmentReverse(two, 2);
  EXPECT_EQ(ToHex(Bytes(b.DataStart(), b.DataStart() + b.DataLength())), "01 02 03");
  EXPECT_EQ(b.DataStart(), block + 9);

  // Nine octets of room left: ten are refused as a whole.
  const unsigned char ten[10] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  b.PutSegmentReverse(ten, 10);
  EXPECT_TRUE(b.WriteError());
  EXPECT_EQ(b.DataLength(), 3u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(block[i], 0) << i;

  // A later write that fits still writes; the flag stays set.
  b.PutByteReverse(0x00);
  EXPECT_EQ(ToHex(Bytes(b.DataStart(), b.DataStart() + b.DataLength())), "00 01 02 03");
  EXPECT_TRUE(b.WriteError());

  b.PutSegmentReverse(ten, 8);
  EXPECT_EQ(b.DataStart(), block);
  b.PutByteReverse(0x77);
  EXPECT_EQ(b.DataStart(), block);
  EXPECT_EQ(block[0], 0xEE);
}

// A buffer turned from reading to writing has nothing to read, even where the read had not
// reached the end of the octets.
TEST(AsnBufWrite, ABufferResetForWritingReadsNothing) {
  unsigned char block[4] = {0x02, 0x01, 0x05, 0x00};
  AsnBuf b;
  b.InitForRead(block, sizeof block);
  EXPECT_EQ(b.GetByte(), 0x02);
  b.ResetForWrite();
  DecodeEnv env;
  AsnLen n = 0;
  EXPECT_THROW(b.DecodeTag(n, env), DecodeError);
  EXPECT_THROW(b.DecodeLength(n, env), DecodeError);
  EXPECT_TRUE(b.ReadError());
}

TEST(AsnBufWrite, EncodersReportTheFullLengthAfterAnOverflow) {
  AsnLen written = 0;
  bool overflow = false;
  Encode([](AsnBuf& b) { return b.EncodeLength(70000); }, 2, &written, &overflow);
  EXPECT_EQ(written, 4u);
  EXPECT_TRUE(overflow);
}

TEST(AsnBufRead, ReadsForwardAndFlagsReadsPastTheEnd) {
  const unsigned char data[] = {0x10, 0x20, 0x30};
  AsnBuf b;
  b.InitForRead(data, sizeof data);
  EXPECT_FALSE(b.ReadError());
  EXPECT_TRUE(b.WriteError());
  EXPECT_EQ(b.PeekByte(), 0x10);
  EXPECT_EQ(b.GetByte(), 0x10);
  EXPECT_EQ(b.ReadPos(), data + 1);

  unsigned char dst[5] = {};
  EXPECT_EQ(b.CopyOut(dst, 5), 2u);
  EXPECT_EQ(dst[0], 0x20);
  EXPECT_EQ(dst[1], 0x30);
  EXPECT_TRUE(b.ReadError());
  EXPECT_TRUE(b.AtEnd());

  b.ResetForRead();
  EXPECT_FALSE(b.ReadError());
  AsnLen n = 10;
  const unsigned char* seg = b.GetSegment(n);
  EXPECT_EQ(seg, data);
  EXPECT_EQ(n, 3u);
  EXPECT_FALSE(b.ReadError());  // cutting a segment short sets no flag

  EXPECT_EQ(b.PeekByte(), 0);
  EXPECT_TRUE(b.ReadError());
  b.ResetForRead();
  b.CopyOut(dst, 3);
  EXPECT_FALSE(b.ReadError());
  EXPECT_EQ(b.GetByte(), 0);
  EXPECT_TRUE(b.ReadError());
  EXPECT_EQ(b.ReadPos(), data + 3);
}

TEST(AsnBufRead, NeverWritesIntoReceivedOctets) {
  const unsigned char data[] = {0x10, 0x20};
  AsnBuf b;
  b.InitForRead(data, sizeof data);
  b.PutByteReverse(0xFF);
  b.EncodeLength(300);
  EXPECT_TRUE(b.WriteError());
  EXPECT_EQ(data[0], 0x10);
  EXPECT_EQ(b.DataLength(), 2u);
}

}  // namespace
}  // namespace CSTA3V6::testing
