// Node files as the applet imports them: the reader either refuses the bytes or returns entries
// that fit in them, and the entries written again read back the same.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "config/node_info.h"
#include "platform/mfc/afx_file.h"
#include "testing/support/fuzz_state_root.h"

namespace {

[[noreturn]] void Finding(const char* what) { zudazad::testing::FuzzFinding(what); }

// The file the entries are written to, in a folder of the process's own in the temporary
// folder, removed when the process ends.
const std::string& ArchivePath() {
  static const std::string path = [] {
    const std::string dir =
        zudazad::testing::MakeFuzzFolder({zudazad::testing::FuzzTempFolder()}, "fuzz-node-archive");
    if (dir.empty()) Finding("cannot make the folder of the written archive");
    return dir + "/nodes.dat";
  }();
  return path;
}

std::vector<uint8_t> Written(const std::vector<std::pair<LONG, CNodeInfo>>& entries) {
  CNodeMap map;
  for (const auto& [key, node] : entries) {
    CNodeInfo copy = node;
    map.SetAt(key, copy);
  }
  const std::string& path = ArchivePath();
  {
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    WriteNodeArchive(ar, map);
    ar.Close();
  }
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  std::remove(path.c_str());
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::pair<LONG, CNodeInfo>> entries;
  try {
    entries = ParseNodeArchive(data, size);
  } catch (const CArchiveException&) {
    return 0;
  }
  // Each entry takes at least 37 bytes.
  if (entries.size() * 37 > size) Finding("each entry takes at least 37 bytes of the input");
  const std::vector<uint8_t> again = Written(entries);
  const auto reread = ParseNodeArchive(again.data(), again.size());
  // Keys repeated in the input collapse in the map; what is left must read back equal.
  CNodeMap map;
  for (const auto& [key, node] : entries) {
    CNodeInfo copy = node;
    map.SetAt(key, copy);
  }
  if (reread.size() != static_cast<size_t>(map.GetCount())) {
    Finding("the entries written read back as many");
  }
  for (const auto& [key, node] : reread) {
    CNodeInfo expected;
    if (!map.Lookup(key, expected) || !(expected == node) ||
        expected.bTraceFile != node.bTraceFile) {
      Finding("each entry written reads back equal");
    }
  }
  return 0;
}
