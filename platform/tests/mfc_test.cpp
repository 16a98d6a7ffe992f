#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/mfc/afx_collections.h"
#include "platform/mfc/afx_file.h"
#include "platform/mfc/afx_file_dialog.h"
#include "platform/state_root.h"

namespace {

using Map = CMap<LONG, LONG, int, int>;

std::vector<LONG> Keys(const Map& map) {
  std::vector<LONG> keys;
  POSITION pos = map.GetStartPosition();
  while (pos != nullptr) {
    LONG key = 0;
    int value = 0;
    map.GetNextAssoc(pos, key, value);
    keys.push_back(key);
  }
  return keys;
}

TEST(CMapTest, IteratesBucketsUpwardAndEachChainFromItsNewestKey) {
  struct Case {
    UINT buckets;
    std::vector<LONG> inserted;
    std::vector<LONG> order;
  };
  const Case cases[] = {
      // Bucket = (key >> 4) % 17: 16 and 17 share bucket 1, 1 sits in bucket 0, 272 = 17 * 16 too.
      {17, {17, 16, 1, 272}, {272, 1, 16, 17}},
      // Negative keys widen with their sign: -1 >> 4 is 0xFFFFFFFF, bucket 0xFFFFFFFF % 101 = 67;
      // 1616 >> 4 = 101 shares bucket 0 with 5.
      {101, {-1, 5, 1616}, {1616, 5, -1}},
      {101, {7, 42, 3}, {3, 7, 42}},
  };
  for (const Case& c : cases) {
    Map map;
    map.InitHashTable(c.buckets);
    for (LONG key : c.inserted) map.SetAt(key, static_cast<int>(key));
    EXPECT_EQ(Keys(map), c.order) << c.buckets;
    EXPECT_EQ(map.GetCount(), static_cast<int>(c.inserted.size()));
  }
}

TEST(CMapTest, ReplacesRemovesAndLooksUp) {
  Map map;
  EXPECT_EQ(map.GetHashTableSize(), 17u);
  map.SetAt(3, 30);
  map.SetAt(3, 31);
  map[4] = 40;
  int value = 0;
  ASSERT_TRUE(map.Lookup(3, value));
  EXPECT_EQ(value, 31);
  EXPECT_EQ(map.GetCount(), 2);
  EXPECT_TRUE(map.RemoveKey(3));
  EXPECT_FALSE(map.RemoveKey(3));
  EXPECT_FALSE(map.Lookup(3, value));
  EXPECT_EQ(Keys(map), std::vector<LONG>{4});
  map.RemoveAll();
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  EXPECT_FALSE(map.RemoveKey(4));
}

TEST(CArrayTest, IndexOutsideRaisesInvalidArgument) {
  CArray<int, int> a;
  EXPECT_EQ(a.Add(5), 0);
  EXPECT_EQ(a.Add(6), 1);
  EXPECT_THROW(a.GetAt(-1), CInvalidArgException);
  EXPECT_THROW(a.GetAt(2), CInvalidArgException);
  EXPECT_THROW(a.SetAt(2, 1), CInvalidArgException);
  EXPECT_THROW(a.RemoveAt(2), CInvalidArgException);
  a.RemoveAt(0);
  ASSERT_EQ(a.GetSize(), 1);
  EXPECT_EQ(a[0], 6);
}

class ArchiveTest : public ::testing::Test {
 protected:
  std::string path_ = platform::StateRoot() + "/archive.bin";

  template <class Write>
  std::vector<uint8_t> Stored(Write write) {
    CFile file(path_.c_str(), CFile::modeCreate | CFile::modeWrite);
    {
      CArchive ar(&file, CArchive::store, 16);  // small, so that writes cross the buffer
      write(ar);
      ar.Close();
    }
    file.Close();
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(ArchiveTest, CountsTakeTwoSixOrFourteenBytes) {
  struct Case {
    ULONGLONG count;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {0, {0x00, 0x00}},
      {0xFFFE, {0xFE, 0xFF}},
      {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {0x12345678, {0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}},
      {0xFFFFFFFFull,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Stored([&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes) << c.count;
    CFile file(path_.c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    EXPECT_EQ(ar.ReadCount(), c.count);
  }
}

TEST_F(ArchiveTest, TextsCarryTheirLengthInOneThreeOrSevenBytes) {
  struct Case {
    size_t length;
    std::vector<uint8_t> prefix;
  };
  const Case cases[] = {
      {0, {0x00}},
      {0xFE, {0xFE}},
      {0xFF, {0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    const CString text(c.length, 'x');
    const auto bytes = Stored([&](CArchive& ar) { ar << text; });
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix);
    CFile file(path_.c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    CString back;
    ar >> back;
    EXPECT_EQ(back, text);
  }
}

TEST_F(ArchiveTest, ValuesAreLittleEndianAndReadingPastTheEndRaises) {
  const auto bytes = Stored([](CArchive& ar) {
    ar << static_cast<int32_t>(-2) << static_cast<uint16_t>(0x0102) << CString("ab");
  });
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0x02, 0x01, 0x02, 'a', 'b'}));
  CFile file(path_.c_str(), CFile::modeRead);
  CArchive ar(&file, CArchive::load);
  int32_t i = 0;
  uint16_t w = 0;
  CString s;
  ar >> i >> w >> s;
  EXPECT_EQ(i, -2);
  EXPECT_EQ(w, 0x0102);
  EXPECT_EQ(s, "ab");
  try {
    ar >> i;
    FAIL() << "read past the end";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
  }
}

TEST_F(ArchiveTest, AMissingFileRaisesFileNotFound) {
  try {
    CFile file((path_ + ".missing").c_str(), CFile::modeRead);
    FAIL() << "opened";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_NE(std::string(e.what()).find("archive.bin.missing"), std::string::npos) << e.what();
  }
}

TEST(CFileDialogTest, WithoutAPresenterTheDialogIsCancelled) {
  CFileDialog dialog(true, nullptr, nullptr, OFN_FILEMUSTEXIST, "All (*.*)|*.*||");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  CFileDialog::SetPresenter([](const CFileDialog& d, std::string& path) {
    path = d.Filter() + "!";
    return d.IsOpenDialog();
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPathName(), "All (*.*)|*.*||!");
  CFileDialog::SetPresenter(nullptr);
}

}  // namespace
