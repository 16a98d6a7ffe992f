// Node files as the applet imports them: the reader either refuses the bytes or returns entries
// that fit in them, and the entries written again read back the same.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/node_info.h"
#include "platform/mfc/afx_file.h"

namespace {

std::vector<uint8_t> Written(const std::vector<std::pair<LONG, CNodeInfo>>& entries) {
  CNodeMap map;
  for (const auto& [key, node] : entries) {
    CNodeInfo copy = node;
    map.SetAt(key, copy);
  }
  static const std::string path = "/tmp/fuzz_node_archive." + std::to_string(::getpid());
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
  if (entries.size() * 37 > size) std::abort();
  const std::vector<uint8_t> again = Written(entries);
  const auto reread = ParseNodeArchive(again.data(), again.size());
  // Keys repeated in the input collapse in the map; what is left must read back equal.
  CNodeMap map;
  for (const auto& [key, node] : entries) {
    CNodeInfo copy = node;
    map.SetAt(key, copy);
  }
  if (reread.size() != static_cast<size_t>(map.GetCount())) std::abort();
  for (const auto& [key, node] : reread) {
    CNodeInfo expected;
    if (!map.Lookup(key, expected) || !(expected == node) ||
        expected.bTraceFile != node.bTraceFile) {
      std::abort();
    }
  }
  return 0;
}
