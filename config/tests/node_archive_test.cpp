#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/rodo_config.h"
#include "platform/mfc/afx_file_dialog.h"
#include "platform/state_root.h"

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

CNodeInfo Node(LONG cntRodo, int vnode, const std::string& name) {
  CNodeInfo node;
  node.cntRodo = cntRodo;
  node.iVNode = vnode;
  node.sBoxName = name;
  node.dwIPAddress = 0x0A000000u + static_cast<DWORD>(vnode);
  node.iIPPort = 7000 + vnode;
  node.iRodoListenerPort = 8000 + vnode;
  node.cntBox = vnode == 0 ? 0 : 100 + vnode;
  return node;
}

void Put(CNodeMap& map, LONG key, CNodeInfo node) { map.SetAt(key, node); }

std::vector<std::pair<LONG, CNodeInfo>> Entries(const CNodeMap& map) {
  std::vector<std::pair<LONG, CNodeInfo>> out;
  POSITION pos = map.GetStartPosition();
  while (pos != nullptr) {
    LONG key = 0;
    CNodeInfo node;
    map.GetNextAssoc(pos, key, node);
    out.emplace_back(key, node);
  }
  return out;
}

class NodeArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override { std::remove(path_.c_str()); }
  void TearDown() override { CFileDialog::SetPresenter(nullptr); }

  // The dialogs answer with this path, or cancel without one.
  void Choose(const std::string& path) {
    CFileDialog::SetPresenter([path](const CFileDialog&, std::string& chosen) {
      chosen = path;
      return !path.empty();
    });
  }

  std::string path_ = platform::StateRoot() + "/nodes.txt";
  CRodoConfig config_;
};

TEST_F(NodeArchiveTest, AnEmptyMapIsTwoZeroBytes) {
  Choose(path_);
  EXPECT_TRUE(config_.ExportToFile());
  EXPECT_EQ(ReadBytes(path_), (std::vector<uint8_t>{0x00, 0x00}));
}

TEST_F(NodeArchiveTest, EachEntryIsItsKeyAndTheRecordLittleEndian) {
  CNodeInfo node = Node(5, 2, "Ab");
  node.bChanged = 1;
  node.bTraceFile = 1;
  config_.m_mapNodes.SetAt(-3, node);  // a node added since the load keeps its temporary key
  config_.ExportToFile(path_.c_str());
  EXPECT_EQ(ReadBytes(path_),
            (std::vector<uint8_t>{0x01, 0x00,                 // count
                                  0xFD, 0xFF, 0xFF, 0xFF,     // key -3
                                  0x02, 0x00, 0x00, 0x00,     // iVNode
                                  0x02, 'A',  'b',            // sBoxName
                                  0x02, 0x00, 0x00, 0x0A,     // dwIPAddress 10.0.0.2
                                  0x5A, 0x1B, 0x00, 0x00,     // iIPPort 7002
                                  0x42, 0x1F, 0x00, 0x00,     // iRodoListenerPort 8002
                                  0x05, 0x00, 0x00, 0x00,     // cntRodo
                                  0x66, 0x00, 0x00, 0x00,     // cntBox 102
                                  0x01, 0x00, 0x00, 0x00,     // bChanged
                                  0x01, 0x00, 0x00, 0x00}));  // bTraceFile
}

TEST_F(NodeArchiveTest, AnExportedMapImportsEqualNamesIncluded) {
  for (LONG key : {1, 2, 17, 33, -4}) {
    CNodeInfo node =
        Node(key, static_cast<int>(key & 7), std::string(key == 33 ? 300 : 3, 'n') + "\xE9");
    node.bTraceFile = key & 1;
    config_.m_mapNodes.SetAt(key, node);
  }
  Choose(path_);
  ASSERT_TRUE(config_.ExportToFile());
  CNodeMap imported;
  ASSERT_TRUE(config_.ImportFromFile(imported));
  // Equal as maps: within a bucket the import stores the file's entries newest first again.
  auto expected = Entries(config_.m_mapNodes);
  auto got = Entries(imported);
  const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::sort(expected.begin(), expected.end(), byKey);
  std::sort(got.begin(), got.end(), byKey);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, expected[i].first);
    EXPECT_EQ(got[i].second, expected[i].second);
    EXPECT_EQ(got[i].second.bTraceFile, expected[i].second.bTraceFile);
  }
}

