#include "Asn1/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CstaByteBuffer, CapacityGrowsInSteps16AboveTheLength) {
  struct Case {
    int length;
    int capacity;
  } cases[] = {{1, 16}, {15, 16}, {16, 32}, {250, 256}, {32767, 32767}};
  for (const Case& c : cases) {
    CCstaByteBuffer b;
    ASSERT_NE(b.SetLength(c.length), nullptr) << c.length;
    EXPECT_EQ(b.Length(), c.length);
    EXPECT_EQ(b.Capacity(), c.capacity) << c.length;
  }
}

TEST(CstaByteBuffer, KeepsStorageWithinCapacityAndFreesAtZero) {
  CCstaByteBuffer b;
  BYTE* first = b.SetLength(16);
  EXPECT_EQ(b.Capacity(), 32);
  EXPECT_EQ(b.SetLength(20), first);
  EXPECT_EQ(b.Capacity(), 32);
  EXPECT_EQ(b.SetLength(0), nullptr);
  EXPECT_FALSE(b.HasStorage());
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Data(), nullptr);
}

// Emptied, a buffer holds nothing but keeps its room for the next message.
TEST(CstaByteBuffer, EmptyKeepsTheStorage) {
  CCstaByteBuffer b;
  BYTE* first = b.SetLength(20);
  b.Empty();
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Capacity(), 32);
  EXPECT_EQ(b.SetLength(5), first);
  EXPECT_EQ(b.Length(), 5);
}

TEST(CstaByteBuffer, GrowingKeepsTheBytesAlreadyThere) {
  CCstaByteBuffer b;
  std::memcpy(b.SetLength(10), "0123456789", 10);
  BYTE* grown = b.SetLength(40);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(std::memcmp(grown, "0123456789", 10), 0);
  EXPECT_EQ(b.Capacity(), 48);
}

TEST(CstaByteBuffer, LengthsOutsideTheFormatAreRefusedAndChangeNothing) {
  CCstaByteBuffer b;
  std::memcpy(b.SetLength(3), "abc", 3);
  for (int n : {-1, 32768, 70000}) {
    EXPECT_EQ(b.SetLength(n), nullptr) << n;
    EXPECT_EQ(b.Length(), 3);
    EXPECT_EQ(std::memcmp(b.Data(), "abc", 3), 0);
  }
}

TEST(CstaByteBuffer, AssignAndCopyAreDeep) {
  CCstaByteBuffer a;
  std::memcpy(a.SetLength(5), "hello", 5);
  CCstaByteBuffer copy(a);
  EXPECT_EQ(copy.Length(), 5);
  EXPECT_NE(copy.Data(), a.Data());
  EXPECT_EQ(std::memcmp(copy.Data(), "hello", 5), 0);

  CCstaByteBuffer empty;
  copy.Assign(empty);
  EXPECT_FALSE(copy.HasStorage());
  EXPECT_EQ(copy.Length(), 0);
}