TEST_F(NodeArchiveTest, ImportReplacesEntriesWithTheSameKeyAndKeepsTheOthers) {
  Put(config_.m_mapNodes, 1, Node(1, 1, "file one"));
  Put(config_.m_mapNodes, 2, Node(2, 2, "file two"));
  config_.ExportToFile(path_.c_str());
  CNodeMap target;
  Put(target, 2, Node(2, 5, "old two"));
  Put(target, 3, Node(3, 3, "kept"));
  config_.ImportFromFile(target, path_.c_str());
  ASSERT_EQ(target.GetCount(), 3);
  CNodeInfo node;
  ASSERT_TRUE(target.Lookup(2, node));
  EXPECT_EQ(node.sBoxName, "file two");
  ASSERT_TRUE(target.Lookup(3, node));
  EXPECT_EQ(node.sBoxName, "kept");
}

TEST_F(NodeArchiveTest, ACancelledDialogWritesAndReadsNothing) {
  Choose("");
  Put(config_.m_mapNodes, 1, Node(1, 1, "x"));
  EXPECT_TRUE(config_.ExportToFile());
  EXPECT_NE(::access(path_.c_str(), F_OK), 0);
  CNodeMap target;
  EXPECT_FALSE(config_.ImportFromFile(target));
  EXPECT_EQ(target.GetCount(), 0);
}

TEST_F(NodeArchiveTest, ABrokenFileIsRefusedAndTheMapStays) {
  Put(config_.m_mapNodes, 1, Node(1, 1, "one"));
  Put(config_.m_mapNodes, 2, Node(2, 2, "two"));
  config_.ExportToFile(path_.c_str());
  const std::vector<uint8_t> good = ReadBytes(path_);

  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  for (size_t n = 0; n < good.size(); ++n) {
    cases.emplace_back("first " + std::to_string(n) + " bytes",
                       std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)));
  }
  auto trailing = good;
  trailing.push_back(0);
  cases.emplace_back("a byte after the last entry", trailing);
  cases.emplace_back("a count of 0xFFFFFFFF entries",
                     std::vector<uint8_t>{0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF});
  cases.emplace_back("a 64-bit count", std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1,
                                                            0, 0, 0, 0, 0, 0, 0x80});
  auto longName = good;
  longName[10] = 0xFF;  // the first name: a 16-bit length follows, far beyond the file
  longName.insert(longName.begin() + 11, {0xF0, 0xFF});
  cases.emplace_back("a name longer than the file", longName);
  auto wide = good;
  wide[10] = 0xFF;
  wide.insert(wide.begin() + 11, {0xFE, 0xFF});
  cases.emplace_back("a wide name", wide);

  for (const auto& [name, bytes] : cases) {
    WriteBytes(path_, bytes);
    CNodeMap target;
    Put(target, 9, Node(9, 9, "mine"));
    EXPECT_THROW(config_.ImportFromFile(target, path_.c_str()), CArchiveException) << name;
    ASSERT_EQ(target.GetCount(), 1) << name;
    CNodeInfo node;
    EXPECT_TRUE(target.Lookup(9, node)) << name;
  }
}

TEST_F(NodeArchiveTest, AnOversizedFileIsRefusedBeforeItIsRead) {
  ASSERT_EQ(::truncate(path_.c_str(), 0), -1);  // not there yet
  WriteBytes(path_, {0x00, 0x00});
  ASSERT_EQ(::truncate(path_.c_str(), static_cast<off_t>(kMaxNodeArchiveSize) + 1), 0);
  CNodeMap target;
  try {
    config_.ImportFromFile(target, path_.c_str());
    FAIL() << "read";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(std::string(e.what()), "The node file is not valid: it is too large.");
  }
  EXPECT_THROW(config_.ImportFromFile(target, (path_ + ".missing").c_str()), CFileException);
}

}  // namespace
